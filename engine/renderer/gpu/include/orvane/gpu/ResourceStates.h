#pragma once

// How the GPU uses a resource at a point of a command list, as a set of bits, and
// how the CPU may reach a resource's memory. A command list tracks the state of
// every resource it touches and turns each change into a barrier (see
// ICommandList). Read states may be combined (ShaderResource | CopySource); a write
// state stands alone. Plain values.

#include <cstdint>

namespace orvane::gpu {

enum class ResourceStates : std::uint32_t {
    Unknown = 0, // contents undefined: the next use starts from scratch
    Common = 1u << 0,
    ConstantBuffer = 1u << 1,
    VertexBuffer = 1u << 2,
    IndexBuffer = 1u << 3,
    IndirectArgument = 1u << 4,
    ShaderResource = 1u << 5, // read (sampled or loaded) by any shader stage
    UnorderedAccess = 1u << 6,
    RenderTarget = 1u << 7,
    DepthWrite = 1u << 8,
    DepthRead = 1u << 9,
    CopyDest = 1u << 10,
    CopySource = 1u << 11,
    ResolveDest = 1u << 12,
    ResolveSource = 1u << 13,
    Present = 1u << 14,
};

constexpr ResourceStates operator|(ResourceStates a, ResourceStates b)
{
    return ResourceStates(std::uint32_t(a) | std::uint32_t(b));
}
constexpr ResourceStates operator&(ResourceStates a, ResourceStates b)
{
    return ResourceStates(std::uint32_t(a) & std::uint32_t(b));
}
constexpr ResourceStates& operator|=(ResourceStates& a, ResourceStates b)
{
    return a = a | b;
}

enum class CpuAccessMode : std::uint8_t {
    NoAccess,
    Read, // the CPU reads what the GPU wrote (readback)
    Write, // the CPU writes what the GPU reads (upload)
};

} // namespace orvane::gpu
