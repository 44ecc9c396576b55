#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/rhi/Device.h>

#include "DrawTest.h"

namespace orvane::gpu::test {
namespace {

// Creations the layer must refuse: each returns null and reports one error.
struct Refusal {
    const char* name;
    std::function<bool()> create; // true when an object came back
};

class BindingTest : public DrawTest {
protected:
    void expectRefused(const std::vector<Refusal>& cases)
    {
        for (const Refusal& refusal : cases) {
            SCOPED_TRACE(refusal.name);
            EXPECT_FALSE(refusal.create());
            EXPECT_EQ(messages.takeErrors().size(), 1u);
        }
    }

    TextureHandle makeTexture(const char* name, Format format, bool renderTarget, std::uint32_t size = 4)
    {
        TextureDesc desc;
        desc.width = desc.height = size;
        desc.format = format;
        desc.debugName = name;
        desc.isRenderTarget = renderTarget;
        desc.initialState = ResourceStates::ShaderResource;
        desc.keepInitialState = true;
        return gpu->createTexture(desc);
    }
};

TEST_F(BindingTest, LayoutsThatCannotBeMadeAreRefused)
{
    const auto layout = [&](std::vector<BindingLayoutItem> items, ShaderType visibility = ShaderType::All) {
        BindingLayoutDesc desc;
        desc.visibility = visibility;
        desc.bindings = std::move(items);
        return bool(gpu->createBindingLayout(desc));
    };
    const auto bindless = [&](std::uint32_t capacity, BindingLayoutItem space) {
        BindlessLayoutDesc desc;
        desc.visibility = ShaderType::All;
        desc.maxCapacity = capacity;
        desc.registerSpaces = {space};
        return bool(gpu->createBindlessLayout(desc));
    };
    expectRefused({
        {"no stage sees it", [&] { return layout({BindingLayoutItem::ConstantBuffer(0)}, ShaderType{}); }},
        {"two items on one binding",
         [&] {
             return layout({BindingLayoutItem::Texture_SRV(0), BindingLayoutItem::StructuredBuffer_SRV(0)});
         }},
        {"push constants not in whole words", [&] { return layout({BindingLayoutItem::PushConstants(0, 30)}); }},
        {"two push constant blocks",
         [&] {
             return layout({BindingLayoutItem::PushConstants(0, 16), BindingLayoutItem::PushConstants(1, 16)});
         }},
        {"push constants beyond the device's limit",
         [&] { return layout({BindingLayoutItem::PushConstants(0, 1u << 16)}); }},
        {"an empty sampler array", [&] { return layout({BindingLayoutItem::Sampler(0).setSize(0)}); }},
        {"a bindless table beyond the device's sampled images",
         [&] {
             return bindless(gpu->getNativeDevice().caps().maxBindlessSampledImages + 1,
                             BindingLayoutItem::Texture_SRV(1));
         }},
        {"a bindless table of constant buffers", [&] { return bindless(8, BindingLayoutItem::ConstantBuffer(1)); }},
    });
    // Offsets per kind keep items of different kinds on the same slot apart.
    BindingLayoutDesc desc;
    desc.visibility = ShaderType::All;
    desc.bindingOffsets.sampler = 16;
    desc.bindings = {BindingLayoutItem::Texture_SRV(0), BindingLayoutItem::Sampler(0)};
    EXPECT_TRUE(gpu->createBindingLayout(desc));
}

TEST_F(BindingTest, BindingSetsThatDoNotFitTheirLayoutAreRefused)
{
    BindingLayoutDesc layoutDesc;
    layoutDesc.visibility = ShaderType::All;
    layoutDesc.bindings = {BindingLayoutItem::ConstantBuffer(0), BindingLayoutItem::StructuredBuffer_SRV(1),
                           BindingLayoutItem::Sampler(2).setSize(2)};
    BindingLayoutHandle layout = gpu->createBindingLayout(layoutDesc);
    BindlessLayoutDesc bindlessDesc;
    bindlessDesc.visibility = ShaderType::All;
    bindlessDesc.maxCapacity = 4;
    bindlessDesc.registerSpaces = {BindingLayoutItem::Texture_SRV(1)};
    BindingLayoutHandle bindless = gpu->createBindlessLayout(bindlessDesc);
    ASSERT_TRUE(layout && bindless);

    BufferDesc constantDesc;
    constantDesc.byteSize = 256;
    constantDesc.isConstantBuffer = true;
    constantDesc.debugName = "Constants";
    BufferHandle constants = gpu->createBuffer(constantDesc);
    BufferDesc structuredDesc;
    structuredDesc.byteSize = 256;
    structuredDesc.structStride = 16;
    structuredDesc.debugName = "Records";
    BufferHandle records = gpu->createBuffer(structuredDesc);
    SamplerHandle sampler = gpu->createSampler(SamplerDesc());

    const auto set = [&](std::vector<BindingSetItem> items, IBindingLayout* target) {
        BindingSetDesc desc;
        desc.bindings = std::move(items);
        return bool(gpu->createBindingSet(desc, target));
    };
    expectRefused({
        {"an item the layout does not have",
         [&] { return set({BindingSetItem::ConstantBuffer(3, constants)}, layout); }},
        {"a structured buffer as constant buffer",
         [&] { return set({BindingSetItem::ConstantBuffer(0, records)}, layout); }},
        {"a range past the buffer's end",
         [&] {
             return set({BindingSetItem::StructuredBuffer_SRV(1, records, {128, 256})}, layout);
         }},
        {"a sampler outside its array",
         [&] { return set({BindingSetItem::Sampler(2, sampler).setArrayElement(2)}, layout); }},
        {"an item without resource", [&] { return set({BindingSetItem::ConstantBuffer(0, nullptr)}, layout); }},
        {"a bindless layout", [&] { return set({}, bindless); }},
        {"no layout", [&] { return set({}, nullptr); }},
    });
}

TEST_F(BindingTest, FramebuffersAndPipelinesThatCannotBeMadeAreRefused)
{
    TextureHandle color = makeTexture("Color", Format::RGBA8_UNORM, true);
    TextureHandle small = makeTexture("Small", Format::RGBA8_UNORM, true, 2);
    TextureHandle sampled = makeTexture("Sampled", Format::RGBA8_UNORM, false);
    TextureHandle depth = makeTexture("Depth", Format::D32, true);
    BindingLayoutHandle push = pushConstantLayout();
    BindingLayoutDesc spaceOneDesc;
    spaceOneDesc.visibility = ShaderType::All;
    spaceOneDesc.registerSpace = 1;
    spaceOneDesc.registerSpaceIsDescriptorSet = true;
    BindingLayoutHandle spaceOne = gpu->createBindingLayout(spaceOneDesc);
    ASSERT_TRUE(spaceOne);
    IShader* vs = shaders->get("fullscreen.vert", "VSMain");
    IShader* ps = shaders->get("color.frag", "PSMain");
    const FramebufferInfo info = FramebufferInfo().addColorFormat(Format::RGBA8_UNORM);

    const auto framebuffer = [&](FramebufferDesc desc) { return bool(gpu->createFramebuffer(desc)); };
    const auto pipeline = [&](IShader* vertex, IShader* pixel, std::vector<BindingLayoutHandle> layouts) {
        GraphicsPipelineDesc desc;
        desc.VS = vertex;
        desc.PS = pixel;
        desc.bindingLayouts = std::move(layouts);
        return bool(gpu->createGraphicsPipeline(desc, info));
    };
    expectRefused({
        {"no attachment", [&] { return framebuffer(FramebufferDesc()); }},
        {"a texture that is no render target",
         [&] { return framebuffer(FramebufferDesc().addColorAttachment(sampled)); }},
        {"a depth texture as colour", [&] { return framebuffer(FramebufferDesc().addColorAttachment(depth)); }},
        {"a colour texture as depth",
         [&] { return framebuffer(FramebufferDesc().addColorAttachment(color).setDepthAttachment(color)); }},
        {"attachments of two sizes",
         [&] { return framebuffer(FramebufferDesc().addColorAttachment(color).addColorAttachment(small)); }},
        {"no vertex shader", [&] { return pipeline(nullptr, ps, {push}); }},
        {"a pixel shader of the vertex stage", [&] { return pipeline(vs, vs, {push}); }},
        {"register space 1 listed as set 0", [&] { return pipeline(vs, ps, {spaceOne}); }},
    });
    EXPECT_TRUE(pipeline(vs, ps, {push, spaceOne}));
}

TEST_F(BindingTest, DescriptorTableEntriesLiveWithinTheCapacityAndHoldTheirTextures)
{
    BindlessLayoutDesc desc;
    desc.visibility = ShaderType::All;
    desc.maxCapacity = 8;
    desc.registerSpaces = {BindingLayoutItem::Texture_SRV(1)};
    BindingLayoutHandle layout = gpu->createBindlessLayout(desc);
    DescriptorTableHandle table = gpu->createDescriptorTable(layout);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->getCapacity(), 0u);
    EXPECT_EQ(table->getDesc(), nullptr);
    TextureHandle first = makeTexture("First", Format::RGBA8_UNORM, false);

