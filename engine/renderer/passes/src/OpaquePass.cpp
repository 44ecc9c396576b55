/*
 * Records the opaque draw list into the scene colour with depth declared as a read, and with sun
 * shadows, local shadows and occlusion as optional inputs. The choice between virtual pool and
 * cascade atlas shows up in the declared reads, the push words and the image set, so those three
 * have to change together. Recording is split into ranges of the list, which share one starting
 * state and one push block.
 */
#include <orvane/passes/OpaquePass.h>

#include <bit>
#include <utility>

#include <orvane/frame/GpuMesh.h>
#include <orvane/frame/RenderGraph.h>

#include "MeshDrawRecording.h"

namespace orvane::render {
namespace {

bool virtualShadowsUsed(const OpaquePassInputs& inputs)
{
    // The pool alone decides. The pass then declares a read of the page table without testing it,
    // so the two images are expected together.
    return inputs.virtualShadowPool.valid();
}

// The sun's shadow image: the virtual pool when in use, else the cascade atlas.
RGImage sunShadowImage(const OpaquePassInputs& inputs)
{
    return virtualShadowsUsed(inputs) ? inputs.virtualShadowPool : inputs.sunShadowAtlas;
}

} // namespace

gpu::IGraphicsPipeline* opaquePipelineFor(const OpaquePipelines& pipelines, bool skinned, std::uint8_t flags)
{
    // Skinning is tested first because it needs another vertex layout; a skinned item with
    // kDrawTwoSided therefore still gets the skinned pipeline.
    if (skinned) {
        return pipelines.skinned;
    }
    return (flags & kDrawTwoSided) != 0 ? pipelines.twoSided : pipelines.standard;
}

PushWords opaqueWords(const OpaquePassInputs& inputs, const std::function<std::uint32_t(RGImage)>& indexOf)
{
    // An invalid image becomes index 0 and never reaches indexOf.
    const auto index = [&](RGImage image) { return image.valid() ? indexOf(image) : 0u; };
    const RGImage sun = sunShadowImage(inputs);
    std::uint32_t flags = 0;
    // kOpaqueShadowOption is set only alongside kOpaqueSunShadows; without a sun image,
    // shadowOption has no effect.
    if (sun.valid()) {
        flags |= kOpaqueSunShadows;
        if (inputs.shadowOption) {
            flags |= kOpaqueShadowOption;
        }
    }
    if (inputs.occlusion.valid()) {
        flags |= kOpaqueOcclusion;
    }
    const std::uint32_t pageTable = virtualShadowsUsed(inputs) ? index(inputs.virtualShadowPageTable) : 0u;
    // bit_cast compiles only while OpaquePush has exactly the size of PushWords, so a field added
    // to one must be matched in the other.
    return std::bit_cast<PushWords>(OpaquePush{.sunShadowImage = index(sun),
                                               .occlusionImage = index(inputs.occlusion),
                                               .flags = flags,
                                               .localShadowImage = index(inputs.localShadowAtlas),
                                               .pageTableImage = pageTable});
}

bool addOpaquePass(RenderGraph& graph, OpaquePassInputs inputs)
{
    // Worked out before inputs is moved into the execute callback, since the setup callback and
    // the return value both need it.
    const bool parallel = recordsInParallel(inputs.draws.size(), inputs.parallelThreshold);
    graph.addRasterPass(
        "Opaque",
        [&](PassBuilder& pass) {
            pass.writeColor(inputs.sceneColor, LoadOp::Load, glm::vec4(0.0f));
            pass.readDepth(inputs.sceneDepth);
            if (virtualShadowsUsed(inputs)) {
                pass.sample(inputs.virtualShadowPool);
                pass.sample(inputs.virtualShadowPageTable);
            } else if (inputs.sunShadowAtlas.valid()) {
                pass.sample(inputs.sunShadowAtlas);
            }
            if (inputs.localShadowAtlas.valid()) {
                pass.sample(inputs.localShadowAtlas);
            }
            if (inputs.occlusion.valid()) {
                pass.sample(inputs.occlusion);
            }
            pass.recordInParallel(parallel);
        },
        [inputs = std::move(inputs)](PassContext& context) {
            // With no draws the pass stays in the graph with its declared reads but records
            // nothing.
            if (inputs.draws.empty()) {
                return;
            }
            const PushWords push = opaqueWords(inputs, [&](RGImage image) { return context.bindlessIndex(image); });
            PassImages images;
            // These slots name the same images as the push words. Slots 0 and 3 stay unset and get
            // the placeholder.
            images[1] = sunShadowImage(inputs);
            images[2] = inputs.occlusion;
            images[4] = inputs.localShadowAtlas;
            images[5] = virtualShadowsUsed(inputs) ? inputs.virtualShadowPageTable : RGImage{};
            const gpu::BindingSetHandle set = passImageSet(context, inputs.bindings, images);
            // The standard pipeline is a starting point; recordMeshDraws switches to what choose
            // returns for an item.
            const gpu::GraphicsState standard =
                standardPassState(context, inputs.pipelines.standard, inputs.bindings, set.get());
            const MeshPipelineChoice choose = [&inputs](const DrawItem& item) {
                return opaquePipelineFor(inputs.pipelines, item.mesh->skinned(), item.flags);
            };
            // A range starts again from the standard state, so no list relies on another's
            // bindings. Begin 64 and end 128 give subspan(64, 64), items 64 to 127.
            context.recordParallel(inputs.draws.size(), kParallelRecordingGrain,
                                   [&](gpu::ICommandList* list, std::size_t begin, std::size_t end) {
                                       recordMeshDraws(*list, standard,
                                                       std::span(inputs.draws).subspan(begin, end - begin), choose,
                                                       push, inputs.bindings.untexturedFrameSet);
                                   });
        });
    return parallel;
}

std::array<PipelineDesc, 3> opaquePipelines(const PipelineFormats& formats)
{
    // scenePipelines copies these by position: standard, two-sided, skinned.
    return {
        shadedPipeline("Opaque", "mesh.vert", "mesh.frag", kVertexLayoutMesh, kCullBack, kBlendOpaque, formats),
        shadedPipeline("OpaqueTwoSided", "mesh.vert", "mesh.frag", kVertexLayoutMesh, kCullNone, kBlendOpaque, formats),
        shadedPipeline("OpaqueSkinned", "mesh.skinned.vert", "mesh.frag", kVertexLayoutSkinned, kCullBack, kBlendOpaque,
                       formats),
    };
}

} // namespace orvane::render
