#pragma once

// What the 2D passes over the finished output (the sprites and the HUD) share: the
// 2D pipeline made for the output's format, the frame's 2D vertices in frame pixels
// (vertex layout 6) in one buffer, and one atlas imported into the graph, which the
// fallback bindless mode binds as the pass's own image 0. The pass loads the output,
// blends its triangles over it in order and draws nothing when it has no vertex.

#include <cstdint>
#include <string>

#include <orvane/frame/Fwd.h>
#include <orvane/frame/PipelineShapes.h>
#include <orvane/frame/RGImage.h>
#include <orvane/gpu/Format.h>
#include <orvane/passes/Export.h>
#include <orvane/passes/PassState.h>

namespace orvane::render {

struct Screen2DPassInputs {
    gpu::IGraphicsPipeline* pipeline = nullptr; // the 2D "HUD" pipeline made for outputFormat
    FrameBindings bindings;
    RGImage atlas; // imported with its bindless index
    gpu::IBuffer* vertices = nullptr; // HudVertex records, 32 bytes each
    std::uint32_t vertexCount = 0;
    RGImage output;
    gpu::Format outputFormat = gpu::Format::UNKNOWN;
};

// The pass's push words from the atlas's bindless index and the output's format.
using Screen2DWords = PushWords (*)(std::uint32_t atlasIndex, gpu::Format outputFormat);

ORVANE_PASSES_API void addScreen2DPass(
    RenderGraph& graph, std::string name, const Screen2DPassInputs& inputs, Screen2DWords words);

// The 2D "HUD" pipeline, shared by the sprites and the HUD, without its colour format
// (the output's).
ORVANE_PASSES_API PipelineDesc screen2DPipeline();

} // namespace orvane::render
