#pragma once

// The CPU half of the environment cache, run as a job: read a Radiance HDR file,
// prefilter it and convert everything to the half-float RGBA the textures take.
// Never throws: any failure becomes the result's error. Exported for its tests only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include <orvane/render/EnvironmentCache.h>

namespace orvane {
class JobSystem;
} // namespace orvane

namespace orvane::render {

struct EnvironmentCache::Prepared {
    std::string error; // empty on success
    std::uint32_t skyWidth = 0;
    std::uint32_t skyHeight = 0;
    std::vector<std::uint16_t> skyPixels; // four halves per texel
    std::vector<std::vector<std::uint16_t>> specularLevels;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> specularSizes;
    std::array<glm::vec3, 9> irradiance{};
};

// Colour channels are limited to at most kHalfRgbaLimit (a half float's range ends at
// 65504), then packed as IEEE half floats; alpha is 1.
inline constexpr float kHalfRgbaLimit = 60000.0f;
ORVANE_RENDERER_API std::vector<std::uint16_t> toHalfRgba(const float* rgb, std::size_t texels);

ORVANE_RENDERER_API std::shared_ptr<const EnvironmentCache::Prepared>
prepareEnvironment(const std::filesystem::path& file, JobSystem& jobs);

} // namespace orvane::render
