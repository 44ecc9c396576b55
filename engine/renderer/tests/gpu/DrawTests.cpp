/*
 * Draws small images and compares them pixel by pixel with values worked out on the CPU. Each test
 * creates a target and framebuffer, a binding layout with a matching set, and a pipeline for that
 * framebuffer, then records clear, graphics state, push constants and draw into one list before
 * reading the target back. The cases cover push constants, instanced and indexed drawing, screen
 * orientation and culling, texture sampling, and a draw resumed after other recording. Targets are
 * only a few pixels wide, so every pixel can be checked.
 */
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/frame/PipelineDesc.h>

#include "DrawTest.h"

namespace orvane::gpu::test {
namespace {

using Rgba8 = std::array<std::uint8_t, 4>;

// Finds a pixel in tightly packed rows of four bytes per pixel, as readTexture returns them. In a
// 16-pixel-wide image, x = 5 and y = 2 start at byte (2 * 16 + 5) * 4 = 148. There is no range
// check, so x and y must lie inside the image and width must be the one the rows were read with.
Rgba8 pixelAt(const std::vector<std::byte>& rows, std::uint32_t width, std::uint32_t x, std::uint32_t y)
{
    Rgba8 pixel{};
    std::memcpy(pixel.data(), rows.data() + (std::size_t(y) * width + x) * 4, 4);
    return pixel;
}

TEST_F(DrawTest, FullScreenTriangleWritesThePushConstantColourIntoAnRgba16fTarget)
{
    TextureHandle target = makeTarget(8, 8, Format::RGBA16_FLOAT);
    FramebufferHandle framebuffer = gpu->createFramebuffer(FramebufferDesc().addColorAttachment(target));
    ASSERT_TRUE(framebuffer);
    BindingLayoutHandle layout = pushConstantLayout();
    // A layout without descriptors still takes a binding set, which binds nothing.
    BindingSetHandle set =
        gpu->createBindingSet(BindingSetDesc().addItem(BindingSetItem::PushConstants(0, 32)), layout);
    ASSERT_TRUE(set);
    GraphicsPipelineHandle pipeline =
        makePipeline("fullscreen.vert", "color.frag", {layout}, framebuffer->getFramebufferInfo());
    ASSERT_TRUE(pipeline);

    CommandListHandle list = openList();
    // Clearing to zero first makes a pixel the triangle misses fail the comparison instead of
    // showing leftover contents.
    list->clearTextureFloat(target, AllSubresources, Color(0.0f));
    list->setGraphicsState(GraphicsState().setPipeline(pipeline).setFramebuffer(framebuffer).addBindingSet(set));
    const PushBlock push = PushBlock::color(0.25f, 0.5f, 0.75f, 1.0f);
    list->setPushConstants(&push, sizeof(push));
    // No vertex buffer is bound; the vertex shader has to produce the three corners without one.
    list->draw(DrawArguments().setVertexCount(3));
    run(list);

    const std::vector<float> pixels = readHalfTexture(target);
    // 256 floats. Asserting the size first keeps the loop's reads of i to i + 3 inside the vector.
    ASSERT_EQ(pixels.size(), 8u * 8u * 4u);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        // Exact comparison works because 0.25, 0.5, 0.75 and 1 are all representable as half
        // floats. The extra parentheses keep the commas inside the braces from splitting the
        // macro's arguments.
        ASSERT_EQ((std::array{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]}),
                  (std::array{0.25f, 0.5f, 0.75f, 1.0f}))
            << "pixel " << i / 4;
    }
}

