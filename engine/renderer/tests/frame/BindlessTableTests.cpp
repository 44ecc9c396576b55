/*
 * Tests the bindless texture table at two depths: first the index allocator alone, then the whole
 * table by drawing through it and reading the pixels back. In the drawing tests a texture is
 * registered, `flush` brings the table up to date for a frame slot, a draw looks up four indices,
 * and `endFrame` closes the frame. Indices fall into four consecutive ranges of
 * `kBindlessClassLayers`, for colour, data, HDR and direct textures. The first three are copied
 * into layers of a common size, which is why growth, mip selection and overlapping frames each
 * need a check.
 */
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/frame/BindlessTable.h>
#include <orvane/rhi/GpuCapabilities.h>
#include <orvane/rhi/VulkanError.h>

#include "../gpu/DrawTest.h"
#include "BindlessSlots.h"

namespace orvane::render {
namespace {

using gpu::Color;
using gpu::Format;

TEST(BindlessSlotsTest, IndicesAreHandedOutInOrderThenLastReleasedFirstUpToTheCapacity)
{
    constexpr std::uint32_t capacity = 64;
    BindlessSlots slots(capacity);
    EXPECT_EQ(slots.acquire(), 0u);
    EXPECT_EQ(slots.acquire(), 1u);
    EXPECT_EQ(slots.acquire(), 2u);
    // Takes 3 to 9; the loop ends once 9 itself has been handed out.
    while (slots.acquire() < 9) {
    }
    EXPECT_TRUE(slots.release(5));
    EXPECT_TRUE(slots.release(9));
    EXPECT_EQ(slots.acquire(), 9u);
    EXPECT_EQ(slots.acquire(), 5u);

    // Invalid, unknown and already released indices change nothing.
    EXPECT_FALSE(slots.release(kInvalidBindlessIndex));
    // This index is within the capacity but has not been handed out yet, so there is nothing to
    // release.
    EXPECT_FALSE(slots.release(capacity - 1));
    EXPECT_TRUE(slots.release(3));
    EXPECT_FALSE(slots.release(3));
    // Index 3 must come back only once. Had the second release counted, the loop below would get
    // another 3 instead of 10.
    EXPECT_EQ(slots.acquire(), 3u);

    for (std::uint32_t i = 10; i < capacity; ++i) {
        ASSERT_EQ(slots.acquire(), i);
    }
    try {
        slots.acquire();
        FAIL() << "a full table handed out an index";
    } catch (const rhi::VulkanError& e) {
        EXPECT_STREQ(e.what(), "bindless texture table is full");
        EXPECT_EQ(e.result, VK_ERROR_OUT_OF_POOL_MEMORY);
    }
    // The failed `acquire` must leave the allocator usable: a single release makes room for
    // exactly that index again.
    EXPECT_TRUE(slots.release(capacity - 1));
    EXPECT_EQ(slots.acquire(), capacity - 1);
}

// Sampling through the table on lavapipe, which runs the fallback mode: a 4x1 float
// target whose column x shows the entry in push constant word x, at the mip level
// of word 4.
class BindlessTableTest : public gpu::test::DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        ASSERT_TRUE(gpu);
        gpu::BindingLayoutDesc desc;
        desc.visibility = gpu::ShaderType::AllGraphics;
        // The 32 bytes of push constants match the eight words that `drawFrame` sends.
        desc.bindings = {gpu::BindingLayoutItem::Sampler(5).setSize(4), gpu::BindingLayoutItem::PushConstants(0, 32)};
        samplerLayout = gpu->createBindingLayout(desc);
        nearest = gpu->createSampler(gpu::SamplerDesc().setAllFilters(false));
        gpu::BindingSetDesc setDesc;
        // The four array elements share one sampler, so the layout's array is completely filled.
        for (std::uint32_t i = 0; i < 4; ++i) {
            setDesc.addItem(gpu::BindingSetItem::Sampler(5, nearest).setArrayElement(i));
        }
        samplers = gpu->createBindingSet(setDesc, samplerLayout);
        target = makeTarget(4, 1, Format::RGBA16_FLOAT);
        ASSERT_TRUE(samplers && target);
    }
    void TearDown() override
    {
        // Everything made from the device is let go before the base class tears down. The table in
        // particular was given a plain pointer to the device, so it must not outlive it.
        pipeline.reset();
        target.reset();
        samplers.reset();
        nearest.reset();
        samplerLayout.reset();
        table.reset();
        DrawTest::TearDown();
    }