    EXPECT_FALSE(gpu->writeDescriptorTable(table, BindingSetItem::Texture_SRV(0, first)));
    EXPECT_EQ(messages.takeErrors().size(), 1u);
    gpu->resizeDescriptorTable(table, 4, false);
    EXPECT_TRUE(gpu->writeDescriptorTable(table, BindingSetItem::Texture_SRV(3, first)));
    EXPECT_FALSE(gpu->writeDescriptorTable(table, BindingSetItem::Texture_SRV(4, first)));
    gpu->resizeDescriptorTable(table, 9, true);
    EXPECT_EQ(messages.takeErrors().size(), 2u) << "entry 4 and a capacity beyond the layout's 8";
    EXPECT_EQ(table->getCapacity(), 4u);

    // The table holds what its entries show: dropping the handle leaves the texture
    // alive until the entry is written again, and a kept resize keeps it.
    gpu->resizeDescriptorTable(table, 8, true);
    EXPECT_EQ(table->getCapacity(), 8u);
    const std::size_t withFirst = gpu->liveObjectCount();
    first.reset();
    EXPECT_EQ(gpu->liveObjectCount(), withFirst);
    TextureHandle second = makeTexture("Second", Format::RGBA8_UNORM, false);
    EXPECT_TRUE(gpu->writeDescriptorTable(table, BindingSetItem::Texture_SRV(3, second)));
    gpu->executeCommandLists(nullptr, 0);
    gpu->waitForIdle();
    gpu->runGarbageCollection();
    EXPECT_EQ(gpu->liveObjectCount(), withFirst) << "the first texture went, the second came";
}

} // namespace
} // namespace orvane::gpu::test
