#pragma once

// "Sky": fills the scene colour with the sky, one full-screen triangle that reads only
// the frame constants (and, in the fallback mode, the environment images of set 2).

#include <orvane/frame/Fwd.h>
#include <orvane/frame/PipelineShapes.h>
#include <orvane/frame/RGImage.h>
#include <orvane/passes/Export.h>
#include <orvane/passes/PassState.h>

namespace orvane::render {

struct SkyPassInputs {
    gpu::IGraphicsPipeline* pipeline = nullptr; // "Sky"
    FrameBindings bindings;
    RGImage sceneColor; // "SceneColorHDR", written whole
};

ORVANE_PASSES_API void addSkyPass(RenderGraph& graph, const SkyPassInputs& inputs);

// The "Sky" pipeline.
ORVANE_PASSES_API PipelineDesc skyPipeline(const PipelineFormats& formats);

} // namespace orvane::render
