#pragma once

// The render graph's image handle and the descriptions of the images a graph uses:
// transient images (made for the frame from the frame slot's pool) and imported ones
// (the output image, capture targets). Plain values. A handle means something only to
// the graph that returned it.

#include <cstdint>

#include <orvane/frame/BindlessTable.h>
#include <orvane/gpu/Format.h>
#include <orvane/gpu/Texture.h>

namespace orvane::render {

struct RGImage {
    static constexpr std::uint32_t kInvalidIndex = 0xFFFFFFFFu;

    std::uint32_t index = kInvalidIndex;

    bool valid() const { return index != kInvalidIndex; }
    friend bool operator==(const RGImage&, const RGImage&) = default;
};

struct TransientImageDesc {
    gpu::Format format = gpu::Format::UNKNOWN;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// A texture that outlives the frame (a swapchain image, a capture target, an atlas or
// pool kept across frames) with its slot in the bindless table, as the graph imports it.
struct BindlessTexture {
    gpu::TextureHandle texture;
    std::uint32_t bindlessIndex = kInvalidBindlessIndex; // not in the bindless table
};

// What happens to an attachment's contents when its pass begins. Only Clear has an
// effect; DontCare (what copyTo stores) behaves like Load.
enum class LoadOp : std::uint8_t {
    Load = 0,
    Clear = 1,
    DontCare = 2,
};

} // namespace orvane::render
