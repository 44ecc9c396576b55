/*
 * Runs a command list through the validation layer wrapped round the fixture's device, once with
 * calls that must get through and then with calls it must refuse. The fixture makes one matching
 * group of framebuffer, binding layout, binding set and pipeline, and state() joins them into a
 * graphics state that the refusal cases spoil in one respect each. Refusals are seen as error
 * texts taken from the fixture's messages, and for binding sets also as an empty handle. The
 * objects depend on each other, so they are created in a fixed order and released in the reverse
 * one.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/gpu/Validation.h>

#include "DrawTest.h"

namespace orvane::gpu::test {
namespace {

// Draws through the checking layer into a 4x4 RGBA16F target with the push-colour
// pipeline; the inner device is the fixture's.
class ValidationLayerTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        // The fatal assertion leaves SetUp here when there is no device, so the layer is not built
        // around a null one.
        ASSERT_TRUE(gpu);
        checked = createValidationLayer(gpu);
        target = makeTarget(4, 4, Format::RGBA16_FLOAT);
        framebuffer = checked->createFramebuffer(FramebufferDesc().addColorAttachment(target));
        layout = pushConstantLayout();
        set = checked->createBindingSet(BindingSetDesc(), layout);
        // The pipeline takes its formats from this framebuffer and the same layout object that the
        // set was made from, which is what lets state() pass the layer's checks.
        pipeline = makePipeline("fullscreen.vert", "color.frag", {layout}, framebuffer->getFramebufferInfo());
        ASSERT_TRUE(framebuffer && set && pipeline);
    }
    void TearDown() override
    {
        // Released in the reverse order of creation, with the layer after everything made through
        // it and before the base class takes down its own part.
        pipeline.reset();
        set.reset();
        layout.reset();
        framebuffer.reset();
        target.reset();
        checked.reset();
        DrawTest::TearDown();
    }

    GraphicsState state() const
    {
        // Built afresh on each call, so a case can change its copy without touching the others. It
        // has no index buffer, which the drawIndexed case relies on.
        return GraphicsState().setPipeline(pipeline).setFramebuffer(framebuffer).addBindingSet(set);
    }

    DeviceRef checked;
    TextureHandle target;
    FramebufferHandle framebuffer;
    BindingLayoutHandle layout;
    BindingSetHandle set;
    GraphicsPipelineHandle pipeline;
};

TEST_F(ValidationLayerTest, ADrawThroughTheLayerReachesTheTarget)
{
    CommandListHandle list = checked->createCommandList();
    list->open();
    list->setGraphicsState(state());
    const PushBlock push = PushBlock::color(0.5f, 0.25f, 1.0f, 1.0f);
    list->setPushConstants(&push, sizeof(push));
    list->draw(DrawArguments().setVertexCount(3));
    list->close();
    checked->executeCommandList(list);
    // The draw has to be finished before collection runs and before the target is read back below.
    checked->waitForIdle();
    checked->runGarbageCollection();
    // The list must name the layer as its device, not the inner device that the layer forwards to.
    EXPECT_EQ(list->getDevice(), checked.get());

    const std::vector<float> pixels = readHalfTexture(target);
    // Only the first pixel's four channels are compared. 0.5, 0.25 and 1 have exact half-float
    // forms, so no tolerance is needed.
    EXPECT_EQ((std::vector<float>(pixels.begin(), pixels.begin() + 4)), (std::vector<float>{0.5f, 0.25f, 1.0f, 1.0f}));
}

TEST_F(ValidationLayerTest, CallsThatDoNotFitAreRefusedBeforeTheyReachTheDevice)
{
    TextureHandle other = makeTarget(4, 4, Format::RGBA8_UNORM, "Other");
    FramebufferHandle otherFramebuffer = checked->createFramebuffer(FramebufferDesc().addColorAttachment(other));
    // The refusal expected for this set needs the second pushConstantLayout() call to give another
    // layout object than the fixture's, even if the contents are equal.
    BindingSetHandle foreignSet = checked->createBindingSet(BindingSetDesc(), pushConstantLayout());
    const PushBlock push;
    // 16 values of 4 bytes make the 64 bytes named in the expected message, twice the pipeline's
    // 32.
    const std::array<std::uint32_t, 16> oversized{};

    struct Case {
        const char* name;
        std::function<void(ICommandList&)> record;
        const char* message; // the start of the one error, after "validation: "
    };
    const std::vector<Case> cases{
        {"draw without a pipeline", [](ICommandList& list) { list.draw(DrawArguments().setVertexCount(3)); },
         "draw: no graphics state with a pipeline is set"},
        {"push constants larger than the pipeline's block",
         [&](ICommandList& list) {
             // The size is checked against the bound pipeline, so a valid state has to be set
             // first.
             list.setGraphicsState(state());
             list.setPushConstants(oversized.data(), sizeof(oversized));
         },
         "setPushConstants: 64 bytes do not fit the bound pipeline's push constants of 32 bytes"},
        {"recording on a closed list",
         [&](ICommandList& list) {
             list.close();
             list.clearTextureFloat(target, AllSubresources, Color(0.0f));
         },
         "clearTextureFloat: the command list is not open"},
        {"a framebuffer of other formats",
         [&](ICommandList& list) { list.setGraphicsState(state().setFramebuffer(otherFramebuffer)); },
         "setGraphicsState: the framebuffer's formats differ"},
        {"a binding set of another layout",
         [&](ICommandList& list) {
             GraphicsState wrong = state();
             // Assigning replaces the set that state() put in, so the foreign one sits at index 0,
             // the index the message names.
             wrong.bindings = {foreignSet};
             list.setGraphicsState(wrong);
         },
         "setGraphicsState: binding set 0 was not made for the pipeline's binding layout 0"},
        {"an indexed draw without index buffer",
         [&](ICommandList& list) {
             list.setGraphicsState(state());
             // With valid push constants in place, the missing index buffer is the only thing left
             // to complain about.
             list.setPushConstants(&push, sizeof(push));
             list.drawIndexed(DrawArguments().setVertexCount(3));
         },
         "drawIndexed: the graphics state has no index buffer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case records into a new list that is never executed, so a refused call cannot
        // affect the next case.
        CommandListHandle list = checked->createCommandList();
        list->open();
        c.record(*list);
        const std::vector<std::string> errors = messages.takeErrors();
        ASSERT_EQ(errors.size(), 1u);
        // rfind with position 0 can only match at the very start, which makes this a prefix test;
        // the message may go on with details.
        EXPECT_EQ(errors[0].rfind(std::string("validation: ") + c.message, 0), 0u) << errors[0];
    }
}

TEST_F(ValidationLayerTest, BindingSetsMustFillEveryElementOfTheirLayout)
{
    BindingLayoutDesc desc;
    desc.visibility = ShaderType::All;
    // One item with two array elements at slot 0: a set must supply both element 0 and element 1.
    desc.bindings = {BindingLayoutItem::Sampler(0).setSize(2)};
    BindingLayoutHandle samplers = checked->createBindingLayout(desc);
    SamplerHandle sampler = checked->createSampler(SamplerDesc());

    // Only element 0 is given, so creation returns an empty handle and reports element 1.
    EXPECT_FALSE(checked->createBindingSet(BindingSetDesc().addItem(BindingSetItem::Sampler(0, sampler)), samplers));
    const std::vector<std::string> errors = messages.takeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "validation: createBindingSet: element 1 of the layout's item at slot 0 is not filled");
    EXPECT_TRUE(checked->createBindingSet(BindingSetDesc()
                                              .addItem(BindingSetItem::Sampler(0, sampler))
                                              .addItem(BindingSetItem::Sampler(0, sampler).setArrayElement(1)),
                                          samplers));
}

} // namespace
} // namespace orvane::gpu::test
