#pragma once

// How the depth pre-pass and the opaque pass record a range of the frame's draw
// list: starting from the standard pass state, a new pipeline, vertex and index
// buffers (and, where the pass has one, frame set for untextured draws) only where
// the mesh, the flags or the use of material textures change from the previous
// item, then for every item its push block (word 0 its first object) and one
// instanced indexed draw.

#include <cstddef>
#include <functional>
#include <span>

#include <orvane/frame/DrawItem.h>
#include <orvane/gpu/GraphicsState.h>
#include <orvane/passes/PassState.h>

namespace orvane::render {

// Sets the state's buffers from `mesh`: earlier vertex bindings dropped, slot 0 its
// vertices, slot 1 its skinning data when it has any, its 32-bit indices.
void bindMeshBuffers(gpu::GraphicsState& state, const GpuMesh& mesh);

using MeshPipelineChoice = std::function<gpu::IGraphicsPipeline*(const DrawItem& item)>;

// Items that read no material texture bind `untexturedFrameSet` as set 0 instead of
// the standard state's frame set, unless it is null.
void recordMeshDraws(gpu::ICommandList& commandList, const gpu::GraphicsState& standard,
                     std::span<const DrawItem> items, const MeshPipelineChoice& pipelineFor, PushWords push,
                     gpu::IBindingSet* untexturedFrameSet = nullptr);

} // namespace orvane::render
