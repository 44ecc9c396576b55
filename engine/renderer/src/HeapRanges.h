#pragma once

// Which bytes of one of the render context's buffer heaps are taken, apart from any
// device, so the rule can be checked with any alignment: first fit in offset order,
// and a range given back merges with its free neighbours, so space freed by dropped
// buffers is placed again. Locked: ranges come back on whichever thread destroys
// the buffer.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

#include <orvane/renderer/Export.h>

namespace orvane::render {

class ORVANE_RENDERER_API HeapRanges {
public:
    explicit HeapRanges(std::uint64_t capacity);

    // The offset of `size` bytes at a multiple of `alignment` (0 counts as 1) in the
    // lowest free range that holds them, now taken; nothing when none does or size is 0.
    std::optional<std::uint64_t> allocate(std::uint64_t size, std::uint64_t alignment);
    // Frees a range that allocate handed out.
    void release(std::uint64_t offset, std::uint64_t size) noexcept;
    // Bytes in taken ranges (alignment gaps stay free).
    std::uint64_t used() const;

private:
    mutable std::mutex mutex_;
    std::map<std::uint64_t, std::uint64_t> free_; // offset -> size, never touching
    std::uint64_t used_ = 0;
};

} // namespace orvane::render
