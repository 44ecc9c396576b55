#pragma once

// "Overlay": the frame's overlay triangles drawn straight into the output image, in
// list order with alpha blending and without depth test, so later triangles cover
// earlier ones and everything covers the scene. Overlay colours are display colours;
// word 3 tells the shader whether the output leaves sRGB encoding to it (1 for a
// linear output, 0 for an sRGB one).

#include <cstddef>
#include <cstdint>

#include <orvane/frame/Fwd.h>
#include <orvane/frame/PipelineShapes.h>
#include <orvane/frame/RGImage.h>
#include <orvane/gpu/Format.h>
#include <orvane/gpu/Fwd.h>
#include <orvane/passes/Export.h>
#include <orvane/passes/PassState.h>

namespace orvane::render {

struct OverlayPassInputs {
    gpu::IGraphicsPipeline* pipeline = nullptr; // "Overlay" made for outputFormat
    FrameBindings bindings;
    RGImage output;
    gpu::Format outputFormat = gpu::Format::UNKNOWN;
    gpu::IBuffer* vertices = nullptr; // "OverlayVertices": 16-byte overlay vertices
    std::uint32_t vertexCount = 0; // a multiple of 3
};

// The push block, OverlayPush of push_constants.glsl.
struct OverlayPush {
    std::uint32_t unused0 = 0;
    std::uint32_t unused1 = 0;
    std::uint32_t unused2 = 0;
    std::uint32_t encodeOutput = 0; // 1: the target does not encode sRGB itself
    std::uint32_t unused[4] = {};
};
static_assert(sizeof(OverlayPush) == sizeof(PushWords));
static_assert(offsetof(OverlayPush, encodeOutput) == 12);

ORVANE_PASSES_API PushWords overlayWords(gpu::Format outputFormat);

ORVANE_PASSES_API void addOverlayPass(RenderGraph& graph, const OverlayPassInputs& inputs);

// The "Overlay" pipeline without its colour format (the output's).
ORVANE_PASSES_API PipelineDesc overlayPipeline();

} // namespace orvane::render