// Set 0 laid out as the renderer's frame layout: constant buffer, four structured
// buffers, four samplers, 32 bytes of push constants.
BindingLayoutDesc frameLayoutDesc()
{
    BindingLayoutDesc desc;
    desc.visibility = ShaderType::All;
    // The register space number is used directly as the descriptor set index, so these bindings
    // form set 0.
    desc.registerSpace = 0;
    desc.registerSpaceIsDescriptorSet = true;
    // Slots 1 to 4 are separate bindings, while the four samplers are one binding, slot 5, with
    // four array elements. frameSetDesc has to fill them the same way: by slot for the buffers, by
    // array element for the samplers.
    desc.bindings = {BindingLayoutItem::ConstantBuffer(0),       BindingLayoutItem::StructuredBuffer_SRV(1),
                     BindingLayoutItem::StructuredBuffer_SRV(2), BindingLayoutItem::StructuredBuffer_SRV(3),
                     BindingLayoutItem::StructuredBuffer_SRV(4), BindingLayoutItem::Sampler(5).setSize(4),
                     BindingLayoutItem::PushConstants(0, 32)};
    return desc;
}

// A set of that layout: one constant buffer, one structured buffer in all four
// buffer slots, one sampler in all four sampler elements.
BindingSetDesc frameSetDesc(IBuffer* constants, IBuffer* objects, ISampler* sampler)
{
    BindingSetDesc desc;
    desc.addItem(BindingSetItem::ConstantBuffer(0, constants));
    // Every buffer slot is filled with the same buffer, so the set is complete whichever of the
    // slots a shader reads.
    for (std::uint32_t slot = 1; slot <= 4; ++slot) {
        desc.addItem(BindingSetItem::StructuredBuffer_SRV(slot, objects));
    }
    for (std::uint32_t element = 0; element < 4; ++element) {
        desc.addItem(BindingSetItem::Sampler(5, sampler).setArrayElement(element));
    }
    return desc;
}

