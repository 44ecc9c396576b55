#pragma once

// The bindless texture table: every sampled texture of the scene in one descriptor
// array (descriptor set 1 of the renderer's pipelines), found by shaders through a
// 32-bit index. Registering a texture hands out an index, releasing gives it back
// (last released first); kInvalidBindlessIndex means no texture and is never handed
// out. The table works in the device's bindless mode:
//
// - Full: one update-after-bind, partially bound table of kBindlessCapacity entries,
//   written at registration. An entry may be rewritten while frames that do not read
//   it are in flight; frames that read a released index still see its texture.
// - Fallback (GPUs without descriptor indexing): kFallbackBindlessCapacity entries
//   kept on the CPU, and one plain table per frame slot, rewritten in full by
//   flush() (the frame driver calls it once the slot's previous frame has completed,
//   before the frame's first pass records), empty entries showing a 1x1 transparent
//   black texture. A frame sees the registrations made before its flush;
//   registering between flush() and endFrame() is an error, since that frame's table
//   could not show the texture. A table holds its textures until it is rewritten.
//
// In both modes a released index keeps its texture alive until the entry is written
// again. Failures throw rhi::VulkanError: "could not create the bindless descriptor
// layout" / "... table" (VK_ERROR_INITIALIZATION_FAILED) at construction, "bindless
// texture table is full" (VK_ERROR_OUT_OF_POOL_MEMORY) and a registration after the
// flush (VK_ERROR_UNKNOWN), both changing nothing. Thread-safe: one lock guards the
// indices and the descriptor writes; binding the table while recording needs none.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <orvane/frame/Export.h>
#include <orvane/frame/Fwd.h>
#include <orvane/gpu/Format.h>

namespace orvane::render {

class BindlessSlots;

inline constexpr std::uint32_t kBindlessCapacity = 16384;
inline constexpr std::uint32_t kInvalidBindlessIndex = 0xFFFFFFFFu;

class ORVANE_FRAME_API BindlessTable {
public:
    // `device` is not owned and must outlive the table; `frameSlots` is the number of
    // frames in flight (fallback mode: one table each).
    explicit BindlessTable(gpu::IDevice* device, std::uint32_t frameSlots = 2);
    ~BindlessTable();

    BindlessTable(const BindlessTable&) = delete;
    BindlessTable& operator=(const BindlessTable&) = delete;

    // A new index showing `texture` in `format` (UNKNOWN: the texture's), all mip
    // levels and array slices.
    std::uint32_t registerTexture(gpu::ITexture* texture, gpu::Format format);
    // Gives the index back; kInvalidBindlessIndex, and an index not handed out, are ignored.
    void releaseTexture(std::uint32_t index);

    // Starts a frame on `frameSlot` (taken modulo the frame slot count): in the
    // fallback mode rewrites that slot's table from the registered textures and makes
    // it table().
    void flush(std::uint32_t frameSlot);
    // The frame's recording is done: registration is open again.
    void endFrame();

    gpu::IBindingLayout* layout() const { return layout_; }
    // The table to bind: in the fallback mode, the one of the slot last flushed.
    gpu::IDescriptorTable* table() const;
    rhi::BindlessMode mode() const { return mode_; }
    std::uint32_t capacity() const;

private:
    struct Entry {
        gpu::TextureHandle texture;
        gpu::Format format = gpu::Format::UNKNOWN;
    };

    void writeAll(gpu::IDescriptorTable* table);

    gpu::IDevice* device_;
    const rhi::BindlessMode mode_;
    gpu::BindingLayoutHandle layout_;
    std::vector<gpu::DescriptorTableHandle> tables_; // one, or one per frame slot
    gpu::TextureHandle dummy_; // fallback: what empty entries show
    mutable std::mutex mutex_;
    std::unique_ptr<BindlessSlots> slots_;
    std::vector<Entry> entries_; // fallback: what the next flush writes
    std::uint32_t current_ = 0; // the table of the frame being recorded
    bool flushed_ = false; // fallback: between flush() and endFrame()
};

} // namespace orvane::render
