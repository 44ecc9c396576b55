/*
 * Draws one mesh once for each listed object into the scene colour, sampling the scene depth as a
 * texture instead of attaching it, with the state set once and only the object number changing
 * between draws.
 */
#include <orvane/passes/ObjectDrawPass.h>

#include <utility>

#include <orvane/frame/GpuMesh.h>
#include <orvane/frame/RenderGraph.h>
#include <orvane/gpu/CommandList.h>

#include "MeshDrawRecording.h"

namespace orvane::render {

std::uint32_t addObjectDrawPass(RenderGraph& graph, const char* name, ObjectDrawPassInputs inputs)
{
    // An empty list adds no pass to the graph at all.
    if (inputs.objects.empty()) {
        return 0;
    }
    // Counted before the execute callback takes inputs by move, which can leave the object list
    // empty.
    const auto draws = static_cast<std::uint32_t>(inputs.objects.size());
    graph.addRasterPass(
        name,
        [&](PassBuilder& pass) {
            pass.writeColor(inputs.sceneColor, LoadOp::Load, glm::vec4(0.0f));
            pass.sample(inputs.sceneDepth);
        },
        [inputs = std::move(inputs)](PassContext& context) {
            PassImages images;
            // Slot 0 stays unset, so passImageSet puts the placeholder there when it builds a set.
            images[1] = inputs.sceneDepth;
            const gpu::BindingSetHandle set = passImageSet(context, inputs.bindings, images);
            gpu::GraphicsState state = standardPassState(context, inputs.pipeline, inputs.bindings, set.get());
            bindMeshBuffers(state, *inputs.mesh);
            gpu::ICommandList& list = *context.commandList;
            list.setGraphicsState(state);
            SurfacePush push{.depthImage = context.bindlessIndex(inputs.sceneDepth)};
            for (const std::uint32_t object : inputs.objects) {
                push.object = object;
                list.setPushConstants(&push, sizeof(push));
                list.drawIndexed(gpu::DrawArguments().setVertexCount(inputs.mesh->indexCount));
            }
        });
    return draws;
}

} // namespace orvane::render
