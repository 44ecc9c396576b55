#pragma once

// How the renderer describes a graphics pipeline: its shaders by file name and
// entry point, a vertex layout code, raster, depth and blend codes and its
// attachment formats. The render context turns a description into a pipeline of
// the rendering layer; the functions below give the pieces of that translation.
//
// Fixed for every pipeline: triangle lists, counter-clockwise front faces, depth
// clipping, no stencil, one sample, the blend mode on every colour attachment (add,
// all channels written), and the binding layouts frame layout (set 0) and bindless
// table (set 1). Plain data; the functions keep no state.

#include <cstdint>
#include <string>
#include <vector>

#include <orvane/frame/Export.h>
#include <orvane/gpu/Format.h>
#include <orvane/gpu/Framebuffer.h>
#include <orvane/gpu/InputLayout.h>
#include <orvane/gpu/Pipeline.h>

namespace orvane::render {

// Vertex layout codes (buffer 0 the vertex buffer, buffer 1 the skinning buffer);
// 8 and above read as kVertexLayoutNone.
inline constexpr std::uint8_t kVertexLayoutNone = 0; // the vertex shader makes its vertices
inline constexpr std::uint8_t kVertexLayoutMesh = 1; // position, normal, texcoord, tangent; 48 bytes
inline constexpr std::uint8_t kVertexLayoutPosition = 2; // position of the 48-byte mesh vertex
inline constexpr std::uint8_t kVertexLayoutSkinned = 3; // mesh + indices and weights; 24 bytes
inline constexpr std::uint8_t kVertexLayoutSkinnedDepth = 4; // the same, for shadow and depth pipelines
inline constexpr std::uint8_t kVertexLayoutColoredLine = 5; // position, 8-bit colour; 16 bytes
inline constexpr std::uint8_t kVertexLayoutScreen2D = 6; // 2D position, texcoord, colour; 32 bytes
inline constexpr std::uint8_t kVertexLayoutParticle = 7; // position, texcoord, colour; 36 bytes

// Blend mode codes; others read as opaque.
inline constexpr std::uint8_t kBlendOpaque = 0; // blending off
inline constexpr std::uint8_t kBlendAlpha = 1; // src * src.a + dst * (1 - src.a); alpha src + dst * (1 - src.a)
inline constexpr std::uint8_t kBlendAdditive = 2; // src + dst, colour and alpha
inline constexpr std::uint8_t kBlendMultiply = 3; // src * dst; destination alpha kept

struct PipelineDesc {
    std::string name; // for the failure message only
    std::string vertexShader; // shader file name without ".spv"
    const char* vertexEntry = "VSMain";
    std::string fragmentShader; // empty: no fragment stage (depth only)
    const char* fragmentEntry = "PSMain";
    std::uint8_t vertexLayout = kVertexLayoutNone;
    std::uint8_t cullMode = 2; // 0 back faces, 1 front faces, 2 (and others) none
    bool depthTest = false;
    bool depthWrite = false;
    // 1 never, 2 less, 3 equal, 4 less-or-equal, 5 greater, 6 not-equal,
    // 7 greater-or-equal, 8 always; others read as 7. Scene depth is reversed.
    std::uint8_t depthCompare = 7;
    std::int32_t depthBias = 0;
    float slopeScaledDepthBias = 0.0f;
    std::uint8_t blend = kBlendOpaque;
    std::vector<gpu::Format> colorFormats;
    gpu::Format depthFormat = gpu::Format::UNKNOWN; // UNKNOWN: no depth attachment
};

// The attributes of a vertex layout code; empty for kVertexLayoutNone and codes of 8
// and above.
ORVANE_FRAME_API std::vector<gpu::VertexAttributeDesc> vertexAttributes(std::uint8_t vertexLayout);
// The blend of one colour attachment for a blend mode code.
ORVANE_FRAME_API gpu::BlendState::RenderTarget blendTarget(std::uint8_t blend);
// Raster, depth and blend state: the fixed state with the description's codes.
ORVANE_FRAME_API gpu::RenderState renderState(const PipelineDesc& desc);
// The attachment formats, one sample.
ORVANE_FRAME_API gpu::FramebufferInfo framebufferInfo(const PipelineDesc& desc);

} // namespace orvane::render
