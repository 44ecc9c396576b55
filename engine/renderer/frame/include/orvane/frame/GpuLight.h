#pragma once

// One light as the shaders read it (64 bytes, four vectors), in the frame's light
// buffer and in the frame constants' directional lights.

#include <glm/vec4.hpp>

namespace orvane::render {

struct GpuLight {
    glm::vec4 positionRange{0.0f}; // world position, range
    glm::vec4 colorIntensity{0.0f}; // colour, intensity
    glm::vec4 directionType{0.0f}; // direction, type (0 directional, 1 point, 2 spot)
    // spot: cos(angle), cos((1 - softness) * angle) + 0.0001; others -1, -1;
    // then the index of the first local shadow view (-1 without), 0
    glm::vec4 spotShadow{-1.0f, -1.0f, -1.0f, 0.0f};
};

static_assert(sizeof(GpuLight) == 64, "the shaders read 64-byte lights");

} // namespace orvane::render
