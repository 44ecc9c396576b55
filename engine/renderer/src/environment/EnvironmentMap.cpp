/*
 * Turns an equirectangular HDR image into the data for image-based lighting: increasingly blurred
 * levels for specular reflection and nine colour coefficients for diffuse light.
 * prefilterEnvironment builds a pyramid from the image, copies its base as the sharp level 0 and
 * blurs the others by GGX sampling, reading coarser pyramid levels where a sample stands for a
 * wider area. The coefficients are projected from another pyramid level and read back by
 * evaluateIrradiance. The code that maps between image and direction must agree throughout: the
 * image centre is -Z and the top row is +Y.
 */
#include <orvane/render/EnvironmentMap.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <orvane/assets/Image.h>
#include <orvane/core/JobSystem.h>
#include <orvane/core/MathUtils.h>

#include "EnvironmentPyramid.h"

namespace orvane::render {
namespace {

// Rows per chunk of a blurred level: two rows of the 256-wide first level already
// take tens of thousands of samples.
constexpr std::size_t kPrefilterRowGrain = 2;
constexpr std::uint32_t kSharpLevelSamples = 96; // levels 1 and 2
constexpr std::uint32_t kRoughLevelSamples = 64; // levels 3 to 5

// Bilinear, columns wrapping around, rows clamped at the poles.
glm::vec3 sampleEquirect(const EnvironmentLevelView& level, float u, float v)
{
    const auto w = static_cast<std::int64_t>(level.width);
    // Texel centres lie at half coordinates, hence the 0.5. In a level 8 wide, u = 0 gives x =
    // -0.5, which floors to -1 with fx = 0.5: an even mix of columns 7 and 0 across the seam.
    const float x = static_cast<float>(level.width) * u - 0.5f;
    const float y = std::clamp(static_cast<float>(level.height) * v - 0.5f, 0.0f, static_cast<float>(level.height - 1));
    const float x0 = std::floor(x);
    const float y0 = std::floor(y);
    const float fx = x - x0;
    const float fy = y - y0;
    // The remainder of a negative number is negative in C++, so the width is added and the
    // remainder taken again: -1 in 8 columns becomes 7, and 3 stays 3.
    const auto c0 = static_cast<std::uint32_t>(((static_cast<std::int64_t>(x0) % w) + w) % w);
    const std::uint32_t c1 = (c0 + 1) % level.width;
    const auto r0 = static_cast<std::uint32_t>(y0);
    const std::uint32_t r1 = std::min(r0 + 1, level.height - 1);
    const auto at = [&](std::uint32_t c, std::uint32_t r) {
        const float* t = level.texel(c, r);
        return glm::vec3(t[0], t[1], t[2]);
    };
    return (1.0f - fy) * ((1.0f - fx) * at(c0, r0) + fx * at(c1, r0)) +
           fy * ((1.0f - fx) * at(c0, r1) + fx * at(c1, r1));
}

glm::vec3 sampleDirection(const EnvironmentLevelView& level, const glm::vec3& direction)
{
    const float u = std::atan2(direction.x, -direction.z) / (2.0f * kPi) + 0.5f;
    // Rounding can push y of a unit vector slightly past 1, where acos would return NaN.
    const float v = std::acos(std::clamp(direction.y, -1.0f, 1.0f)) / kPi;
    return sampleEquirect(level, u, v);
}

// The base-2 radical inverse: the 32 bits of i in reverse order, times 2^-32.
float radicalInverse(std::uint32_t bits)
{
    // Swaps halves, then bytes, nibbles, bit pairs and single bits. Inputs 1, 2 and 3 come out as
    // 0.5, 0.25 and 0.75, so successive samples keep filling the largest gaps.
    bits = (bits << 16) | (bits >> 16);
    bits = ((bits & 0x00FF00FFu) << 8) | ((bits & 0xFF00FF00u) >> 8);
    bits = ((bits & 0x0F0F0F0Fu) << 4) | ((bits & 0xF0F0F0F0u) >> 4);
    bits = ((bits & 0x33333333u) << 2) | ((bits & 0xCCCCCCCCu) >> 2);
    bits = ((bits & 0x55555555u) << 1) | ((bits & 0xAAAAAAAAu) >> 1);
    return static_cast<float>(bits) * 2.3283064365386963e-10f;
}

// One GGX importance sample: its half vector in the normal's tangent frame (x along
// T, y along B, z along N), and the chain levels whose texels match its solid angle.
// Neither depends on the normal, so a level's samples are worked out once.
struct GgxSample {
    glm::vec3 halfway{};
    std::uint32_t level0 = 0;
    std::uint32_t level1 = 0;
    float blend = 0.0f;
};

// Spreads `count` half vectors by the GGX distribution and gives each a chain level by comparing
// the solid angle it stands for with that of a base texel. Reading a coarser level for a wide
// sample averages the area and avoids speckles from small bright spots. `chainLevels` must be at
// least 1, since 1 is subtracted from it unsigned.
std::vector<GgxSample> ggxSamples(float roughness, std::uint32_t count, std::uint32_t baseTexels,
                                  std::size_t chainLevels)
{
    const float a = roughness * roughness;
    const float a2 = a * a;
    // The sphere's 4 pi shared evenly among the texels, an average that ignores how they shrink
    // towards the poles.
    const float texelSolidAngle = 4.0f * kPi / static_cast<float>(baseTexels);
    const auto lastLevel = static_cast<float>(chainLevels - 1);
    std::vector<GgxSample> samples(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        // The half step keeps xi1 strictly between 0 and 1: a count of 4 gives 0.125, 0.375, 0.625
        // and 0.875.
        const float xi1 = (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
        const float phi = 2.0f * kPi * radicalInverse(i);
        // Inverts the GGX distribution: a small xi1 lands near the normal, and a smaller a2 pulls
        // the samples closer to it. At a2 = 1 this is sqrt(1 - xi1).
        const float cosTheta = std::sqrt((1.0f - xi1) / (1.0f + (a2 - 1.0f) * xi1));
        const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
        GgxSample& sample = samples[i];
        sample.halfway = glm::vec3(sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta);

        float level = 0.0f;
        if (a > 0.0f) {
            const float h = std::max(cosTheta, 0.0f);
            const float t = h * h * (a2 - 1.0f) + 1.0f;
            const float d = a2 / std::max(kPi * t * t, 1e-7f);
            // The density of the light direction is D * nDotH / (4 * vDotH). With the view along
            // the normal the two cosines cancel and D / 4 remains; the small addend keeps the
            // division below finite.
            const float pdf = d * 0.25f + 0.0001f;
            const float sampleSolidAngle = 1.0f / (pdf * static_cast<float>(count));
            // Halved because a level with half the width and height has a quarter of the texels. A
            // sample covering 16 base texels gives 0.5 * 4 + 1 = 3; the extra 1 picks a level
            // coarser, for a smoother result.
            level = 0.5f * std::log2(sampleSolidAngle / texelSolidAngle) + 1.0f;
        }
        level = std::clamp(level, 0.0f, lastLevel);
        // The clamp above keeps this cast in range. Level 2.25 becomes level0 2, level1 3 and
        // blend 0.25; at the last level both indices are equal and the blend is 0.
        sample.level0 = static_cast<std::uint32_t>(level);
        sample.blend = level - static_cast<float>(sample.level0);
        sample.level1 = std::min(sample.level0 + 1, static_cast<std::uint32_t>(chainLevels - 1));
    }
    return samples;
}

// The GGX-weighted mean of the environment around `normal`, the view taken along it.
glm::vec3 prefilterTexel(const std::vector<EnvironmentLevelView>& chain, const glm::vec3& normal,
                         const std::vector<GgxSample>& samples)
{
    // Close to the poles the cross product with the Y axis shrinks towards zero length and cannot
    // be normalised, so the X axis takes over.
    const glm::vec3 up = std::abs(normal.y) < 0.999f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    const glm::vec3 tangent = glm::normalize(glm::cross(up, normal));
    const glm::vec3 bitangent = glm::cross(normal, tangent);
    glm::vec3 sum(0.0f);
    float weight = 0.0f;
    for (const GgxSample& sample : samples) {
        const glm::vec3 h =
            glm::normalize(tangent * sample.halfway.x + bitangent * sample.halfway.y + normal * sample.halfway.z);
        // Mirrors the view, here the normal itself, about h, which doubles the angle: h at 30
        // degrees gives light at 60 degrees and a weight of 0.5. Beyond 45 degrees the light falls
        // below the horizon and is skipped.
        const glm::vec3 light = 2.0f * glm::dot(normal, h) * h - normal;
        const float nDotL = glm::dot(normal, light);
        if (nDotL <= 0.0f) {
            continue;
        }
        glm::vec3 colour = sampleDirection(chain[sample.level0], light);
        if (sample.blend > 0.0f) {
            colour = (1.0f - sample.blend) * colour + sample.blend * sampleDirection(chain[sample.level1], light);
        }
        sum += colour * nDotL;
        weight += nDotL;
    }
    // Dividing by the summed weights, not the sample count, keeps a uniform sky at its own colour.
    // Black stands in when no sample counted.
    return weight > 0.0f ? sum / weight : glm::vec3(0.0f);
}

EnvironmentMap::Level copyLevel(const EnvironmentLevelView& view)
{
    EnvironmentMap::Level level{view.width, view.height, {}};
    // The view only points at texels it does not own, so the map takes its own copy of width *
    // height * 3 floats.
    level.rgb.assign(view.rgb, view.rgb + static_cast<std::size_t>(view.width) * view.height * 3);
    return level;
}

EnvironmentMap::Level blurredLevel(const std::vector<EnvironmentLevelView>& chain, std::uint32_t index, JobSystem& jobs)
{
    const EnvironmentLevelView& base = chain.front();
    EnvironmentMap::Level level{std::max(base.width >> index, 1u), std::max(base.height >> index, 1u), {}};
    level.rgb.resize(static_cast<std::size_t>(level.width) * level.height * 3);
    // Roughness rises linearly with the index: with six levels, index 1 is 0.2 and index 5 is 1.0.
    // Code that picks a level from a roughness has to use the same mapping.
    const float roughness = static_cast<float>(index) / static_cast<float>(kEnvironmentSpecularLevels - 1);
    const std::uint32_t count = index <= 2 ? kSharpLevelSamples : kRoughLevelSamples;
    const std::vector<GgxSample> samples = ggxSamples(roughness, count, base.width * base.height, chain.size());
    // Each chunk writes only its own rows, and the chain and samples are only read, so no lock is
    // needed.
    jobs.parallelFor(level.height, kPrefilterRowGrain, [&](std::size_t begin, std::size_t end) {
        for (std::size_t y = begin; y < end; ++y) {
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(level.height);
            for (std::uint32_t x = 0; x < level.width; ++x) {
                const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(level.width);
                const glm::vec3 colour = prefilterTexel(chain, equirectDirection(u, v), samples);
                float* texel = level.rgb.data() + (y * level.width + x) * 3;
                texel[0] = colour.r;
                texel[1] = colour.g;
                texel[2] = colour.b;
            }
        }
    });
    return level;
}

// The first nine real spherical harmonics, one of band 0, three of band 1 and five of band 2, for
// a unit direction. Projection and evaluation both go through this function, so the stored
// coefficients follow its order.
std::array<float, 9> shBasis(const glm::vec3& d)
{
    return {0.282095f,
            0.488603f * d.y,
            0.488603f * d.z,
            0.488603f * d.x,
            1.092548f * d.x * d.y,
            1.092548f * d.y * d.z,
            0.315392f * (3.0f * d.z * d.z - 1.0f),
            1.092548f * d.x * d.z,
            0.546274f * (d.x * d.x - d.y * d.y)};
}

// Projects the level on the basis, then convolves with the cosine lobe over pi.
std::array<glm::vec3, 9> projectIrradiance(const EnvironmentLevelView& level)
{
    std::array<glm::vec3, 9> coefficients{};
    const auto w = static_cast<float>(level.width);
    const auto h = static_cast<float>(level.height);
    for (std::uint32_t j = 0; j < level.height; ++j) {
        const float theta = (static_cast<float>(j) + 0.5f) / h * kPi;
        // Rows near the poles cover less of the sphere, which the sine accounts for; over the
        // level the solid angles add up to roughly 4 pi.
        const float solidAngle = (kPi / h) * (2.0f * kPi / w) * std::sin(theta);
        for (std::uint32_t i = 0; i < level.width; ++i) {
            const float phi = ((static_cast<float>(i) + 0.5f) / w - 0.5f) * 2.0f * kPi;
            const glm::vec3 d(std::sin(phi) * std::sin(theta), std::cos(theta), -std::cos(phi) * std::sin(theta));
            const float* t = level.texel(i, j);
            const glm::vec3 colour(t[0], t[1], t[2]);
            const std::array<float, 9> basis = shBasis(d);
            for (std::size_t k = 0; k < 9; ++k) {
                coefficients[k] += colour * (basis[k] * solidAngle);
            }
        }
    }
    // One factor per band: 1, 2/3 and 1/4. As the division by pi is included, a uniform sky of
    // colour c evaluates to c again.
    constexpr std::array<float, 9> kCosineLobe{1.0f,  0.6666667f, 0.6666667f, 0.6666667f, 0.25f,
                                               0.25f, 0.25f,      0.25f,      0.25f};
    for (std::size_t k = 0; k < 9; ++k) {
        coefficients[k] *= kCosineLobe[k];
    }
    return coefficients;
}

} // namespace

EnvironmentMap prefilterEnvironment(const HdrImage& image)
{
    return prefilterEnvironment(image, JobSystem::global());
}

EnvironmentMap prefilterEnvironment(const HdrImage& image, JobSystem& jobs)
{
    EnvironmentMap map;
    // The size test comes first, as it guards the division by width. Dividing the pixel count
    // avoids an overflowing product: 4x2 needs 24 floats, and 23 give 23 / 3 / 4 = 1 row, too few.
    // A rejected image yields a map without levels.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() / 3 / static_cast<std::size_t>(image.width) < static_cast<std::size_t>(image.height)) {
        return map;
    }
    const EnvironmentPyramid pyramid(image, jobs);
    // Starts at the pyramid's base, so the level indices in GgxSample count from there and not
    // from the pyramid's first level.
    std::vector<EnvironmentLevelView> chain;
    for (std::size_t i = pyramid.baseIndex(); i < pyramid.size(); ++i) {
        chain.push_back(pyramid.level(i));
    }
    map.levels.reserve(kEnvironmentSpecularLevels);
    map.levels.push_back(copyLevel(chain.front()));
    for (std::uint32_t i = 1; i < kEnvironmentSpecularLevels; ++i) {
        map.levels.push_back(blurredLevel(chain, i, jobs));
    }
    map.irradiance = projectIrradiance(pyramid.level(pyramid.irradianceIndex()));
    return map;
}

glm::vec3 equirectDirection(float u, float v)
{
    // The inverse of the mapping in sampleDirection: (0.5, 0.5) gives -Z and (0.75, 0.5) gives +X.
    const float theta = v * kPi;
    const float phi = (2.0f * u - 1.0f) * kPi;
    return {std::sin(phi) * std::sin(theta), std::cos(theta), -std::cos(phi) * std::sin(theta)};
}

glm::vec3 evaluateIrradiance(const std::array<glm::vec3, 9>& coefficients, const glm::vec3& normal)
{
    const std::array<float, 9> basis = shBasis(normal);
    glm::vec3 sum(0.0f);
    for (std::size_t k = 0; k < 9; ++k) {
        sum += coefficients[k] * basis[k];
    }
    // Nine terms can dip below zero opposite a strong light, and negative light is cut to black.
    return glm::max(sum, glm::vec3(0.0f));
}

} // namespace orvane::render
