/*
 * Translates the compact codes and values of a PipelineDesc into the structures the gpu layer
 * takes. The functions keep no state: a vertex layout code becomes a list of attributes, a blend
 * code becomes the blending of a render target, and renderState() joins that blending with
 * culling, depth bias and depth testing. An unknown code falls back to a fixed result instead of
 * failing: no attributes, no culling, blending left as constructed, or a greater-or-equal depth
 * test.
 */
#include <orvane/frame/PipelineDesc.h>

namespace orvane::render {
namespace {

using gpu::Format;

gpu::VertexAttributeDesc attribute(const char* name, Format format, std::uint32_t offset, std::uint32_t stride,
                                   std::uint32_t buffer = 0)
{
    return gpu::VertexAttributeDesc()
        .setName(name)
        .setFormat(format)
        .setOffset(offset)
        .setElementStride(stride)
        .setBufferIndex(buffer);
}

// Describes a 48-byte vertex: position fills bytes 0 to 11, normal 12 to 23, texture coordinate 24
// to 31 and tangent 32 to 47. The stride is repeated in each attribute, so a new field means
// changing all four.
std::vector<gpu::VertexAttributeDesc> meshAttributes()
{
    return {attribute("POSITION", Format::RGB32_FLOAT, 0, 48), attribute("NORMAL", Format::RGB32_FLOAT, 12, 48),
            attribute("TEXCOORD", Format::RG32_FLOAT, 24, 48), attribute("TANGENT", Format::RGBA32_FLOAT, 32, 48)};
}

gpu::RasterCullMode cullMode(std::uint8_t code)
{
    switch (code) {
    case 0:
        return gpu::RasterCullMode::Back;
    case 1:
        return gpu::RasterCullMode::Front;
    default:
        return gpu::RasterCullMode::Off;
    }
}

} // namespace

std::vector<gpu::VertexAttributeDesc> vertexAttributes(std::uint8_t vertexLayout)
{
    switch (vertexLayout) {
    case kVertexLayoutMesh:
        return meshAttributes();
    case kVertexLayoutPosition:
        // The stride stays 48 although 12 bytes are read, so a buffer of full mesh vertices can be
        // bound unchanged.
        return {attribute("POSITION", Format::RGB32_FLOAT, 0, 48)};
    case kVertexLayoutSkinned:
    case kVertexLayoutSkinnedDepth: {
        std::vector<gpu::VertexAttributeDesc> attributes = meshAttributes();
        // Skinning data comes from buffer 1 with its own 24-byte stride: four 16-bit indices fill
        // bytes 0 to 7, four floats bytes 8 to 23.
        attributes.push_back(attribute("BLENDINDICES", Format::RGBA16_UINT, 0, 24, 1));
        attributes.push_back(attribute("BLENDWEIGHT", Format::RGBA32_FLOAT, 8, 24, 1));
        return attributes;
    }
    case kVertexLayoutColoredLine:
        return {attribute("POSITION", Format::RGB32_FLOAT, 0, 16), attribute("COLOR", Format::RGBA8_UNORM, 12, 16)};
    case kVertexLayoutScreen2D:
        return {attribute("POSITION", Format::RG32_FLOAT, 0, 32), attribute("TEXCOORD", Format::RG32_FLOAT, 8, 32),
                attribute("COLOR", Format::RGBA32_FLOAT, 16, 32)};
    case kVertexLayoutParticle:
        return {attribute("POSITION", Format::RGB32_FLOAT, 0, 36), attribute("TEXCOORD", Format::RG32_FLOAT, 12, 36),
                attribute("COLOR", Format::RGBA32_FLOAT, 20, 36)};
    default:
        return {};
    }
}

gpu::BlendState::RenderTarget blendTarget(std::uint8_t blend)
{
    using F = gpu::BlendFactor;
    gpu::BlendState::RenderTarget target;
    const auto set = [&](F src, F dst, F srcAlpha, F dstAlpha) {
        target.blendEnable = true;
        target.srcBlend = src;
        target.destBlend = dst;
        target.srcBlendAlpha = srcAlpha;
        target.destBlendAlpha = dstAlpha;
    };
    switch (blend) {
    case kBlendAlpha:
        set(F::SrcAlpha, F::InvSrcAlpha, F::One, F::InvSrcAlpha);
        break;
    case kBlendAdditive:
        set(F::One, F::One, F::One, F::One);
        break;
    // The source is scaled by the target's colour and the target's own term is zero: 0.5 over 0.8
    // contributes 0.4. The alpha factors drop the source alpha and keep the target's.
    case kBlendMultiply:
        set(F::DstColor, F::Zero, F::Zero, F::One);
        break;
    default:
        break;
    }
    return target;
}

gpu::RenderState renderState(const PipelineDesc& desc)
{
    gpu::RenderState state;
    state.rasterState.cullMode = cullMode(desc.cullMode);
    state.rasterState.frontCounterClockwise = true;
    state.rasterState.depthBias = desc.depthBias;
    state.rasterState.slopeScaledDepthBias = desc.slopeScaledDepthBias;
    state.depthStencilState.depthTestEnable = desc.depthTest;
    state.depthStencilState.depthWriteEnable = desc.depthWrite;
    // Codes 1 to 8 are cast directly, so they must equal the numeric values of
    // gpu::ComparisonFunc. A code of 0 or 9 gives GreaterOrEqual.
    state.depthStencilState.depthFunc = desc.depthCompare >= 1 && desc.depthCompare <= 8
                                            ? gpu::ComparisonFunc(desc.depthCompare)
                                            : gpu::ComparisonFunc::GreaterOrEqual;
    // The targets all get the same blending; a description cannot blend its attachments
    // differently.
    state.blendState.targets.fill(blendTarget(desc.blend));
    return state;
}

gpu::FramebufferInfo framebufferInfo(const PipelineDesc& desc)
{
    gpu::FramebufferInfo info;
    info.colorFormats = desc.colorFormats;
    info.depthFormat = desc.depthFormat;
    return info;
}

} // namespace orvane::render