TEST_F(DrawTest, InstancedIndexedDrawReadsItsObjectRecordsThroughTheFrameLayout)
{
    // Four instances, each a quad over one 4-pixel column of a 16x4 target; their
    // records start at object 1 (push constant word 0), record 0 is never drawn.
    struct Object {
        std::array<float, 4> rect; // offset xy, scale zw
        std::array<float, 4> color;
    };
    // Record 0 is a white quad over the whole target. If the start index were ignored, the
    // instances would use records 0 to 3, and the last column would show this white, tinted,
    // instead of yellow.
    std::vector<Object> objects{{{0, 0, 1, 1}, {1, 1, 1, 1}}};
    const std::array<std::array<float, 4>, 4> colors{{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}}};
    for (std::size_t i = 0; i < 4; ++i) {
        // A scale of 0.25 shrinks the quad from -1..1 to half a clip-space unit. For i = 0 the
        // offset -0.75 gives x from -1 to -0.5, which is pixels 0 to 3 of 16; for i = 1 it gives
        // -0.5 to 0, pixels 4 to 7.
        objects.push_back({{-0.75f + 0.5f * float(i), 0.0f, 0.25f, 1.0f}, colors[i]});
    }
    // Green is the only channel below 1, so a tint that never reaches the shader shows in the
    // green and yellow columns.
    const std::array<float, 4> tint{1.0f, 0.2f, 1.0f, 1.0f};
    // Screen-2D vertices: position, texcoord, colour (white).
    const std::array<std::array<float, 8>, 4> vertices{
        {{-1, -1, 0, 0, 1, 1, 1, 1}, {1, -1, 1, 0, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1}, {-1, 1, 0, 1, 1, 1, 1, 1}}};
    // Two triangles sharing the diagonal from vertex 0 to vertex 2 make up the quad.
    const std::array<std::uint16_t, 6> indices{0, 1, 2, 0, 2, 3};

    // Sets what the buffers have in common and leaves the usage flags and initial state to
    // configure. The state is kept, so command lists can use these buffers without declaring it
    // first.
    const auto buffer = [&](const char* name, std::size_t size, auto configure) {
        BufferDesc desc;
        desc.byteSize = size;
        desc.debugName = name;
        configure(desc);
        desc.keepInitialState = true;
        return gpu->createBuffer(desc);
    };
    BufferHandle objectBuffer = buffer("Objects", sizeof(Object) * objects.size(), [](BufferDesc& d) {
        // One record is eight floats, 32 bytes; the five records make a buffer of 160 bytes.
        d.structStride = sizeof(Object);
        d.initialState = ResourceStates::ShaderResource;
    });
    BufferHandle tintBuffer = buffer("Tint", sizeof(tint), [](BufferDesc& d) {
        d.isConstantBuffer = true;
        d.initialState = ResourceStates::ConstantBuffer;
    });
    BufferHandle vertexBuffer = buffer("Quad", sizeof(vertices), [](BufferDesc& d) {
        d.isVertexBuffer = true;
        d.initialState = ResourceStates::VertexBuffer;
    });
    BufferHandle indexBuffer = buffer("QuadIndices", sizeof(indices), [](BufferDesc& d) {
        d.isIndexBuffer = true;
        d.initialState = ResourceStates::IndexBuffer;
    });
    SamplerHandle sampler = gpu->createSampler(SamplerDesc());

    BindingLayoutHandle layout = gpu->createBindingLayout(frameLayoutDesc());
    BindingSetDesc setDesc = frameSetDesc(tintBuffer, objectBuffer, sampler);
    setDesc.addItem(BindingSetItem::PushConstants(1, 32));
    BindingSetHandle set = gpu->createBindingSet(setDesc, layout);
    ASSERT_TRUE(set);

    // The attributes come from the renderer's own screen-2D layout, so the eight floats per vertex
    // above have to follow its order.
    const std::vector<VertexAttributeDesc> attributes = render::vertexAttributes(render::kVertexLayoutScreen2D);
    InputLayoutHandle inputLayout =
        gpu->createInputLayout(attributes.data(), static_cast<std::uint32_t>(attributes.size()), nullptr);
    ASSERT_TRUE(inputLayout);
    TextureHandle target = makeTarget(16, 4, Format::RGBA8_UNORM);
    FramebufferHandle framebuffer = gpu->createFramebuffer(FramebufferDesc().addColorAttachment(target));
    GraphicsPipelineHandle pipeline =
        makePipeline("instanced.vert", "instanced.frag", {layout}, framebuffer->getFramebufferInfo(), inputLayout);
    ASSERT_TRUE(pipeline);

    // The buffers are written in the drawing list: the draw must wait for the copies.
    CommandListHandle list = openList();
    list->writeBuffer(objectBuffer, objects.data(), sizeof(Object) * objects.size());
    list->writeBuffer(tintBuffer, tint.data(), sizeof(tint));
    list->writeBuffer(vertexBuffer, vertices.data(), sizeof(vertices));
    list->writeBuffer(indexBuffer, indices.data(), sizeof(indices));
    list->clearTextureFloat(target, AllSubresources, Color(0.0f));
    list->setGraphicsState(GraphicsState()
                               .setPipeline(pipeline)
                               .setFramebuffer(framebuffer)
                               .addBindingSet(set)
                               .addVertexBuffer({vertexBuffer, 0, 0})
                               .setIndexBuffer({indexBuffer, Format::R16_UINT, 0}));
    // Sets word 0 to 1, the first object record to draw; the remaining seven words are zero.
    const std::array<std::uint32_t, 8> push{1};
    list->setPushConstants(push.data(), sizeof(push));
    list->drawIndexed(DrawArguments().setVertexCount(6).setInstanceCount(4));
    // The write needed the buffer as a copy destination, so finding ShaderResource here shows that
    // the list moved it back for the draw.
    EXPECT_EQ(list->getBufferState(objectBuffer), ResourceStates::ShaderResource);
    run(list);

    const std::vector<std::byte> pixels = readTexture(target);
    for (std::uint32_t x = 0; x < 16; ++x) {
        // Four pixels per instance: x from 0 to 3 picks the first colour, 12 to 15 the last.
        const std::array<float, 4>& color = colors[x / 4];
        // Adding 0.5 before truncating rounds to the nearest integer. For the green column this is
        // 255 * 1 * 0.2 + 0.5 = 51.5, which becomes 51, so the pixel is 0, 51, 0, 255. Alpha is
        // written as 255 because the colours and the tint all have alpha 1.
        const Rgba8 expected{std::uint8_t(255 * color[0] * tint[0] + 0.5f),
                             std::uint8_t(255 * color[1] * tint[1] + 0.5f),
                             std::uint8_t(255 * color[2] * tint[2] + 0.5f), 255};
        for (std::uint32_t y = 0; y < 4; ++y) {
            EXPECT_EQ(pixelAt(pixels, 16, x, y), expected) << "pixel " << x << "," << y;
        }
    }
}

