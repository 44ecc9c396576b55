#pragma once

// Graphics pipelines: shaders, vertex input, primitive type, raster, depth and blend
// state, and the binding layouts a pipeline's draws bind, made for one set of
// framebuffer formats (FramebufferInfo). Fixed for every pipeline: one sample,
// depth clipping on, no stencil test, and the viewport and scissor set by the
// graphics state. A pipeline holds its shaders, input layout and binding layouts and
// never changes after creation. Descriptions are plain data.

#include <array>
#include <cstdint>
#include <vector>

#include <orvane/gpu/BindingLayout.h>
#include <orvane/gpu/Framebuffer.h>
#include <orvane/gpu/InputLayout.h>
#include <orvane/gpu/RefCountPtr.h>
#include <orvane/gpu/Shader.h>

namespace orvane::gpu {

enum class PrimitiveType : std::uint8_t {
    PointList,
    LineList,
    TriangleList,
    TriangleStrip,
};

enum class BlendFactor : std::uint8_t {
    Zero,
    One,
    SrcColor,
    InvSrcColor,
    SrcAlpha,
    InvSrcAlpha,
    DstAlpha,
    InvDstAlpha,
    DstColor,
    InvDstColor,
};

enum class BlendOp : std::uint8_t {
    Add,
    Subtract, // source - destination
    ReverseSubtract, // destination - source
    Min,
    Max,
};

enum class ColorMask : std::uint8_t {
    Red = 1u << 0,
    Green = 1u << 1,
    Blue = 1u << 2,
    Alpha = 1u << 3,
    All = Red | Green | Blue | Alpha,
};

struct BlendState {
    static constexpr std::uint32_t kMaxRenderTargets = 8;

    // Colour = src * srcBlend (op) dst * destBlend; alpha likewise with the Alpha fields.
    struct RenderTarget {
        bool blendEnable = false;
        BlendFactor srcBlend = BlendFactor::One;
        BlendFactor destBlend = BlendFactor::Zero;
        BlendOp blendOp = BlendOp::Add;
        BlendFactor srcBlendAlpha = BlendFactor::One;
        BlendFactor destBlendAlpha = BlendFactor::Zero;
        BlendOp blendOpAlpha = BlendOp::Add;
        ColorMask colorWriteMask = ColorMask::All;
        friend bool operator==(const RenderTarget&, const RenderTarget&) = default;
    };

    // Target i blends colour attachment i.
    std::array<RenderTarget, kMaxRenderTargets> targets{};
};

enum class RasterCullMode : std::uint8_t {
    Back,
    Front,
    Off, // no culling
};

struct RasterState {
    RasterCullMode cullMode = RasterCullMode::Back;
    bool frontCounterClockwise = false;
    std::int32_t depthBias = 0; // constant, in units of the depth format's resolution
    float slopeScaledDepthBias = 0.0f;
};

// Depth passes when the fragment's depth compares so against the stored depth.
// AlwaysPass is named so because X11 defines Always.
enum class ComparisonFunc : std::uint8_t {
    Never = 1,
    Less = 2,
    Equal = 3,
    LessOrEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterOrEqual = 7,
    AlwaysPass = 8,
};

struct DepthStencilState {
    bool depthTestEnable = true;
    bool depthWriteEnable = true;
    ComparisonFunc depthFunc = ComparisonFunc::Less;
};

struct RenderState {
    BlendState blendState;
    DepthStencilState depthStencilState;
    RasterState rasterState;
};

struct GraphicsPipelineDesc {
    PrimitiveType primType = PrimitiveType::TriangleList;
    InputLayoutHandle inputLayout; // null: no vertex input
    ShaderHandle VS; // required
    ShaderHandle PS; // null: no fragment stage (depth only)
    RenderState renderState;
    // Descriptor sets 0, 1, ... in this order.
    std::vector<BindingLayoutHandle> bindingLayouts;
};

class IGraphicsPipeline : public IResource {
public:
    virtual const GraphicsPipelineDesc& getDesc() const = 0;
    virtual const FramebufferInfo& getFramebufferInfo() const = 0;
};

using GraphicsPipelineHandle = RefCountPtr<IGraphicsPipeline>;

} // namespace orvane::gpu
