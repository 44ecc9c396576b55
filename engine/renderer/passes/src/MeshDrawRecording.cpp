/*
 * Records a list of mesh draws while setting graphics state only where it changes. Three items in
 * a row with the same mesh, flags and texturing cost one state change and three draws, so sorted
 * lists record cheaply.
 */
#include "MeshDrawRecording.h"

#include <orvane/frame/GpuMesh.h>
#include <orvane/gpu/CommandList.h>

namespace orvane::render {

void bindMeshBuffers(gpu::GraphicsState& state, const GpuMesh& mesh)
{
    // The state is reused between meshes, so without this a static mesh would keep the skin buffer
    // of a skinned one before it.
    state.vertexBuffers.clear();
    state.vertexBuffers.push_back({mesh.vertexBuffer.get(), 0, 0});
    if (mesh.skinned()) {
        state.vertexBuffers.push_back({mesh.skinBuffer.get(), 1, 0});
    }
    state.indexBuffer = {mesh.indexBuffer.get(), gpu::Format::R32_UINT, 0};
}

void recordMeshDraws(gpu::ICommandList& commandList, const gpu::GraphicsState& standard,
                     std::span<const DrawItem> items, const MeshPipelineChoice& pipelineFor, PushWords push,
                     gpu::IBindingSet* untexturedFrameSet)
{
    gpu::GraphicsState state = standard;
    const DrawItem* previous = nullptr;
    for (const DrawItem& item : items) {
        const GpuMesh& mesh = *item.mesh;
        // A change between textured and untextured draws matters only where they bind
        // different frame sets.
        if (previous == nullptr || previous->mesh != item.mesh || previous->flags != item.flags ||
            (untexturedFrameSet != nullptr && previous->materialTextures != item.materialTextures)) {
            state.pipeline = pipelineFor(item);
            if (untexturedFrameSet != nullptr && !state.bindings.empty()) {
                // The textured set is taken back from standard, because state may still hold the
                // untextured one.
                state.bindings[0] = item.materialTextures ? standard.bindings[0] : untexturedFrameSet;
            }
            bindMeshBuffers(state, mesh);
            commandList.setGraphicsState(state);
        }
        // Word 0 is rewritten for each draw, even when the state is kept; the other words stay as
        // the caller gave them.
        push[0] = item.firstInstance;
        commandList.setPushConstants(push.data(), sizeof(push));
        commandList.drawIndexed(
            gpu::DrawArguments().setVertexCount(mesh.indexCount).setInstanceCount(item.instanceCount));
        previous = &item;
    }
}

} // namespace orvane::render