TEST_F(DrawTest, ClipSpaceMinusYIsTheTopRowAndCounterClockwiseIsAsSeenOnTheScreen)
{
    // Two red triangles over the top half (clip y from -1 to 0) and two green ones over
    // the bottom half of a 4x4 target, back faces culled: the red pair runs
    // counter-clockwise on the screen, the green pair clockwise. Upside down, the
    // green pair would show at the top instead.
    struct Object {
        std::array<float, 4> rect{0, 0, 1, 1};
        std::array<float, 4> color{1, 1, 1, 1};
    };
    // The default record neither moves, scales nor colours anything, so positions and colours come
    // from the vertices alone.
    const Object object;
    const std::array<float, 4> tint{1, 1, 1, 1};
    // Clip y grows downwards on the screen. The first red triangle goes from the top left corner
    // down the left edge, then across to the right: counter-clockwise as seen. The first green one
    // goes right along the middle and then down the right edge: clockwise.
    const std::array<std::array<float, 8>, 12> vertices{{
        {-1, -1, 0, 0, 1, 0, 0, 1},
        {-1, 0, 0, 0, 1, 0, 0, 1},
        {1, 0, 0, 0, 1, 0, 0, 1},
        {-1, -1, 0, 0, 1, 0, 0, 1},
        {1, 0, 0, 0, 1, 0, 0, 1},
        {1, -1, 0, 0, 1, 0, 0, 1},
        {-1, 0, 0, 0, 0, 1, 0, 1},
        {1, 0, 0, 0, 0, 1, 0, 1},
        {1, 1, 0, 0, 0, 1, 0, 1},
        {-1, 0, 0, 0, 0, 1, 0, 1},
        {1, 1, 0, 0, 0, 1, 0, 1},
        {-1, 1, 0, 0, 0, 1, 0, 1},
    }};
    // Derives the usage flags from the state the buffer will be used in, then fills it through a
    // list of its own. That list is submitted before the lambda returns, so it comes ahead of the
    // drawing list on the queue.
    const auto buffer = [&](const char* name, std::size_t size, const void* data, ResourceStates state) {
        BufferDesc desc;
        desc.byteSize = size;
        desc.debugName = name;
        // The whole buffer counts as one record, which suits the single object; the other kinds of
        // buffer take no stride.
        desc.structStride = state == ResourceStates::ShaderResource ? std::uint32_t(size) : 0;
        desc.isConstantBuffer = state == ResourceStates::ConstantBuffer;
        desc.isVertexBuffer = state == ResourceStates::VertexBuffer;
        desc.initialState = state;
        desc.keepInitialState = true;
        BufferHandle made = gpu->createBuffer(desc);
        CommandListHandle list = openList();
        list->writeBuffer(made, data, size);
        run(list);
        return made;
    };
    BufferHandle objectBuffer = buffer("Object", sizeof(object), &object, ResourceStates::ShaderResource);
    BufferHandle tintBuffer = buffer("Tint", sizeof(tint), &tint, ResourceStates::ConstantBuffer);
    BufferHandle vertexBuffer = buffer("Triangles", sizeof(vertices), &vertices, ResourceStates::VertexBuffer);
    SamplerHandle sampler = gpu->createSampler(SamplerDesc());
    BindingLayoutHandle layout = gpu->createBindingLayout(frameLayoutDesc());
    BindingSetHandle set = gpu->createBindingSet(frameSetDesc(tintBuffer, objectBuffer, sampler), layout);
    const std::vector<VertexAttributeDesc> attributes = render::vertexAttributes(render::kVertexLayoutScreen2D);
    InputLayoutHandle inputLayout =
        gpu->createInputLayout(attributes.data(), static_cast<std::uint32_t>(attributes.size()), nullptr);
    TextureHandle target = makeTarget(4, 4, Format::RGBA8_UNORM);
    FramebufferHandle framebuffer = gpu->createFramebuffer(FramebufferDesc().addColorAttachment(target));
    // Written out instead of taken from pipelineDesc, which turns culling off, and culling is what
    // this test is about.
    GraphicsPipelineDesc desc;
    desc.VS = shaders->get("instanced.vert", "VSMain");
    desc.PS = shaders->get("instanced.frag", "PSMain");
    desc.inputLayout = inputLayout;
    desc.bindingLayouts = {layout};
    desc.renderState.rasterState.cullMode = RasterCullMode::Back;
    // Makes counter-clockwise the front side, so the red pair is kept and the green pair is culled
    // as back faces.
    desc.renderState.rasterState.frontCounterClockwise = true;
    desc.renderState.depthStencilState.depthTestEnable = false;
    GraphicsPipelineHandle pipeline = makePipeline(desc, framebuffer->getFramebufferInfo());
    ASSERT_TRUE(set && pipeline);

    CommandListHandle list = openList();
    list->clearTextureFloat(target, AllSubresources, Color(0.0f));
    list->setGraphicsState(GraphicsState()
                               .setPipeline(pipeline)
                               .setFramebuffer(framebuffer)
                               .addBindingSet(set)
                               .addVertexBuffer({vertexBuffer, 0, 0}));
    // All zero, so drawing starts at object 0, the only record in the buffer.
    const std::array<std::uint32_t, 8> push{};
    list->setPushConstants(push.data(), sizeof(push));
    list->draw(DrawArguments().setVertexCount(12));
    run(list);

    const std::vector<std::byte> pixels = readTexture(target);
    for (std::uint32_t y = 0; y < 4; ++y) {
        // The lower rows must keep the clear value, alpha 0 included. Green there would mean that
        // culling did not happen, and green at the top that the image is upside down with the
        // winding reversed.
        const Rgba8 expected = y < 2 ? Rgba8{255, 0, 0, 255} : Rgba8{0, 0, 0, 0};
        for (std::uint32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(pixelAt(pixels, 4, x, y), expected) << "pixel " << x << "," << y;
        }
    }
}

