#pragma once

// The virtual shadow map's passes. "VirtualShadowPageTable" copies the frame's page
// table into its persistent texture (16 x 192 RGBA32F texels, rows of 256 bytes),
// every frame, also when nothing changed. "VirtualShadowPages" draws the pages that
// are due into their slots of the persistent pool: each page's square is first reset
// to the far depth by a full-screen triangle clipped to it (the graph clears only
// whole images), then its casters are drawn with the shared shadow draw recording in
// the virtual-page mode, one page after another or over parallel command lists.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include <orvane/frame/DrawItem.h>
#include <orvane/frame/Fwd.h>
#include <orvane/frame/PipelineShapes.h>
#include <orvane/frame/RGImage.h>
#include <orvane/passes/Export.h>
#include <orvane/passes/PassState.h>
#include <orvane/passes/ShadowDrawRecording.h>

namespace orvane::render {

// Floats of the page-table texture: 16 x 192 texels of four.
inline constexpr std::size_t kVirtualShadowPageTableFloats = 16 * 192 * 4;
inline constexpr std::uint32_t kVirtualShadowPageTableRowPitch = 16 * 4 * sizeof(float);
// Pages per job of a parallel recording.
inline constexpr std::size_t kVirtualShadowPagesPerList = 8;

// Uploads `texels` (the frame's levels, at most kVirtualShadowPageTableFloats; the
// rest of the texture is written with 0) into `pageTable`.
ORVANE_PASSES_API void addVirtualShadowPageTablePass(RenderGraph& graph, RGImage pageTable, std::vector<float> texels);

// One page to draw.
struct VirtualShadowPage {
    glm::uvec2 origin{0u}; // top-left texel of its slot in the pool
    glm::vec2 centre{0.0f}; // of its square in light space
    float scale = 0.0f; // 2 / its size in world units
    std::vector<DrawItem> casters; // overlapping it, instance-merged
};

struct VirtualShadowPagesInputs {
    gpu::IGraphicsPipeline* clear = nullptr; // "VirtualShadowClear"
    ShadowPipelines pipelines;
    FrameBindings bindings;
    RGImage pool;
    std::uint32_t pageTexels = 128; // side of one page's square
    std::vector<VirtualShadowPage> pages;
    std::uint32_t parallelThreshold = 256;
};

// Draw calls of the pages: one clear each plus their merged casters.
ORVANE_PASSES_API std::uint32_t virtualShadowPageDraws(const std::vector<VirtualShadowPage>& pages);

// Adds the pages pass and returns whether its recording may be split (the draw calls
// reach the threshold).
ORVANE_PASSES_API bool addVirtualShadowPagesPass(RenderGraph& graph, VirtualShadowPagesInputs inputs);

// The "VirtualShadowClear" pipeline.
ORVANE_PASSES_API PipelineDesc virtualShadowClearPipeline(const PipelineFormats& formats);

} // namespace orvane::render
