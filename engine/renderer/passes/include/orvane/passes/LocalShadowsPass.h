#pragma once

// "LocalShadows": the shadow views of point and spot lights in one square depth
// image, "LocalShadowAtlas", four tiles to a row. The pass clears the whole atlas to
// the far depth and draws the views into their tiles in order on its own command
// list.

#include <cstdint>
#include <vector>

#include <orvane/frame/Fwd.h>
#include <orvane/frame/RGImage.h>
#include <orvane/gpu/Format.h>
#include <orvane/passes/Export.h>
#include <orvane/passes/PassState.h>
#include <orvane/passes/ShadowDrawRecording.h>

namespace orvane::render {

struct LocalShadowsPassInputs {
    ShadowPipelines pipelines;
    FrameBindings bindings;
    gpu::Format depthFormat = gpu::Format::D32;
    std::uint32_t atlasSize = 0;
    std::vector<ShadowViewDraws> views; // in view order, each with its tile
};

// Creates the atlas and adds the pass; returns the atlas.
ORVANE_PASSES_API RGImage addLocalShadowsPass(RenderGraph& graph, LocalShadowsPassInputs inputs);

} // namespace orvane::render