TEST_F(DrawTest, TextureWrittenInTheDrawingListIsSampledUprightThroughABindingSet)
{
    // A 2x2 texture written right before the draw; nearest sampling into a 2x2 target
    // must reproduce it, top row on top.
    const std::array<Rgba8, 4> texels{{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}}};
    TextureDesc desc;
    desc.width = 2;
    desc.height = 2;
    desc.format = Format::RGBA8_UNORM;
    desc.debugName = "Checker";
    desc.initialState = ResourceStates::ShaderResource;
    desc.keepInitialState = true;
    TextureHandle texture = gpu->createTexture(desc);
    // Turning all filters off selects nearest sampling; linear filtering could mix neighbouring
    // texels and break the exact comparison.
    SamplerHandle nearest = gpu->createSampler(SamplerDesc().setAllFilters(false));

    BindingLayoutDesc layoutDesc;
    layoutDesc.visibility = ShaderType::AllGraphics;
    layoutDesc.bindings = {BindingLayoutItem::Texture_SRV(0), BindingLayoutItem::Sampler(1),
                           BindingLayoutItem::PushConstants(0, 32)};
    BindingLayoutHandle layout = gpu->createBindingLayout(layoutDesc);
    BindingSetHandle set = gpu->createBindingSet(
        BindingSetDesc().addItem(BindingSetItem::Texture_SRV(0, texture)).addItem(BindingSetItem::Sampler(1, nearest)),
        layout);
    ASSERT_TRUE(set);
    TextureHandle target = makeTarget(2, 2, Format::RGBA8_UNORM);
    FramebufferHandle framebuffer = gpu->createFramebuffer(FramebufferDesc().addColorAttachment(target));
    GraphicsPipelineHandle pipeline =
        makePipeline("fullscreen.vert", "texture.frag", {layout}, framebuffer->getFramebufferInfo());
    ASSERT_TRUE(pipeline);

    CommandListHandle list = openList();
    // The last argument is the row pitch: two texels of four bytes make 8.
    list->writeTexture(texture, 0, 0, texels.data(), 8);
    list->setGraphicsState(GraphicsState().setPipeline(pipeline).setFramebuffer(framebuffer).addBindingSet(set));
    const PushBlock push;
    list->setPushConstants(&push, sizeof(push));
    list->draw(DrawArguments().setVertexCount(3));
    // The write left the texture as a copy destination; the draw, which samples it through the
    // set, must have brought it back to ShaderResource.
    EXPECT_EQ(list->getTextureSubresourceState(texture, 0, 0), ResourceStates::ShaderResource);
    run(list);

    const std::vector<std::byte> pixels = readTexture(target);
    for (std::uint32_t i = 0; i < 4; ++i) {
        // Texels are stored row by row, so i = 2 is x = 0, y = 1: the blue texel at the lower
        // left.
        EXPECT_EQ(pixelAt(pixels, 2, i % 2, i / 2), texels[i]) << "pixel " << i;
    }
}

