#pragma once

// The push block of the full-screen passes that read the scene's colour and depth:
// sun shafts, their addition onto the scene and depth of field.

#include <cstddef>
#include <cstdint>

#include <orvane/passes/PassState.h>

namespace orvane::render {

// PostPush of push_constants.glsl.
struct PostPush {
    std::uint32_t colorImage = 0;
    std::uint32_t depthImage = 0; // 0 for the shafts' addition
    std::uint32_t linearSampler = kLinearClampSamplerIndex;
    std::uint32_t unused[5] = {};
};
static_assert(sizeof(PostPush) == sizeof(PushWords));
static_assert(offsetof(PostPush, colorImage) == 0);
static_assert(offsetof(PostPush, depthImage) == 4);
static_assert(offsetof(PostPush, linearSampler) == 8);

} // namespace orvane::render
