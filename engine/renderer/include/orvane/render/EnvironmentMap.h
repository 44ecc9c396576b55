#pragma once

// Image-based lighting from an equirectangular (latitude-longitude) HDR image, on
// the CPU: a specular chain of six levels blurred for increasing GGX roughness, and
// nine spherical-harmonic coefficients of the diffuse irradiance. The environment
// cache uploads what prefilterEnvironment makes; the shaders read it in the same
// conventions as the functions below.
//
// Equirectangular convention: texel (x, y) of a w x h image, rows from the top, shows
// equirectDirection((x + 0.5) / w, (y + 0.5) / h). v = 0 looks straight up (+Y),
// u = 0.5 along -Z, u = 0.75 along +X.
//
// Spherical-harmonic basis (real, bands 0 to 2) of a unit direction, in coefficient
// order: 0.282095; 0.488603 y; 0.488603 z; 0.488603 x; 1.092548 xy; 1.092548 yz;
// 0.315392 (3z^2 - 1); 1.092548 xz; 0.546274 (x^2 - y^2).
//
// Pure computation, no failure: an empty image gives an empty map. Thread-safe; the
// work is spread over a job system's workers and the calling thread.

#include <array>
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include <orvane/renderer/Export.h>

namespace orvane {
class JobSystem;
struct HdrImage;
} // namespace orvane

namespace orvane::render {

inline constexpr std::uint32_t kEnvironmentSpecularLevels = 6;

struct EnvironmentMap {
    // Linear RGB, three floats per texel, rows from the top.
    struct Level {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::vector<float> rgb;
    };

    // Level 0 is the sharp base (the first level of the image's halving pyramid at
    // most 512 texels wide); level i is max(base >> i, 1) on each side, blurred for
    // roughness i / 5.
    std::vector<Level> levels;
    // Irradiance divided by pi, projected on the basis above.
    std::array<glm::vec3, 9> irradiance{};
};

// The specular chain and irradiance of `image`, on JobSystem::global().
ORVANE_RENDERER_API EnvironmentMap prefilterEnvironment(const HdrImage& image);
// The same on `jobs`.
ORVANE_RENDERER_API EnvironmentMap prefilterEnvironment(const HdrImage& image, JobSystem& jobs);

// The direction that equirectangular coordinates (u, v) show.
ORVANE_RENDERER_API glm::vec3 equirectDirection(float u, float v);

// Per colour channel, the sum of coefficient k times basis function k at `normal`,
// at least 0: the diffuse irradiance over pi, ready to multiply with an albedo.
ORVANE_RENDERER_API glm::vec3 evaluateIrradiance(const std::array<glm::vec3, 9>& coefficients, const glm::vec3& normal);

} // namespace orvane::render