TEST_F(DrawTest, ADrawAfterOtherRecordingAddsToWhatWasDrawnBefore)
{
    // Additive blending: two draws of 0.25 give 0.5 only if the second one loads what
    // the first left, after a buffer write ended the rendering between them.
    TextureHandle target = makeTarget(4, 4, Format::RGBA16_FLOAT);
    FramebufferHandle framebuffer = gpu->createFramebuffer(FramebufferDesc().addColorAttachment(target));
    BindingLayoutHandle layout = pushConstantLayout();
    // An empty description is enough here, because the layout holds push constants only and has no
    // descriptors to fill.
    BindingSetHandle set = gpu->createBindingSet(BindingSetDesc(), layout);
    GraphicsPipelineDesc desc;
    desc.VS = shaders->get("fullscreen.vert", "VSMain");
    desc.PS = shaders->get("color.frag", "PSMain");
    desc.bindingLayouts = {layout};
    desc.renderState.rasterState.cullMode = RasterCullMode::Off;
    // Blending is set for colour target 0, the only one the framebuffer has.
    desc.renderState.blendState.targets[0] = render::blendTarget(render::kBlendAdditive);
    GraphicsPipelineHandle pipeline = makePipeline(desc, framebuffer->getFramebufferInfo());
    ASSERT_TRUE(pipeline);
    BufferHandle unrelated = makeBuffer(16, "Unrelated");

    CommandListHandle list = openList();
    list->clearTextureFloat(target, AllSubresources, Color(0.0f));
    list->setGraphicsState(GraphicsState().setPipeline(pipeline).setFramebuffer(framebuffer).addBindingSet(set));
    const PushBlock push = PushBlock::color(0.25f, 0.25f, 0.25f, 0.25f);
    list->setPushConstants(&push, sizeof(push));
    list->draw(DrawArguments().setVertexCount(3));
    const std::array<std::byte, 16> bytes{};
    // The buffer has no part in the drawing. A copy cannot be recorded inside a render pass, so
    // writing to it forces the rendering to end between the two draws.
    list->writeBuffer(unrelated, bytes.data(), bytes.size());
    // Neither the graphics state nor the push constants are set again: the list has to resume
    // rendering with what was set before the write, and load the target instead of clearing it.
    list->draw(DrawArguments().setVertexCount(3));
    run(list);

    for (const float value : readHalfTexture(target)) {
        // Alpha is checked along with the colours, so it must be added up too. A result of 0.25
        // would mean that one of the draws was lost or that the target was not loaded. Both 0.25
        // and 0.5 are exact in half floats, so no tolerance is needed.
        ASSERT_EQ(value, 0.5f);
    }
}

} // namespace
} // namespace orvane::gpu::test
