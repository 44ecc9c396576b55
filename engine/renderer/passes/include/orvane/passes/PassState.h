#pragma once

// What every scene pass shares: the frame's binding sets, the 32-byte push block, and
// the standard graphics state a pass draws with (its pipeline, its framebuffer, one
// viewport and scissor over it, the frame binding set as set 0 and the bindless
// table as set 1). Without descriptor indexing (the fallback bindless mode) the
// shaders read the images a pass owns from a set 2 of their own, element w holding
// the image whose bindless index push word w carries, elements 8 and 9 the sky
// environment; the functions here make that set when the mode needs it, with a
// placeholder image where a pass binds nothing.
//
// Passes are free functions of the render graph and one inputs record of plain
// values; the pointers in these records are not owned and must outlive the graph's
// execute call.

#include <array>
#include <bit>
#include <cstdint>

#include <orvane/frame/Fwd.h>
#include <orvane/frame/PassContext.h>
#include <orvane/frame/PipelineFactory.h>
#include <orvane/frame/RGImage.h>
#include <orvane/gpu/BindingSet.h>
#include <orvane/gpu/GraphicsState.h>
#include <orvane/passes/Export.h>

namespace orvane::render {

// Eight 32-bit words; words a pass does not name stay 0.
using PushWords = std::array<std::uint32_t, 8>;

// A float carried in a push word, bit for bit.
constexpr std::uint32_t floatWord(float value)
{
    return std::bit_cast<std::uint32_t>(value);
}

// The sampler index every post-processing shader is handed: the frame layout's
// linear clamp sampler (slot 5, element 0).
inline constexpr std::uint32_t kLinearClampSamplerIndex = 0;

// The frame's binding sets as every pass binds them.
struct FrameBindings {
    gpu::IBindingSet* frameSet = nullptr; // set 0: constants, records, samplers
    // Set 0 with a plain material sampler (RenderContext::untexturedSamplers), for
    // draws that read no material texture; null: frameSet serves them too.
    gpu::IBindingSet* untexturedFrameSet = nullptr;
    // Set 1: the table is taken when a pass records, since the frame's table is made
    // only when the graph executes.
    const BindlessTable* bindless = nullptr;
    // Set 2, the fallback mode only: the device that makes it, its layout (null in
    // the full mode, where no set 2 is bound) and the image shown where a pass binds
    // none (kept in the shader-resource state, never written).
    gpu::IDevice* device = nullptr;
    gpu::IBindingLayout* passImageLayout = nullptr;
    gpu::ITexture* placeholder = nullptr;
    // The prepared sky environment's images (elements 8 and 9); null when not ready.
    gpu::ITexture* environmentSky = nullptr;
    gpu::ITexture* environmentSpecular = nullptr;
};

// The images of one pass by push word: element w is the image whose bindless index
// word w carries; the invalid handle binds the placeholder.
using PassImages = std::array<RGImage, 8>;

// The pass's set 2 for the images of `images`; null in the full bindless mode.
ORVANE_PASSES_API gpu::BindingSetHandle passImageSet(const PassContext& context, const FrameBindings& bindings,
                                                     const PassImages& images);

// The standard pass graphics state: `pipeline`, the pass's framebuffer, its viewport
// and scissor, and sets 0, 1 and (when not null) `passImages` as set 2.
ORVANE_PASSES_API gpu::GraphicsState standardPassState(const PassContext& context, gpu::IGraphicsPipeline* pipeline,
                                                       const FrameBindings& bindings, gpu::IBindingSet* passImages);

// A full-screen pass's whole recording: the standard state with `pipeline` and the
// set of `images`, the push block, one triangle of three vertices.
ORVANE_PASSES_API void drawFullScreen(PassContext& context, gpu::IGraphicsPipeline* pipeline,
                                      const FrameBindings& bindings, const PassImages& images, const PushWords& push);

// Whether a draw list of `count` items is recorded over parallel command lists.
constexpr bool recordsInParallel(std::size_t count, std::uint32_t threshold)
{
    return count >= threshold;
}

// Items per chunk of a parallel recording.
inline constexpr std::size_t kParallelRecordingGrain = 64;

} // namespace orvane::render
