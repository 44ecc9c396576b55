#pragma once

// "Grid": the editor's ground grid, one full-screen triangle whose shader finds the
// ground plane per pixel and tests it against the scene depth (read only), blended
// over the shaded scene. Everything it needs is in the frame constants.

#include <orvane/frame/Fwd.h>
#include <orvane/frame/PipelineShapes.h>
#include <orvane/frame/RGImage.h>
#include <orvane/passes/Export.h>
#include <orvane/passes/PassState.h>

namespace orvane::render {

struct GridPassInputs {
    gpu::IGraphicsPipeline* pipeline = nullptr; // "Grid"
    FrameBindings bindings;
    RGImage sceneColor; // "SceneColorHDR", drawn over
    RGImage sceneDepth; // read-only depth attachment
};

ORVANE_PASSES_API void addGridPass(RenderGraph& graph, const GridPassInputs& inputs);

// The "Grid" pipeline.
ORVANE_PASSES_API PipelineDesc gridPipeline(const PipelineFormats& formats);

} // namespace orvane::render
