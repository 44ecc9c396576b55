#pragma once

// Light shafts from the sun: "SunShafts" marches from each pixel of a half-size
// image towards the sun's place on screen, gathering the sky it crosses in
// "SceneColorHDR" (where "SceneDepth" is empty), and "SunShaftsAdd" adds that image
// back onto the scene colour. Both run only while the frame's sun-shaft vector
// (screen u, screen v, intensity, edge fade) has intensity and fade above 0, so a
// frame without a sun, without shafts or with the sun behind the camera or far off
// screen makes no image and adds no pass.

#include <array>
#include <cstdint>

#include <orvane/frame/Fwd.h>
#include <orvane/frame/PipelineShapes.h>
#include <orvane/frame/RGImage.h>
#include <orvane/passes/Export.h>
#include <orvane/passes/PassState.h>
#include <orvane/passes/PostPush.h>

namespace orvane::render {

// Whether the shaft passes run for the sun-shaft vector's intensity and fade.
constexpr bool sunShaftsRun(float intensity, float fade)
{
    return intensity > 0.0f && fade > 0.0f;
}

// The "SunShafts" image of a width × height frame: the HDR format, each side halved
// (integer division), at least 1.
ORVANE_PASSES_API TransientImageDesc sunShaftsImage(std::uint32_t width, std::uint32_t height);

struct SunShaftsPassInputs {
    gpu::IGraphicsPipeline* shafts = nullptr; // "SunShafts"
    gpu::IGraphicsPipeline* add = nullptr; // "SunShaftsAdd" (additive)
    FrameBindings bindings;
    RGImage sceneColor; // "SceneColorHDR": read, then added onto
    RGImage sceneDepth;
    std::uint32_t width = 0; // of the frame
    std::uint32_t height = 0;
};

// The push blocks; the arguments are bindless indices.
ORVANE_PASSES_API PushWords sunShaftsWords(std::uint32_t colorIndex, std::uint32_t depthIndex);
ORVANE_PASSES_API PushWords sunShaftsAddWords(std::uint32_t shaftsIndex);

// Creates the "SunShafts" image and adds both passes; returns the image.
ORVANE_PASSES_API RGImage addSunShaftsPasses(RenderGraph& graph, const SunShaftsPassInputs& inputs);

// The pipelines "SunShafts" and "SunShaftsAdd".
ORVANE_PASSES_API std::array<PipelineDesc, 2> sunShaftsPipelines(const PipelineFormats& formats);

} // namespace orvane::render
