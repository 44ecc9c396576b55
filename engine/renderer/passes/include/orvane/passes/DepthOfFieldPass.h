#pragma once

// "DepthOfField": blurs "SceneColorHDR" into the full-size image "DepthOfField" by
// each pixel's distance from the focus range, read from "SceneDepth" and the frame
// constants' depth-of-field vector. It runs only when that vector's blur (the scene's
// blur clamped to [0, 32] pixels) is above half a pixel; from then on bloom and tone
// mapping read "DepthOfField" in place of the scene colour.

#include <cstdint>

#include <orvane/frame/Fwd.h>
#include <orvane/frame/PipelineShapes.h>
#include <orvane/frame/RGImage.h>
#include <orvane/passes/Export.h>
#include <orvane/passes/PassState.h>
#include <orvane/passes/PostPush.h>

namespace orvane::render {

// A blur circle this small (in pixels) changes nothing visible.
inline constexpr float kDepthOfFieldMinimumBlur = 0.5f;

// Whether the pass runs for the clamped blur of the frame constants.
constexpr bool depthOfFieldRuns(float blur)
{
    return blur > kDepthOfFieldMinimumBlur;
}

struct DepthOfFieldPassInputs {
    gpu::IGraphicsPipeline* pipeline = nullptr; // "DepthOfField"
    FrameBindings bindings;
    RGImage sceneColor; // "SceneColorHDR"
    RGImage sceneDepth;
    std::uint32_t width = 0; // of the frame
    std::uint32_t height = 0;
};

// The push block; the arguments are bindless indices.
ORVANE_PASSES_API PushWords depthOfFieldWords(std::uint32_t colorIndex, std::uint32_t depthIndex);

// Creates the "DepthOfField" image, adds the pass and returns the image: the frame's
// colour from here on.
ORVANE_PASSES_API RGImage addDepthOfFieldPass(RenderGraph& graph, const DepthOfFieldPassInputs& inputs);

// The "DepthOfField" pipeline.
ORVANE_PASSES_API PipelineDesc depthOfFieldPipeline(const PipelineFormats& formats);

} // namespace orvane::render