    // Each test calls this before registering or drawing, because the options differ from test to
    // test. The table comes first since the pipeline needs its layout. The order of the two
    // layouts is also the order in which `drawFrame` adds the binding sets. A failed assertion
    // here only leaves this function, not the calling test.
    void makeTable(BindlessFallbackOptions options)
    {
        table = std::make_unique<BindlessTable>(gpu.get(), 2, options);
        pipeline = makePipeline("fullscreen.vert", "bindless.frag", {samplerLayout, table->layout()},
                                gpu::FramebufferInfo().addColorFormat(Format::RGBA16_FLOAT));
        ASSERT_EQ(table->mode(), rhi::BindlessMode::Fallback);
    }

    // A texture cleared to one colour per mip level (the last colour for the rest).
    gpu::TextureHandle texture(Format format, std::uint32_t width, std::uint32_t height,
                               const std::vector<Color>& levels, bool renderTarget = false)
    {
        gpu::TextureDesc desc;
        desc.width = width;
        desc.height = height;
        desc.mipLevels = static_cast<std::uint32_t>(levels.size());
        desc.format = format;
        desc.debugName = "Source";
        desc.isRenderTarget = renderTarget;
        desc.initialState = gpu::ResourceStates::ShaderResource;
        desc.keepInitialState = true;
        gpu::TextureHandle made = gpu->createTexture(desc);
        gpu::CommandListHandle list = openList();
        // Each mip level is cleared on its own, so a sampled colour tells which source level it
        // came from.
        for (std::uint32_t level = 0; level < levels.size(); ++level) {
            list->clearTextureFloat(made, gpu::TextureSubresourceSet(level, 1, 0, 1), levels[level]);
        }
        list->close();
        gpu->executeCommandList(list);
        return made;
    }

    // Records and submits one frame on `slot` that draws entries `indices` into
    // `into`; does not wait for it.
    void drawFrame(std::uint32_t slot, gpu::ITexture* into, const std::array<std::uint32_t, 4>& indices,
                   float lod = 0.0f)
    {
        // Registrations made so far become visible to this frame here. From this call until
        // `endFrame` no copied texture may be registered, so tests register theirs before or after
        // the whole call.
        table->flush(slot);
        gpu::FramebufferHandle framebuffer = gpu->createFramebuffer(gpu::FramebufferDesc().addColorAttachment(into));
        gpu::CommandListHandle list = openList();
        list->setGraphicsState(gpu::GraphicsState()
                                   .setPipeline(pipeline)
                                   .setFramebuffer(framebuffer)
                                   .addBindingSet(samplers)
                                   .addBindingSet(table->table()));
        // Words 0 to 3 are the entries and word 4 holds the bits of the float mip level; the
        // remaining three are zero.
        const std::array<std::uint32_t, 8> push{indices[0], indices[1], indices[2], indices[3],
                                                std::bit_cast<std::uint32_t>(lod)};
        list->setPushConstants(push.data(), sizeof(push));
        // A single triangle covers the whole target.
        list->draw(gpu::DrawArguments().setVertexCount(3));
        list->close();
        gpu->executeCommandList(list);
        table->endFrame();
    }

    // Draws into the shared target and waits for the device, so the pixels can be read at once.
    // That wait also finishes frames submitted earlier by `drawFrame`. The result has one colour
    // per column, in the order of `indices`.
    std::vector<Color> drawn(const std::array<std::uint32_t, 4>& indices, float lod = 0.0f, std::uint32_t slot = 0)
    {
        drawFrame(slot, target, indices, lod);
        gpu->waitForIdle();
        const std::vector<float> values = readHalfTexture(target);
        std::vector<Color> colors;
        for (std::size_t i = 0; i + 3 < values.size(); i += 4) {
            colors.emplace_back(values[i], values[i + 1], values[i + 2], values[i + 3]);
        }
        return colors;
    }

    static void expectNear(const std::vector<Color>& actual, const std::vector<Color>& expected, float tolerance)
    {
        // Fatal, so that the loop does not index past the shorter vector.
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            SCOPED_TRACE("column " + std::to_string(i));
            EXPECT_NEAR(actual[i].r, expected[i].r, tolerance);
            EXPECT_NEAR(actual[i].g, expected[i].g, tolerance);
            EXPECT_NEAR(actual[i].b, expected[i].b, tolerance);
            EXPECT_NEAR(actual[i].a, expected[i].a, tolerance);
        }
    }

    // Null until `makeTable` has run; the same goes for `pipeline`.
    std::unique_ptr<BindlessTable> table;
    gpu::BindingLayoutHandle samplerLayout;
    gpu::SamplerHandle nearest;
    gpu::BindingSetHandle samplers;
    gpu::TextureHandle target;
    gpu::GraphicsPipelineHandle pipeline;
};

