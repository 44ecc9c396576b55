// The decal and water passes as the render graph records them: one state set-up,
// then one indexed draw of the whole mesh per listed object, in list order, each
// with its own object in push word 0; no pass for an empty list.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/assets/MeshPrimitive.h>
#include <orvane/frame/GpuMesh.h>
#include <orvane/frame/RenderGraph.h>
#include <orvane/passes/DecalsPass.h>
#include <orvane/passes/DepthPrepassPass.h>
#include <orvane/passes/ScenePipelines.h>
#include <orvane/passes/SkyPass.h>
#include <orvane/passes/WaterPass.h>
#include <orvane/render/MeshCache.h>

#include "../frame/RecordingCommandList.h"
#include "PassTest.h"

namespace orvane::render {
namespace {

using gpu::Format;

class DecalAndWaterPassTest : public test::PassTest {
protected:
    // Side of the square colour and depth images; both use it because the pass under test binds
    // them together.
    static constexpr std::uint32_t kSide = 16;
};

TEST_F(DecalAndWaterPassTest, SetTheStateOnceAndDrawEachObjectInListOrder)
{
    struct Case {
        const char* name;
        ScenePipeline pipeline;
        MeshPrimitive mesh;
        // Both add functions have the same signature, which lets one loop test both passes. The
        // returned number is the count of draws, 0 or 2 below.
        std::uint32_t (*add)(RenderGraph&, ObjectDrawPassInputs);
    };
    const std::vector<Case> cases{
        {"Decals", ScenePipeline::Decals, MeshPrimitive::Cube, addDecalsPass},
        {"Water", ScenePipeline::Water, MeshPrimitive::Plane, addWaterPass},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GpuMesh& mesh = context->meshes().primitive(c.mesh);
        const FrameBindings frameBindings = bindings();
        RenderGraph graph;
        const RGImage color = graph.createImage("SceneColorHDR", {Format::RGBA16_FLOAT, kSide, kSide});
        const RGImage depth = graph.createImage("SceneDepth", {context->depthFormat(), kSide, kSide});
        DepthPrepassInputs prepass;
        prepass.bindings = frameBindings;
        prepass.sceneDepth = depth;
        // The prepass and the sky are added first so that depth and colour have been written
        // before the pass under test uses them. The prepass gets no draws here, so it leaves no
        // trace in the filtered calls below.
        addDepthPrepass(graph, prepass);
        addSkyPass(graph, {pipeline(ScenePipeline::Sky), frameBindings, color});
        ObjectDrawPassInputs inputs{pipeline(c.pipeline), frameBindings, color, depth, &mesh, {}};
        EXPECT_EQ(c.add(graph, inputs), 0u) << "an empty list adds no pass";
        // The indices are deliberately not ascending, so sorting the list would be noticed.
        inputs.objects = {7, 3};
        EXPECT_EQ(c.add(graph, inputs), 2u);
        EXPECT_EQ(passNames(graph), (std::vector<std::string>{"DepthPrepass", "Sky", c.name}));

        GraphRuntime runtime = beginFrame();
        const auto list = test::RecordingCommandList::make();
        graph.execute(gpu::CommandListHandle(list.get()), runtime);

        // The sky's full-screen draw comes first; what follows is the pass's own.
        std::vector<std::string> drawing;
        // Keeps just the four calls that set state or draw; other recorded calls are dropped, so
        // they cannot disturb the comparison.
        for (const std::string& call : list->calls) {
            if (call == "setGraphicsState" || call == "setPushConstants" || call == "draw" || call == "drawIndexed") {
                drawing.push_back(call);
            }
        }
        // The first three entries are the sky. Then one state set-up serves both objects, each
        // with its own push constants before its draw.
        EXPECT_EQ(drawing,
                  (std::vector<std::string>{"setGraphicsState", "setPushConstants", "draw", "setGraphicsState",
                                            "setPushConstants", "drawIndexed", "setPushConstants", "drawIndexed"}));
        // Entry 0 belongs to the sky and entries 1 and 2 to the objects. The sizes must hold
        // before those entries are read.
        ASSERT_EQ(list->pushWords.size(), 3u);
        ASSERT_EQ(list->drawArguments.size(), 3u);
        // The depth image's index is handed out at run time, so it is read from the first object's
        // words, and the second object must carry the same one.
        const std::uint32_t depthIndex = list->pushWords[1][1];
        EXPECT_EQ(list->pushWords[1],
                  (std::vector<std::uint32_t>{7, depthIndex, kLinearClampSamplerIndex, 0, 0, 0, 0, 0}));
        EXPECT_EQ(list->pushWords[2],
                  (std::vector<std::uint32_t>{3, depthIndex, kLinearClampSamplerIndex, 0, 0, 0, 0, 0}));
        for (std::size_t i = 1; i < 3; ++i) {
            const gpu::DrawArguments& draw = list->drawArguments[i];
            // For an indexed draw this field holds the number of indices, hence the comparison
            // with indexCount.
            EXPECT_EQ(draw.vertexCount, mesh.indexCount);
            EXPECT_EQ(draw.instanceCount, 1u);
            EXPECT_EQ(draw.startIndexLocation, 0u);
            EXPECT_EQ(draw.startVertexLocation, 0u);
            EXPECT_EQ(draw.startInstanceLocation, 0u);
        }
    }
}

} // namespace
} // namespace orvane::render
