/*
 * Does the CPU part of loading a sky: reads the HDR file, prefilters it, and packs the sky and its
 * specular levels as half-float RGBA for upload. EnvironmentCache::get runs it as a job and
 * receives failures as text in the result's `error`, which has to be checked before the pixels are
 * used.
 */
#include "EnvironmentPreparation.h"

#include <algorithm>
#include <exception>

#include <fmt/format.h>

#include <glm/gtc/packing.hpp>

#include <orvane/assets/Image.h>
#include <orvane/core/Log.h>
#include <orvane/core/Stopwatch.h>
#include <orvane/render/EnvironmentMap.h>

namespace orvane::render {

std::vector<std::uint16_t> toHalfRgba(const float* rgb, std::size_t texels)
{
    const std::uint16_t one = glm::packHalf1x16(1.0f);
    std::vector<std::uint16_t> halves(texels * 4);
    for (std::size_t i = 0; i < texels; ++i) {
        for (std::size_t channel = 0; channel < 3; ++channel) {
            // Half floats overflow to infinity just past 65504, so bright values are cut to
            // kHalfRgbaLimit before packing. Only the upper end is limited.
            halves[i * 4 + channel] = glm::packHalf1x16(std::min(rgb[i * 3 + channel], kHalfRgbaLimit));
        }
        halves[i * 4 + 3] = one;
    }
    return halves;
}

std::shared_ptr<const EnvironmentCache::Prepared> prepareEnvironment(const std::filesystem::path& file, JobSystem& jobs)
{
    auto prepared = std::make_shared<EnvironmentCache::Prepared>();
    try {
        const Stopwatch clock;
        Result<HdrImage> image = loadHdrFile(file);
        if (!image) {
            prepared->error = image.error().message;
            return prepared;
        }
        const EnvironmentMap map = prefilterEnvironment(*image, jobs);
        // A map without levels is how prefilterEnvironment reports an image with too few pixels.
        if (map.levels.empty()) {
            prepared->error = fmt::format("{}: the image holds no pixels", file.filename().string());
            return prepared;
        }
        prepared->skyWidth = static_cast<std::uint32_t>(image->width);
        prepared->skyHeight = static_cast<std::uint32_t>(image->height);
        prepared->skyPixels = toHalfRgba(image->pixels.data(), static_cast<std::size_t>(image->width) * image->height);
        // Pixels and sizes are appended in step, so the same index describes one level in both
        // lists; upload takes the first size as the base of the mip chain.
        for (const EnvironmentMap::Level& level : map.levels) {
            prepared->specularLevels.push_back(
                toHalfRgba(level.rgb.data(), static_cast<std::size_t>(level.width) * level.height));
            prepared->specularSizes.emplace_back(level.width, level.height);
        }
        prepared->irradiance = map.irradiance;
        log::info("Renderer", "environment {} ({}x{}) prefiltered in {:.0f} ms", file.filename().string(), image->width,
                  image->height, clock.elapsedMs());
    } catch (const std::exception& e) {
        // Out of memory for a huge sky, most likely: the file fails like a bad one.
        *prepared = {};
        prepared->error = fmt::format("{}: {}", file.filename().string(), e.what());
    }
    return prepared;
}

} // namespace orvane::render