TEST_F(BindlessTableTest, EachClassShowsItsTexturesScaledToTheClassSizeAndOthersAreKeptForThePasses)
{
    makeTable({.classSize = 8, .initialLayers = 2});
    // The colours are chosen to expose a wrong class: the data colour would change if it were
    // decoded as sRGB, and 2.5 and 8.0 would not survive an 8-bit format.
    const Color orange(0.5f, 0.25f, 0.0f, 1.0f);
    const Color data(0.2f, 0.4f, 0.6f, 0.8f);
    const Color bright(2.5f, 0.5f, 8.0f, 1.0f);
    gpu::TextureHandle colorTexture = texture(Format::SRGBA8_UNORM, 16, 8, {orange});
    gpu::TextureHandle dataTexture = texture(Format::RGBA8_UNORM, 4, 4, {data});
    gpu::TextureHandle hdrTexture = texture(Format::RGBA16_FLOAT, 32, 32, {bright});
    gpu::TextureHandle renderTarget = texture(Format::RGBA8_UNORM, 4, 4, {data}, true);

    const std::uint32_t colorIndex = table->registerTexture(colorTexture, Format::UNKNOWN);
    const std::uint32_t dataIndex = table->registerTexture(dataTexture, Format::UNKNOWN);
    const std::uint32_t hdrIndex = table->registerTexture(hdrTexture, Format::UNKNOWN);
    const std::uint32_t directIndex = table->registerTexture(renderTarget, Format::UNKNOWN);
    // A texture viewed in another format is not copied either.
    const std::uint32_t viewIndex = table->registerTexture(dataTexture, Format::SRGBA8_UNORM);

    // The first index of each range tells the class. Being a render target, or being viewed in a
    // format other than its own, puts a texture in the direct range whatever its format is, so
    // `dataTexture` holds two indices in different classes.
    EXPECT_EQ(colorIndex, 0u);
    EXPECT_EQ(dataIndex, kBindlessClassLayers);
    EXPECT_EQ(hdrIndex, 2 * kBindlessClassLayers);
    EXPECT_EQ(directIndex, 3 * kBindlessClassLayers);
    EXPECT_EQ(viewIndex, 3 * kBindlessClassLayers + 1);
    EXPECT_EQ(BindlessTable::classOf(hdrIndex), BindlessClass::Hdr);
    EXPECT_EQ(BindlessTable::classOf(directIndex), BindlessClass::Direct);
    EXPECT_EQ(table->texture(colorIndex), colorTexture.get());
    EXPECT_EQ(table->texture(directIndex), renderTarget.get());
    // This index lies in the colour range but has not been handed out.
    EXPECT_EQ(table->texture(colorIndex + 1), nullptr);

    // sRGB texels are decoded on sampling; the direct range reads as nothing.
    expectNear(drawn({colorIndex, dataIndex, hdrIndex, directIndex}), {orange, data, bright, Color(0.0f)}, 0.01f);
}

TEST_F(BindlessTableTest, AFullClassGrowsKeepingItsLayersUpToTheLayerLimit)
{
    makeTable({.classSize = 4, .initialLayers = 2, .layerLimit = 5});
    // The layer limit applies to the three copied classes; the direct range keeps its full size.
    EXPECT_EQ(table->capacity(), 3 * 5 + kBindlessClassLayers);
    // Neighbouring colours differ by 0.1 in red and blue, ten times the tolerance used below, so a
    // mixed-up layer is noticed.
    const auto colorOf = [](std::uint32_t i) { return Color(0.1f * float(i), 0.5f, 1.0f - 0.1f * float(i), 1.0f); };
    std::vector<gpu::TextureHandle> textures;
    std::vector<std::uint32_t> layersSeen;
    for (std::uint32_t i = 0; i < 5; ++i) {
        textures.push_back(texture(Format::RGBA8_UNORM, 4, 4, {colorOf(i)}));
        ASSERT_EQ(table->registerTexture(textures.back(), Format::UNKNOWN), kBindlessClassLayers + i);
        layersSeen.push_back(table->classLayers(BindlessClass::Data));
    }
    // The third texture does not fit into 2 layers and doubles them to 4. The fifth would double
    // them to 8, which the limit cuts to 5.
    EXPECT_EQ(layersSeen, (std::vector<std::uint32_t>{2, 2, 4, 4, 5}));
    try {
        table->registerTexture(textures.front(), Format::UNKNOWN);
        FAIL() << "a full class handed out an index";
    } catch (const rhi::VulkanError& e) {
        EXPECT_STREQ(e.what(), "bindless texture table is full");
        EXPECT_EQ(e.result, VK_ERROR_OUT_OF_POOL_MEMORY);
    }
    // The other classes have room of their own.
    EXPECT_EQ(table->registerTexture(texture(Format::SRGBA8_UNORM, 4, 4, {colorOf(9)}), Format::UNKNOWN), 0u);

    // Layer 3 is released last and therefore reused first, while layer 1 stays free and is left
    // out of the draw.
    table->releaseTexture(kBindlessClassLayers + 1);
    table->releaseTexture(kBindlessClassLayers + 3);
    textures.push_back(texture(Format::RGBA8_UNORM, 4, 4, {colorOf(7)}));
    EXPECT_EQ(table->registerTexture(textures.back(), Format::UNKNOWN), kBindlessClassLayers + 3);

    const std::uint32_t first = kBindlessClassLayers;
    expectNear(drawn({first, first + 2, first + 3, first + 4}), {colorOf(0), colorOf(2), colorOf(7), colorOf(4)},
               0.01f);
}

