/*
 * Checks how the small codes in a pipeline description become vertex attributes, blend and depth
 * state and framebuffer formats. The first tests compare the translated values with tables,
 * including codes outside the known range, which fall back to a default instead of failing. The
 * GPU test then passes the same translations to the device, since a table can agree with the code
 * and still describe a pipeline that the device refuses.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/frame/PipelineDesc.h>

#include "../gpu/DrawTest.h"

namespace orvane::render {
namespace {

using gpu::BlendFactor;
using gpu::Format;

// The parts of a vertex attribute that differ between layouts, in a form that can be compared as a
// whole.
struct Attribute {
    std::string name;
    Format format;
    std::uint32_t offset;
    std::uint32_t stride;
    std::uint32_t buffer;
    // Lets EXPECT_EQ compare complete vectors, so a missing, additional or reordered attribute
    // fails too.
    friend bool operator==(const Attribute&, const Attribute&) = default;
};

std::vector<Attribute> attributesOf(std::uint8_t code)
{
    std::vector<Attribute> result;
    for (const gpu::VertexAttributeDesc& a : vertexAttributes(code)) {
        // These two fields are the same for all layouts and not part of Attribute, so they are
        // checked here on the way.
        EXPECT_FALSE(a.isInstanced) << a.name;
        EXPECT_EQ(a.arraySize, 1u) << a.name;
        result.push_back({a.name, a.format, a.offset, a.elementStride, a.bufferIndex});
    }
    return result;
}

TEST(PipelineDescTest, VertexLayoutCodesGiveTheirAttributes)
{
    // Tightly packed: 12 + 12 + 8 + 16 bytes make the stride of 48, and each offset is the sum of
    // the sizes before it.
    const std::vector<Attribute> mesh{{"POSITION", Format::RGB32_FLOAT, 0, 48, 0},
                                      {"NORMAL", Format::RGB32_FLOAT, 12, 48, 0},
                                      {"TEXCOORD", Format::RG32_FLOAT, 24, 48, 0},
                                      {"TANGENT", Format::RGBA32_FLOAT, 32, 48, 0}};
    // Skinning data comes from a second vertex buffer, slot 1, with offsets starting at 0 again: 8
    // bytes of joint indices and 16 of weights make 24. The mesh attributes in slot 0 stay as they
    // are.
    std::vector<Attribute> skinned = mesh;
    skinned.push_back({"BLENDINDICES", Format::RGBA16_UINT, 0, 24, 1});
    skinned.push_back({"BLENDWEIGHT", Format::RGBA32_FLOAT, 8, 24, 1});

    struct Case {
        std::uint8_t code;
        std::vector<Attribute> expected;
    };
    // The position layout reads 12 bytes but keeps the stride of 48, so it can run over the same
    // buffer as the mesh layout. The last three named layouts are packed: 12 + 4 = 16, 8 + 8 + 16
    // = 32 and 12 + 8 + 16 = 36. Unknown codes such as 8 and 255 give no attributes.
    const Case cases[] = {
        {kVertexLayoutNone, {}},
        {kVertexLayoutMesh, mesh},
        {kVertexLayoutPosition, {{"POSITION", Format::RGB32_FLOAT, 0, 48, 0}}},
        {kVertexLayoutSkinned, skinned},
        {kVertexLayoutSkinnedDepth, skinned},
        {kVertexLayoutColoredLine,
         {{"POSITION", Format::RGB32_FLOAT, 0, 16, 0}, {"COLOR", Format::RGBA8_UNORM, 12, 16, 0}}},
        {kVertexLayoutScreen2D,
         {{"POSITION", Format::RG32_FLOAT, 0, 32, 0},
          {"TEXCOORD", Format::RG32_FLOAT, 8, 32, 0},
          {"COLOR", Format::RGBA32_FLOAT, 16, 32, 0}}},
        {kVertexLayoutParticle,
         {{"POSITION", Format::RGB32_FLOAT, 0, 36, 0},
          {"TEXCOORD", Format::RG32_FLOAT, 12, 36, 0},
          {"COLOR", Format::RGBA32_FLOAT, 20, 36, 0}}},
        {8, {}},
        {255, {}},
    };
    for (const Case& c : cases) {
        // Printed as a number; a std::uint8_t would come out as a character.
        SCOPED_TRACE(int(c.code));
        EXPECT_EQ(attributesOf(c.code), c.expected);
    }
}

TEST(PipelineDescTest, BlendModesAndFixedState)
{
    struct Case {
        std::uint8_t code;
        bool enabled;
        BlendFactor src, dst, srcAlpha, dstAlpha;
    };
    using F = BlendFactor;
    // Alpha blending adds up coverage in the alpha channel: 0.5 drawn over 0.5 gives 0.5 + 0.5 *
    // (1 - 0.5) = 0.75. Multiply keeps the target's alpha, by the factors Zero and One. The
    // unknown code 4 behaves like opaque.
    const Case cases[] = {
        {kBlendOpaque, false, F::One, F::Zero, F::One, F::Zero},
        {kBlendAlpha, true, F::SrcAlpha, F::InvSrcAlpha, F::One, F::InvSrcAlpha},
        {kBlendAdditive, true, F::One, F::One, F::One, F::One},
        {kBlendMultiply, true, F::DstColor, F::Zero, F::Zero, F::One},
        {4, false, F::One, F::Zero, F::One, F::Zero},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.code));
        PipelineDesc desc;
        desc.blend = c.code;
        desc.colorFormats = {Format::RGBA16_FLOAT, Format::RGBA8_UNORM};
        const gpu::RenderState state = renderState(desc);
        // Every target in the state must carry the mode, so that a pass with several colour
        // attachments blends them alike.
        for (const gpu::BlendState::RenderTarget& t : state.blendState.targets) {
            EXPECT_EQ(t.blendEnable, c.enabled);
            EXPECT_EQ(t.srcBlend, c.src);
            EXPECT_EQ(t.destBlend, c.dst);
            EXPECT_EQ(t.srcBlendAlpha, c.srcAlpha);
            EXPECT_EQ(t.destBlendAlpha, c.dstAlpha);
            EXPECT_EQ(t.blendOp, gpu::BlendOp::Add);
            EXPECT_EQ(t.blendOpAlpha, gpu::BlendOp::Add);
            EXPECT_EQ(t.colorWriteMask, gpu::ColorMask::All);
        }
    }

    // Defaults: no culling, reversed-depth compare, counter-clockwise front faces.
    PipelineDesc desc;
    gpu::RenderState state = renderState(desc);
    EXPECT_EQ(state.rasterState.cullMode, gpu::RasterCullMode::Off);
    EXPECT_TRUE(state.rasterState.frontCounterClockwise);
    EXPECT_FALSE(state.depthStencilState.depthTestEnable);
    EXPECT_FALSE(state.depthStencilState.depthWriteEnable);
    // With reversed depth a nearer surface has the greater value, so greater or equal lets nearer
    // or equal depths pass. The compare is set even though the depth test is off by default.
    EXPECT_EQ(state.depthStencilState.depthFunc, gpu::ComparisonFunc::GreaterOrEqual);

    // Code 0 culls back faces and 1 culls front faces, so 0 does not mean no culling; that is the
    // default of a fresh description.
    desc.cullMode = 0;
    desc.depthCompare = 2;
    desc.depthBias = -3;
    desc.slopeScaledDepthBias = 1.5f;
    state = renderState(desc);
    EXPECT_EQ(state.rasterState.cullMode, gpu::RasterCullMode::Back);
    EXPECT_EQ(state.depthStencilState.depthFunc, gpu::ComparisonFunc::Less);
    EXPECT_EQ(state.rasterState.depthBias, -3);
    EXPECT_EQ(state.rasterState.slopeScaledDepthBias, 1.5f);
    desc.cullMode = 1;
    desc.depthCompare = 0; // out of range: the default compare
    state = renderState(desc);
    EXPECT_EQ(state.rasterState.cullMode, gpu::RasterCullMode::Front);
    EXPECT_EQ(state.depthStencilState.depthFunc, gpu::ComparisonFunc::GreaterOrEqual);

    // The formats a pipeline is created with must match those of the framebuffer it draws to.
    desc.colorFormats = {Format::RGBA16_FLOAT};
    desc.depthFormat = Format::D32;
    EXPECT_EQ(framebufferInfo(desc),
              gpu::FramebufferInfo().addColorFormat(Format::RGBA16_FLOAT).setDepthFormat(Format::D32));
}

// Every vertex layout and blend mode must be something the GPU takes: a depth-only
// pipeline (no fragment stage) per layout, and a blended one per mode.
class PipelineDescGpuTest : public gpu::test::DrawTest {};

TEST_F(PipelineDescGpuTest, EveryLayoutAndBlendModeMakesAPipeline)
{
    // Goes one past the known codes, so that an unknown layout also has to give a usable pipeline.
    for (std::uint8_t code = 0; code <= 8; ++code) {
        SCOPED_TRACE(int(code));
        PipelineDesc desc;
        desc.vertexLayout = code;
        desc.depthTest = desc.depthWrite = true;
        desc.depthFormat = Format::D32;
        const std::vector<gpu::VertexAttributeDesc> attributes = vertexAttributes(desc.vertexLayout);
        // Stays null when the layout has no attributes; the pipeline is then created without an
        // input layout.
        gpu::InputLayoutHandle input;
        if (!attributes.empty()) {
            input = gpu->createInputLayout(attributes.data(), std::uint32_t(attributes.size()), nullptr);
            ASSERT_TRUE(input);
        }
        gpu::GraphicsPipelineDesc pipeline;
        pipeline.VS = shaders->get("fullscreen.vert", "VSMain");
        pipeline.inputLayout = input;
        pipeline.renderState = renderState(desc);
        pipeline.bindingLayouts = {pushConstantLayout()};
        gpu::GraphicsPipelineHandle made = makePipeline(pipeline, framebufferInfo(desc));
        ASSERT_TRUE(made);
        EXPECT_FALSE(made->getDesc().PS) << "depth only";
    }
    // Relies on the blend codes being consecutive from opaque to multiply.
    for (std::uint8_t blend = kBlendOpaque; blend <= kBlendMultiply; ++blend) {
        SCOPED_TRACE(int(blend));
        PipelineDesc desc;
        desc.blend = blend;
        // Two attachments of different formats, so each blend mode has to work with more than one
        // target.
        desc.colorFormats = {Format::RGBA16_FLOAT, Format::RGBA8_UNORM};
        gpu::GraphicsPipelineDesc pipeline;
        pipeline.VS = shaders->get("fullscreen.vert", "VSMain");
        pipeline.PS = shaders->get("color.frag", "PSMain");
        pipeline.renderState = renderState(desc);
        pipeline.bindingLayouts = {pushConstantLayout()};
        EXPECT_TRUE(makePipeline(pipeline, framebufferInfo(desc)));
    }
}

} // namespace
} // namespace orvane::render
