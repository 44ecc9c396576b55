#pragma once

// Component-wise closeness of vectors for the scene tests' expectations.

#include <gtest/gtest.h>

#include <glm/vec3.hpp>

namespace orvane::test {

inline void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace orvane::test