TEST_F(BindlessTableTest, EachLevelOfALayerComesFromTheSourceLevelNearestInSize)
{
    makeTable({.classSize = 4});
    const Color red(1, 0, 0, 1);
    const Color green(0, 1, 0, 1);
    const Color blue(0, 0, 1, 1);
    const Color white(1, 1, 1, 1);
    const Color yellow(1, 1, 0, 1);
    // Levels 8, 4, 2 and 1 texels wide into levels 4, 2 and 1; a smaller source is enlarged.
    const std::uint32_t chain =
        table->registerTexture(texture(Format::RGBA8_UNORM, 8, 8, {red, green, blue, white}), Format::UNKNOWN);
    const std::uint32_t small = table->registerTexture(texture(Format::RGBA8_UNORM, 2, 2, {yellow}), Format::UNKNOWN);
    // Red, the 8 texel level, must never show, because level 0 of the layer is 4 texels wide and
    // matches green. The yellow source has a single 2 texel level that has to serve all three.
    const std::array<Color, 3> expected{green, blue, white};
    for (int level = 0; level < 3; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        expectNear(drawn({chain, small, chain, small}, float(level)),
                   {expected[level], yellow, expected[level], yellow}, 0.01f);
    }
}

TEST_F(BindlessTableTest, AnEntryRewrittenWhileTheOtherSlotsFrameRunsDoesNotChangeThatFrame)
{
    makeTable({.classSize = 4});
    const Color red(1, 0, 0, 1);
    const Color green(0, 1, 0, 1);
    std::vector<gpu::TextureHandle> textures;
    for (int i = 0; i < 8; ++i) {
        textures.push_back(texture(Format::RGBA8_UNORM, 4, 4, {red}));
        table->registerTexture(textures.back(), Format::UNKNOWN);
    }
    const std::uint32_t seventh = kBindlessClassLayers + 7;
    // Needs a target of its own, because the second frame draws into the shared one before the
    // first frame's pixels are read.
    gpu::TextureHandle first = makeTarget(4, 1, Format::RGBA16_FLOAT, "FirstFrame");

    drawFrame(0, first, {seventh, seventh, seventh, seventh});
    // Frame 0 may still run: entry 7 now shows green, from the next flush on.
    table->releaseTexture(seventh);
    ASSERT_EQ(table->registerTexture(texture(Format::RGBA8_UNORM, 4, 4, {green}), Format::UNKNOWN), seventh);
    // Uses slot 1, so the flush must leave alone what slot 0's frame reads. The wait inside
    // `drawn` covers both frames, which makes reading `first` afterwards valid.
    const std::vector<Color> second = drawn({seventh, seventh, seventh, seventh}, 0.0f, 1);

    const std::vector<float> firstValues = readHalfTexture(first);
    EXPECT_EQ(firstValues, std::vector<float>({1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1}));
    // Zero tolerance works because 0 and 1 are exact in 8-bit as well as in half float texels.
    expectNear(second, std::vector<Color>(4, green), 0.0f);
}

TEST_F(BindlessTableTest, RegisteringACopiedTextureBetweenTheFlushAndTheEndOfTheFrameIsAnError)
{
    makeTable({.classSize = 4});
    gpu::TextureHandle copied = texture(Format::RGBA8_UNORM, 4, 4, {Color(0.5f)});
    gpu::TextureHandle renderTarget = texture(Format::RGBA8_UNORM, 4, 4, {Color(0.5f)}, true);
    // Opens the frame without drawing; only the state between `flush` and `endFrame` matters here.
    table->flush(0);
    try {
        table->registerTexture(copied, Format::UNKNOWN);
        FAIL() << "no exception";
    } catch (const rhi::VulkanError& e) {
        EXPECT_EQ(e.result, VK_ERROR_UNKNOWN);
    }
    // The images passes own change no table: the render graph registers them while recording.
    EXPECT_EQ(table->registerTexture(renderTarget, Format::UNKNOWN), 3 * kBindlessClassLayers);
    table->endFrame();
    // The same texture is accepted once the frame has ended, and it gets the first index of its
    // class.
    EXPECT_EQ(table->registerTexture(copied, Format::UNKNOWN), kBindlessClassLayers)
        << "the refused registration took no index";
    // Releasing the invalid index must pass without an exception.
    table->releaseTexture(kInvalidBindlessIndex);
}

} // namespace
} // namespace orvane::render
