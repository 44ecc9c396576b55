#pragma once

// One light as the shaders read it (64 bytes, four vectors), in the frame's light
// buffer and in the frame constants' directional lights. Member names and offsets
// are those of frame.glsl. The default is the "no light" record: all 0 with the last
// vector (-1, -1, -1, 0).

#include <cstddef>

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
static_assert(offsetof(GpuLight, positionRange) == 0);
static_assert(offsetof(GpuLight, colorIntensity) == 16);
static_assert(offsetof(GpuLight, directionType) == 32);
static_assert(offsetof(GpuLight, spotShadow) == 48);

} // namespace orvane::render
