#pragma once

// "SunShadow": the sun's cascades in one square depth image, "SunShadowAtlas", two
// tiles on each side. The pass clears the whole atlas to the far depth (so a cascade
// without casters still reads as unshadowed) and draws each cascade into its tile,
// one cascade per command list when the cascades' draws together reach the parallel
// threshold.

#include <cstdint>
#include <vector>

#include <orvane/frame/Fwd.h>
#include <orvane/frame/RGImage.h>
#include <orvane/gpu/Format.h>
#include <orvane/passes/Export.h>
#include <orvane/passes/PassState.h>
#include <orvane/passes/ShadowDrawRecording.h>

namespace orvane::render {

struct SunShadowPassInputs {
    ShadowPipelines pipelines;
    FrameBindings bindings;
    gpu::Format depthFormat = gpu::Format::D32;
    std::uint32_t atlasSize = 0; // twice the cascade tile
    std::vector<ShadowViewDraws> cascades; // in cascade order, each with its tile
    std::uint32_t parallelThreshold = 256;
};

struct ShadowPassResult {
    RGImage atlas;
    bool parallel = false; // the recording may be split
};

// Creates the atlas and adds the pass.
ORVANE_PASSES_API ShadowPassResult addSunShadowPass(RenderGraph& graph, SunShadowPassInputs inputs);

} // namespace orvane::render
