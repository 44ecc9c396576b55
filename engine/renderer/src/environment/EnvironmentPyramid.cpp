/*
 * Builds a chain of ever smaller RGB float images with a box filter, then picks the level that
 * prefiltering starts from. The constructor takes the image as level 0 and calls halveLevel once
 * for each further level, reading the level just finished. Levels therefore follow one another in
 * sequence, while the rows inside one are spread over the job system.
 */
#include "EnvironmentPyramid.h"

#include <algorithm>

#include <orvane/assets/Image.h>
#include <orvane/core/JobSystem.h>

namespace orvane::render {
namespace {

constexpr std::uint32_t kPyramidBaseWidth = 512;
// Rows per chunk of a halving: about a thousand texels of work at the top levels.
constexpr std::size_t kPyramidRowGrain = 4;

void halveLevel(const EnvironmentLevelView& source, const EnvironmentLevelView& target, float* out, JobSystem& jobs)
{
    const std::uint32_t lastX = source.width - 1;
    const std::uint32_t lastY = source.height - 1;
    jobs.parallelFor(target.height, kPyramidRowGrain, [&](std::size_t begin, std::size_t end) {
        for (std::size_t row = begin; row < end; ++row) {
            const auto y = static_cast<std::uint32_t>(row);
            // The clamp only takes effect for a source side of 1. An odd side above that loses its
            // last texel: 5 halves to 2, whose blocks cover 0..3.
            const std::uint32_t y0 = std::min(2 * y, lastY);
            const std::uint32_t y1 = std::min(2 * y + 1, lastY);
            for (std::uint32_t x = 0; x < target.width; ++x) {
                const std::uint32_t x0 = std::min(2 * x, lastX);
                const std::uint32_t x1 = std::min(2 * x + 1, lastX);
                const float* a = source.texel(x0, y0);
                const float* b = source.texel(x1, y0);
                const float* c = source.texel(x0, y1);
                const float* d = source.texel(x1, y1);
                float* texel = out + (row * target.width + x) * 3;
                for (int channel = 0; channel < 3; ++channel) {
                    texel[channel] = (a[channel] + b[channel] + c[channel] + d[channel]) * 0.25f;
                }
            }
        }
    });
}

} // namespace

EnvironmentPyramid::EnvironmentPyramid(const HdrImage& image, JobSystem& jobs)
{
    levels_.push_back(
        {static_cast<std::uint32_t>(image.width), static_cast<std::uint32_t>(image.height), image.pixels.data()});
    // A 2048 x 1024 image runs down to 8 x 4 and 4 x 2, then stops.
    while (levels_.back().width > 4 && levels_.back().height > 2) {
        const EnvironmentLevelView source = levels_.back();
        EnvironmentLevelView target{std::max(source.width / 2, 1u), std::max(source.height / 2, 1u), nullptr};
        // When storage_ grows, its inner vectors are moved and keep their heap buffers, so the rgb
        // pointers of earlier levels stay valid.
        std::vector<float>& texels = storage_.emplace_back(static_cast<std::size_t>(target.width) * target.height * 3);
        target.rgb = texels.data();
        halveLevel(source, target, texels.data(), jobs);
        levels_.push_back(target);
    }
    base_ = levels_.size() - 1;
    for (std::size_t i = 0; i + 1 < levels_.size(); ++i) {
        if (levels_[i].width <= kPyramidBaseWidth) {
            base_ = i;
            break;
        }
    }
}

std::size_t EnvironmentPyramid::irradianceIndex() const
{
    // For a 2048-wide image the base is level 2 (512 wide) and this gives level 4 (128 wide).
    return std::min(base_ + 2, levels_.size() - 1);
}

} // namespace orvane::render
