#pragma once

// The recording the decal and water passes share: drawn over the shaded scene into
// "SceneColorHDR", one indexed draw of one mesh per listed object, each reading the
// scene depth (sampled, not as an attachment). The state is set once per pass; each
// draw only changes push word 0, its object.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <orvane/frame/Fwd.h>
#include <orvane/frame/RGImage.h>
#include <orvane/passes/Export.h>
#include <orvane/passes/PassState.h>

namespace orvane::render {

struct ObjectDrawPassInputs {
    gpu::IGraphicsPipeline* pipeline = nullptr; // "Decals" or "Water"
    FrameBindings bindings;
    RGImage sceneColor; // "SceneColorHDR", drawn over
    RGImage sceneDepth; // sampled
    const GpuMesh* mesh = nullptr; // the unit cube or the water grid
    std::vector<std::uint32_t> objects; // indices into the frame's objects, drawn in this order
};

// One draw's push block, SurfacePush of push_constants.glsl: its object, the scene
// depth's bindless index and the linear clamp sampler.
struct SurfacePush {
    std::uint32_t object = 0;
    std::uint32_t depthImage = 0;
    std::uint32_t linearSampler = kLinearClampSamplerIndex;
    std::uint32_t unused[5] = {};
};
static_assert(sizeof(SurfacePush) == sizeof(PushWords));
static_assert(offsetof(SurfacePush, object) == 0);
static_assert(offsetof(SurfacePush, depthImage) == 4);
static_assert(offsetof(SurfacePush, linearSampler) == 8);

// Adds the pass `name` when `objects` is not empty and returns the draws it adds (one
// per object).
ORVANE_PASSES_API std::uint32_t addObjectDrawPass(RenderGraph& graph, const char* name, ObjectDrawPassInputs inputs);

} // namespace orvane::render
