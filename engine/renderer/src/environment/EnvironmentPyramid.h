#pragma once

// The halving pyramid that environment prefiltering reads from: level 0 is the
// image itself (viewed, not copied), each further level halves the one before
// (max(w / 2, 1) x max(h / 2, 1), each texel the plain mean of a 2 x 2 block, edge
// texels repeated) while the last is wider than 4 and higher than 2. The base is the
// first level at most 512 texels wide (the last level when none is); irradiance is
// projected from the level two below the base, or the last one.
//
// The image must outlive the pyramid. Building runs the rows of each level on the
// job system; reading is thread-safe. Exported for its tests only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <orvane/renderer/Export.h>

namespace orvane {
class JobSystem;
struct HdrImage;
} // namespace orvane

namespace orvane::render {

struct EnvironmentLevelView {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const float* rgb = nullptr; // three floats per texel, rows from the top

    const float* texel(std::uint32_t x, std::uint32_t y) const
    {
        return rgb + (static_cast<std::size_t>(y) * width + x) * 3;
    }
};

class ORVANE_RENDERER_API EnvironmentPyramid {
public:
    // `image` must hold width x height x 3 floats with both sides above 0.
    EnvironmentPyramid(const HdrImage& image, JobSystem& jobs);

    EnvironmentPyramid(const EnvironmentPyramid&) = delete;
    EnvironmentPyramid& operator=(const EnvironmentPyramid&) = delete;

    std::size_t size() const { return levels_.size(); }
    const EnvironmentLevelView& level(std::size_t index) const { return levels_[index]; }
    std::size_t baseIndex() const { return base_; }
    std::size_t irradianceIndex() const;

private:
    std::vector<std::vector<float>> storage_; // levels 1 and up
    std::vector<EnvironmentLevelView> levels_;
    std::size_t base_ = 0;
};

} // namespace orvane::render
