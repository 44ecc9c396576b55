/*
 * Checks how required resource states turn into barriers, first on the tracker alone and then on a
 * device. The tracker tests need no GPU: they feed requirements to a tracker, render its pending
 * barriers as sorted text and compare that with a table. They cover merging, the return to initial
 * states, resources whose state is unknown and the first use of native images. The device tests
 * write one resource twice in a single list and read it back, so that a missing barrier between
 * the writes can show up in validation and a lost write in the contents.
 */
#include "StateTracker.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/frame/PipelineDesc.h>

#include "DrawTest.h"

namespace orvane::gpu {
namespace {

using S = ResourceStates;

std::string name(ResourceStates state)
{
    switch (state) {
    case S::Unknown:
        return "Unknown";
    case S::Common:
        return "Common";
    case S::VertexBuffer:
        return "VertexBuffer";
    case S::ShaderResource:
        return "ShaderResource";
    case S::UnorderedAccess:
        return "UnorderedAccess";
    case S::RenderTarget:
        return "RenderTarget";
    case S::DepthWrite:
        return "DepthWrite";
    case S::CopyDest:
        return "CopyDest";
    case S::CopySource:
        return "CopySource";
    case S::Present:
        return "Present";
    // A combination of states matches no case and is printed as its number.
    default:
        return std::to_string(std::uint32_t(state));
    }
}

// "all Before>After" for a whole-texture barrier, "m<mip>s<slice> Before>After"
// for one subresource, "buffer Before>After" for a buffer; sorted.
std::vector<std::string> barriers(const StateTracker& tracker)
{
    std::vector<std::string> out;
    for (const TextureBarrier& b : tracker.textureBarriers()) {
        const std::string where =
            b.entireTexture ? "all" : "m" + std::to_string(b.mipLevel) + "s" + std::to_string(b.arraySlice);
        out.push_back(where + " " + name(b.before) + ">" + name(b.after));
    }
    for (const BufferBarrier& b : tracker.bufferBarriers()) {
        out.push_back("buffer " + name(b.before) + ">" + name(b.after));
    }
    // Sorting makes the comparison independent of the order in which the tracker emits barriers.
    // Expected lists must therefore be written in sorted order too: "all" before "buffer" before
    // "m0s0".
    std::sort(out.begin(), out.end());
    return out;
}

TextureDesc threeMips(ResourceStates initial)
{
    TextureDesc desc;
    // Three mips are the full chain of a 4 x 4 texture: 4, 2 and 1 texels wide.
    desc.width = desc.height = 4;
    desc.mipLevels = 3;
    desc.format = Format::RGBA8_UNORM;
    desc.initialState = initial;
    // With a kept initial state the tracker knows what to transition from without being told.
    desc.keepInitialState = true;
    return desc;
}

TEST(StateTracker, TextureRequirementsBecomeMergedBarriers)
{
    // The arguments are first mip, mip count, first slice, slice count, so these are the first and
    // second mips of slice 0.
    const TextureSubresourceSet mip0(0, 1, 0, 1);
    const TextureSubresourceSet mip1(1, 1, 0, 1);
    struct Step {
        TextureSubresourceSet set;
        ResourceStates state;
    };
    // One row: the state the texture starts in, the requirements in order, the barriers pending
    // after the last of them, and the state then tracked for mip 1.
    struct Case {
        const char* name;
        ResourceStates initial;
        std::vector<Step> steps;
        std::vector<std::string> expected;
        // Mip 1 is the one checked because the cases touch it in different ways: alone, as part of
        // the whole texture, or as a bystander. In the split case only mip 0 moves on to
        // CopySource, and mip 1 must still be in CopyDest.
        ResourceStates mip1After;
    };
    // Requirements without a commit in between merge into one barrier from the first before to the
    // last after: RenderTarget>CopyDest and CopyDest>CopySource become RenderTarget>CopySource. A
    // mip that then differs splits a whole-texture barrier into one per mip, and these stay
    // separate even when a later requirement makes them equal. A barrier that ends where it began
    // is dropped for a read state such as ShaderResource, but kept for a write state, because two
    // writes still need ordering: CopyDest>CopySource>CopyDest leaves CopyDest>CopyDest.
    const std::vector<Case> cases{
        {"whole texture",
         S::ShaderResource,
         {{AllSubresources, S::CopyDest}},
         {"all ShaderResource>CopyDest"},
         S::CopyDest},
        {"same state needs nothing", S::ShaderResource, {{AllSubresources, S::ShaderResource}}, {}, S::ShaderResource},
        {"one mip", S::ShaderResource, {{mip1, S::CopyDest}}, {"m1s0 ShaderResource>CopyDest"}, S::CopyDest},
        {"there and back before a commit",
         S::ShaderResource,
         {{mip1, S::CopyDest}, {mip1, S::ShaderResource}},
         {},
         S::ShaderResource},
        {"a later barrier keeps the earlier before",
         S::RenderTarget,
         {{AllSubresources, S::CopyDest}, {AllSubresources, S::CopySource}},
         {"all RenderTarget>CopySource"},
         S::CopySource},
        {"a whole-texture barrier split by a mip barrier",
         S::ShaderResource,
         {{AllSubresources, S::CopyDest}, {mip0, S::CopySource}},
         {"m0s0 ShaderResource>CopySource", "m1s0 ShaderResource>CopyDest", "m2s0 ShaderResource>CopyDest"},
         S::CopyDest},
        {"mips rejoined by a whole-texture requirement",
         S::ShaderResource,
         {{mip1, S::CopyDest}, {AllSubresources, S::CopySource}},
         {"m0s0 ShaderResource>CopySource", "m1s0 ShaderResource>CopySource", "m2s0 ShaderResource>CopySource"},
         S::CopySource},
        {"unordered access after unordered access",
         S::UnorderedAccess,
         {{AllSubresources, S::UnorderedAccess}},
         {"all UnorderedAccess>UnorderedAccess"},
         S::UnorderedAccess},
        {"a copy after a copy", S::CopyDest, {{AllSubresources, S::CopyDest}}, {"all CopyDest>CopyDest"}, S::CopyDest},
        {"a render target written again",
         S::RenderTarget,
         {{mip1, S::RenderTarget}},
         {"m1s0 RenderTarget>RenderTarget"},
         S::RenderTarget},
        {"a depth target written again",
         S::DepthWrite,
         {{AllSubresources, S::DepthWrite}},
         {"all DepthWrite>DepthWrite"},
         S::DepthWrite},
        {"a write left and resumed before a commit",
         S::CopyDest,
         {{mip1, S::CopySource}, {mip1, S::CopyDest}},
         {"m1s0 CopyDest>CopyDest"},
         S::CopyDest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextureDesc desc = threeMips(c.initial);
        // Texture state and tracker are new for each case, so no case starts from what an earlier
        // one left.
        TextureStateExtension texture(desc, 0, false);
        // The tracker calls this function when it has something to report. These textures keep
        // their initial state, so any report is a failure.
        StateTracker tracker([](const std::string& text) { ADD_FAILURE() << text; });
        // Barriers are not cleared between the steps, so all steps fall into the same commit and
        // can merge.
        for (const Step& step : c.steps) {
            tracker.requireTexture(texture, step.set, step.state);
        }
        EXPECT_EQ(barriers(tracker), c.expected);
        EXPECT_EQ(tracker.textureState(texture, 0, 1), c.mip1After);
    }
}

TEST(StateTracker, CloseReturnsKeptResourcesToTheirInitialStates)
{
    const TextureDesc desc = threeMips(S::ShaderResource);
    TextureStateExtension texture(desc, 0, false);
    const std::string bufferName = "Vertices";
    // The buffer starts in VertexBuffer and, like the texture, keeps its initial state.
    BufferStateExtension buffer{S::VertexBuffer, true, &bufferName, 0};
    StateTracker tracker([](const std::string& text) { ADD_FAILURE() << text; });
    tracker.requireTexture(texture, TextureSubresourceSet(1, 1, 0, 1), S::CopyDest);
    tracker.requireBuffer(buffer, S::CopyDest);
    // The repeated requirement adds no second barrier: the pending VertexBuffer>CopyDest already
    // precedes both writes, as nothing was committed between them.
    tracker.requireBuffer(buffer, S::CopyDest);
    EXPECT_EQ(barriers(tracker),
              (std::vector<std::string>{"buffer VertexBuffer>CopyDest", "m1s0 ShaderResource>CopyDest"}));
    tracker.clearBarriers(); // as a commit does

    // Only what left its initial state is moved back. Mips 0 and 2 never did, so the texture gets
    // a barrier for mip 1 alone.
    tracker.restoreInitialStates();
    EXPECT_EQ(barriers(tracker),
              (std::vector<std::string>{"buffer CopyDest>VertexBuffer", "m1s0 CopyDest>ShaderResource"}));
    // The tracked state follows the restoring barrier at once, before any commit.
    EXPECT_EQ(tracker.textureState(texture, 0, 1), S::ShaderResource);
}

TEST(StateTracker, ResourcesWithoutKeptStatesAreReportedUnlessDeclared)
{
    TextureDesc desc = threeMips(S::ShaderResource);
    // Without a kept state, initialState says nothing about the state at the start of a list, so
    // the tracker cannot use ShaderResource as the before.
    desc.keepInitialState = false;
    desc.debugName = "Loose";
    TextureStateExtension texture(desc, 0, false);
    std::vector<std::string> reports;
    StateTracker tracker([&](const std::string& text) { reports.push_back(text); });
    // The requirement is still met: the tracker reports the texture by name, then transitions it
    // from Unknown.
    tracker.requireTexture(texture, AllSubresources, S::CopyDest);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("'Loose'"), std::string::npos);
    EXPECT_EQ(barriers(tracker), std::vector<std::string>{"all Unknown>CopyDest"});

    StateTracker declared([&](const std::string& text) { reports.push_back(text); });
    // Declaring the state replaces the missing knowledge, so the barrier starts from RenderTarget
    // and nothing is reported.
    declared.beginTrackingTexture(texture, AllSubresources, S::RenderTarget);
    declared.requireTexture(texture, AllSubresources, S::CopySource);
    EXPECT_EQ(barriers(declared), std::vector<std::string>{"all RenderTarget>CopySource"});
    declared.restoreInitialStates();
    // Both trackers append to the same list, so a count still at one shows that neither the
    // declared requirement nor the restoring added a report.
    EXPECT_EQ(reports.size(), 1u);
}

TEST(StateTracker, NativeImagesStartUndefinedOnlyInTheFirstListThatIsKept)
{
    TextureDesc desc;
    desc.format = Format::BGRA8_UNORM;
    desc.initialState = S::Present;
    desc.keepInitialState = true;
    // The last argument marks an image that was not created by the layer. Such an image has no
    // defined layout until its first use, although its initial state says Present.
    TextureStateExtension swapchainImage(desc, 0, true);
    // The three trackers stand for three command lists. They are linked only by swapchainImage,
    // through which the claim on the first use passes from one to the next.
    const auto firstBarrier = [&](StateTracker& tracker) {
        tracker.requireTexture(swapchainImage, AllSubresources, S::RenderTarget);
        return barriers(tracker);
    };
    const auto report = [](const std::string& text) { ADD_FAILURE() << text; };

    StateTracker dropped(report);
    EXPECT_EQ(firstBarrier(dropped), std::vector<std::string>{"all Unknown>RenderTarget"});
    // Giving the claim back lets the next tracker start from Unknown again. Otherwise that one
    // would transition from Present, a layout the image never reached because this list did not
    // run.
    dropped.releaseFirstUseClaims(); // that recording was thrown away

    StateTracker first(report);
    EXPECT_EQ(firstBarrier(first), std::vector<std::string>{"all Unknown>RenderTarget"});
    // A plain reset leaves the claim taken, so the next list finds the image in Present, where
    // this list is taken to have returned it.
    first.reset(); // submitted
    StateTracker second(report);
    EXPECT_EQ(firstBarrier(second), std::vector<std::string>{"all Present>RenderTarget"});
}

using StateTrackerOnTheGpu = test::DrawTest;

// Two writes to one resource in one list, in the same state: without an execution
// and memory dependency between them their order is undefined on a GPU. lavapipe
// runs them in order regardless, so synchronisation validation is the check for
// copies and clears; it does not look at attachments written by two rendering
// instances, whose barriers the tracker's table above shows. The read-backs show
// the later write won.
TEST_F(StateTrackerOnTheGpu, AWriteAfterAWriteInTheSameStateGetsABarrier)
{
    // 64 bytes fill a 4 x 4 texture of four-byte texels exactly, so the same data serves the
    // buffer and the texture cases. The different seeds make it visible which write came last.
    const std::vector<std::byte> first = test::pattern(64, 1);
    const std::vector<std::byte> second = test::pattern(64, 2);
    // Exact comparison is fine here: 0.25, 0.5 and 0.75 are represented exactly both as half and
    // as full floats.
    const auto allEqual = [](const std::vector<float>& values, float expected) {
        return std::all_of(values.begin(), values.end(), [&](float v) { return v == expected; });
    };
    const auto floats = [](const std::vector<std::byte>& bytes) {
        std::vector<float> values(bytes.size() / sizeof(float));
        std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
        return values;
    };
    // Three rendering instances: into `there`, `elsewhere`, then `there` again, each a
    // full-screen triangle that adds 0.25 to the colour and writes 0.25, 0.5, 0.75 as depth.
    const auto drawThereElsewhereAndBack = [&](ICommandList& list, IFramebuffer* there, IFramebuffer* elsewhere) {
        BindingLayoutHandle layout = pushConstantLayout();
        BindingSetHandle set = gpu->createBindingSet(BindingSetDesc(), layout);
        GraphicsPipelineDesc desc;
        desc.VS = shaders->get("fullscreen.vert", "VSMain");
        // A depth-only framebuffer has no colour output, so the pixel shader is left out.
        if (!there->getDesc().colorAttachments.empty()) {
            desc.PS = shaders->get("color.frag", "PSMain");
        }
        desc.bindingLayouts = {layout};
        // The triangle must cover the target whatever its winding.
        desc.renderState.rasterState.cullMode = RasterCullMode::Off;
        // Blending reads what the earlier instance wrote. From a cleared 0 the target reaches 0.25
        // and then 0.5, so a lost first draw would leave 0.25.
        desc.renderState.blendState.targets[0] = render::blendTarget(render::kBlendAdditive);
        // The depth must be written whatever is already there: the last draw brings 0.75 over
        // 0.25, which a less-than test would reject.
        desc.renderState.depthStencilState.depthFunc = ComparisonFunc::AlwaysPass;
        // The pipeline is built from the first framebuffer but also draws into the other, so both
        // need the same attachment formats.
        GraphicsPipelineHandle pipeline = makePipeline(desc, there->getFramebufferInfo());
        float depth = 0.25f;
        // The draw elsewhere in the middle ends the first rendering instance. It makes the return
        // to the first target a new instance rather than a continuation of the old one.
        for (IFramebuffer* into : {there, elsewhere, there}) {
            list.setGraphicsState(GraphicsState().setPipeline(pipeline).setFramebuffer(into).addBindingSet(set));
            const test::PushBlock push = test::PushBlock::color(0.25f, 0.25f, 0.25f, 0.25f, depth);
            list.setPushConstants(&push, sizeof(push));
            list.draw(DrawArguments().setVertexCount(3));
            // The draws use depths 0.25, 0.5 and 0.75. The first target gets the first and the
            // last, so it ends at 0.75.
            depth += 0.25f;
        }
    };

    // The functions capture the test's locals by reference and are called before it returns. Each
    // owns its resources, which are released when it ends, before TearDown counts live objects.
    const struct {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"writeBuffer twice to the same bytes",
         [&] {
             BufferHandle buffer = makeBuffer(64, "Twice");
             CommandListHandle list = openList();
             list->writeBuffer(buffer, first.data(), first.size());
             list->writeBuffer(buffer, second.data(), second.size());
             run(list);
             EXPECT_EQ(readBuffer(buffer, 64), second);
         }},
        {"copyBuffer then writeBuffer",
         [&] {
             BufferHandle source = makeBuffer(64, "Source");
             BufferHandle dest = makeBuffer(64, "Dest");
             CommandListHandle list = openList();
             list->writeBuffer(source, first.data(), first.size());
             // The source has just been written and goes from CopyDest to CopySource, while the
             // destination is written here and again below, in CopyDest both times.
             list->copyBuffer(dest, 0, source, 0, 64);
             list->writeBuffer(dest, second.data(), second.size());
             run(list);
             EXPECT_EQ(readBuffer(dest, 64), second);
         }},
        {"writeTexture twice to one level",
         [&] {
             TextureHandle texture = makeTarget(4, 4, Format::RGBA8_UNORM);
             CommandListHandle list = openList();
             // 16 is the row pitch, four texels of four bytes, so the level takes all 64 bytes.
             list->writeTexture(texture, 0, 0, first.data(), 16);
             list->writeTexture(texture, 0, 0, second.data(), 16);
             run(list);
             EXPECT_EQ(readTexture(texture), second);
         }},
        {"clearTextureFloat twice",
         [&] {
             TextureHandle target = makeTarget(4, 4, Format::RGBA16_FLOAT);
             CommandListHandle list = openList();
             list->clearTextureFloat(target, AllSubresources, Color(0.25f));
             list->clearTextureFloat(target, AllSubresources, Color(0.5f));
             run(list);
             EXPECT_TRUE(allEqual(readHalfTexture(target), 0.5f));
         }},
        {"clearDepthStencilTexture twice",
         [&] {
             TextureHandle depth = makeTarget(4, 4, Format::D32);
             CommandListHandle list = openList();
             // The flags select depth only, since D32 has no stencil.
             list->clearDepthStencilTexture(depth, AllSubresources, true, 0.25f, false, 0);
             list->clearDepthStencilTexture(depth, AllSubresources, true, 0.75f, false, 0);
             run(list);
             EXPECT_TRUE(allEqual(floats(readTexture(depth)), 0.75f));
         }},
        {"a render target drawn in two rendering instances",
         [&] {
             TextureHandle target = makeTarget(4, 4, Format::RGBA16_FLOAT);
             TextureHandle other = makeTarget(4, 4, Format::RGBA16_FLOAT, "Other");
             FramebufferHandle there = gpu->createFramebuffer(FramebufferDesc().addColorAttachment(target));
             FramebufferHandle elsewhere = gpu->createFramebuffer(FramebufferDesc().addColorAttachment(other));
             CommandListHandle list = openList();
             // The draws add to the target, so it needs a known start. The other target is never
             // read and is not cleared.
             list->clearTextureFloat(target, AllSubresources, Color(0.0f));
             drawThereElsewhereAndBack(*list, there, elsewhere);
             run(list);
             EXPECT_TRUE(allEqual(readHalfTexture(target), 0.5f));
         }},
        {"a depth target drawn in two rendering instances",
         [&] {
             TextureHandle depth = makeTarget(4, 4, Format::D32, "Depth");
             TextureHandle other = makeTarget(4, 4, Format::D32, "OtherDepth");
             FramebufferHandle there = gpu->createFramebuffer(FramebufferDesc().setDepthAttachment(depth));
             FramebufferHandle elsewhere = gpu->createFramebuffer(FramebufferDesc().setDepthAttachment(other));
             CommandListHandle list = openList();
             // The start value differs from each of the drawn depths, so 0.75 at the end can only
             // come from the last draw.
             list->clearDepthStencilTexture(depth, AllSubresources, true, 1.0f, false, 0);
             drawThereElsewhereAndBack(*list, there, elsewhere);
             run(list);
             EXPECT_TRUE(allEqual(floats(readTexture(depth)), 0.75f));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
    }
}

} // namespace
} // namespace orvane::gpu
