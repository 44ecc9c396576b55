#pragma once

// The bindless texture table: the scene's sampled textures, found by shaders through
// a 32-bit index in the push constants and in the object and frame data (descriptor
// set 1 of the renderer's pipelines). Registering a texture hands out an index,
// releasing gives it back (last released first); kInvalidBindlessIndex means no
// texture and is never handed out. The table works in the device's bindless mode:
//
// - Full: one update-after-bind, partially bound table of kBindlessCapacity entries,
//   written at registration. An entry may be rewritten while frames that do not read
//   it are in flight; frames that read a released index still see its texture.
// - Fallback (GPUs without descriptor indexing): one texture array per class: sRGB
//   colour (SRGBA8), linear data (RGBA8) and HDR (RGBA16F), each layer a square of
//   the class size with its whole mip chain. Registering a texture of a class copies
//   it into a free layer of its class (scaled, each level from the source level
//   nearest in size), recorded and submitted at once; its index is class x
//   kBindlessClassLayers + layer, handed out per class as above. A full class array
//   is replaced by one of twice the layers (up to the layer limit), the old layers
//   copied, and shown from the next flush() on. Other textures (render targets, depth
//   and other formats, textures that do not keep their initial state or are viewed
//   in another format) get an index of the direct range that shaders do not read
//   through the table: the passes that own such images bind them themselves, found
//   with texture(). One descriptor table per frame slot shows the class arrays;
//   flush(), which the render graph's execute calls for the frame (GraphRuntime::
//   bindless) once the slot's previous frame has completed and the frame's transient
//   images are acquired, before its first pass records, writes the slot's table
//   and makes it table(); execute calls endFrame() when it returns or throws.
//   Registering a class texture between flush() and endFrame() is an error, since
//   that frame's table could not show it; direct textures may be registered at any
//   time.
//
// In both modes the table keeps every registered texture alive until its index is
// released (texture() returns it). Failures throw rhi::VulkanError: "could not
// create the bindless descriptor layout" / "... table" / "... texture class"
// (VK_ERROR_INITIALIZATION_FAILED) at construction and when a class grows, "bindless
// texture table is full" (VK_ERROR_OUT_OF_POOL_MEMORY) and a class registration after
// the flush (VK_ERROR_UNKNOWN), all changing nothing. Thread-safe: one lock guards
// the indices, the copies and the descriptor writes; binding the table while
// recording needs none.

#include <cstdint>
#include <memory>

#include <orvane/frame/Export.h>
#include <orvane/frame/Fwd.h>
#include <orvane/gpu/Format.h>

namespace orvane::render {

inline constexpr std::uint32_t kBindlessCapacity = 16384;
inline constexpr std::uint32_t kInvalidBindlessIndex = 0xFFFFFFFFu;

// Fallback mode: the index range of each class; index = class x this + layer.
inline constexpr std::uint32_t kBindlessClassLayers = 2048;

enum class BindlessClass : std::uint8_t {
    Color = 0, // SRGBA8
    Data = 1, // RGBA8
    Hdr = 2, // RGBA16F
    Direct = 3, // kept, not copied: bound by the passes that own them
};
inline constexpr std::uint32_t kBindlessCopiedClasses = 3;

struct BindlessFallbackOptions {
    std::uint32_t classSize = 512; // texels per side of a layer
    std::uint32_t initialLayers = 8; // of each class array
    // Layers a class may grow to, at most kBindlessClassLayers and the device's
    // array layers.
    std::uint32_t layerLimit = kBindlessClassLayers;
};

class ORVANE_FRAME_API BindlessTable {
public:
    // `device` is not owned and must outlive the table; `frameSlots` is the number of
    // frames in flight (fallback mode: one table each).
    explicit BindlessTable(gpu::IDevice* device, std::uint32_t frameSlots = 2, BindlessFallbackOptions options = {});
    ~BindlessTable();

    BindlessTable(const BindlessTable&) = delete;
    BindlessTable& operator=(const BindlessTable&) = delete;

    // A new index showing `texture` in `format` (UNKNOWN: the texture's), all mip
    // levels and array slices.
    std::uint32_t registerTexture(gpu::ITexture* texture, gpu::Format format);
    // Gives the index back; kInvalidBindlessIndex, and an index not handed out, are ignored.
    void releaseTexture(std::uint32_t index);
    // The texture registered at `index`; null for an index not handed out.
    gpu::ITexture* texture(std::uint32_t index) const;

    // Starts a frame on `frameSlot` (taken modulo the frame slot count): in the
    // fallback mode writes that slot's table and makes it table().
    void flush(std::uint32_t frameSlot);
    // The frame's recording is done: registration is open again.
    void endFrame();

    gpu::IBindingLayout* layout() const;
    // The table to bind: in the fallback mode, the one of the slot last flushed.
    gpu::IDescriptorTable* table() const;
    rhi::BindlessMode mode() const;
    // Indices that may be live at once.
    std::uint32_t capacity() const;

    // Fallback mode: the class an index belongs to, and the layers its class array
    // holds now.
    static BindlessClass classOf(std::uint32_t index);
    std::uint32_t classLayers(BindlessClass bindlessClass) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace orvane::render
