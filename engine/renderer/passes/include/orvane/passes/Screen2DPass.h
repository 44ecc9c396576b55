#pragma once

// What the 2D passes over the finished output (the sprites and the HUD) share: the
// 2D pipeline made for the output's format, the frame's 2D vertices in frame pixels
// (vertex layout 6) in one buffer, and one atlas imported into the graph, which the
// fallback bindless mode binds as the pass's own image 0. The pass loads the output,
// blends its triangles over it in order and draws nothing when it has no vertex.

#include <cstddef>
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
    gpu::IGraphicsPipeline* pipeline = nullptr; // the "Screen2D" pipeline made for outputFormat
    FrameBindings bindings;
    RGImage atlas; // imported with its bindless index
    gpu::IBuffer* vertices = nullptr; // HudVertex records, 32 bytes each
    std::uint32_t vertexCount = 0;
    RGImage output;
    gpu::Format outputFormat = gpu::Format::UNKNOWN;
};

// The push block, ScreenPush of push_constants.glsl, and its flag bits.
struct ScreenPush {
    std::uint32_t atlasImage = 0;
    std::uint32_t linearSampler = kLinearClampSamplerIndex;
    std::uint32_t unused2 = 0;
    std::uint32_t flags = 0; // kScreen... below
    std::uint32_t unused[4] = {};
};
static_assert(sizeof(ScreenPush) == sizeof(PushWords));
static_assert(offsetof(ScreenPush, atlasImage) == 0);
static_assert(offsetof(ScreenPush, linearSampler) == 4);
static_assert(offsetof(ScreenPush, flags) == 12);
inline constexpr std::uint32_t kScreenEncodeOutput = 1; // the output does not encode sRGB itself
inline constexpr std::uint32_t kScreenColorAtlas = 2; // sprites; clear: the HUD font's coverage atlas

// The pass's push words from the atlas's bindless index and the output's format.
using Screen2DWords = PushWords (*)(std::uint32_t atlasIndex, gpu::Format outputFormat);

ORVANE_PASSES_API void addScreen2DPass(RenderGraph& graph, std::string name, const Screen2DPassInputs& inputs,
                                       Screen2DWords words);

// The "Screen2D" pipeline, shared by the sprites and the HUD, without its colour format
// (the output's).
ORVANE_PASSES_API PipelineDesc screen2DPipeline();

} // namespace orvane::render
