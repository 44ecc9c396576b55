/*
 * Keeps a map of free ranges by offset and hands out pieces of it. allocate cuts a block from a
 * range and puts the leftovers on either side back; release inserts the range again and joins it
 * to its neighbours. Both change the map and the used count under one mutex. Taken ranges are not
 * recorded, so a caller must give release the same offset and size it was granted.
 */
#include "HeapRanges.h"

#include <iterator>

namespace orvane::render {

HeapRanges::HeapRanges(std::uint64_t capacity)
{
    if (capacity > 0) {
        free_.emplace(0, capacity);
    }
}

std::optional<std::uint64_t> HeapRanges::allocate(std::uint64_t size, std::uint64_t alignment)
{
    if (size == 0) {
        return std::nullopt;
    }
    const std::uint64_t align = alignment == 0 ? 1 : alignment;
    const std::lock_guard lock(mutex_);
    for (auto it = free_.begin(); it != free_.end(); ++it) {
        const auto [start, length] = *it;
        const std::uint64_t remainder = start % align;
        const std::uint64_t padding = remainder == 0 ? 0 : align - remainder;
        // Subtracting instead of adding keeps a huge size from wrapping. A free range at 10 of
        // length 100 with alignment 16 needs 6 bytes of padding, so at most 94 bytes fit.
        if (padding > length || size > length - padding) {
            continue;
        }
        const std::uint64_t offset = start + padding;
        const std::uint64_t after = length - padding - size;
        // start and length are copies, so they outlive the erased node.
        free_.erase(it);
        if (padding > 0) {
            free_.emplace(start, padding);
        }
        if (after > 0) {
            free_.emplace(offset + size, after);
        }
        used_ += size;
        return offset;
    }
    return std::nullopt;
}

void HeapRanges::release(std::uint64_t offset, std::uint64_t size) noexcept
{
    if (size == 0) {
        return;
    }
    try {
        const std::lock_guard lock(mutex_);
        if (size > used_) {
            return;
        }
        // A range that is already free, wholly or in part, is not counted twice.
        const auto following = free_.lower_bound(offset);
        if (following != free_.end() && following->first < offset + size) {
            return;
        }
        if (following != free_.begin()) {
            const auto preceding = std::prev(following);
            if (preceding->first + preceding->second > offset) {
                return;
            }
        }
        const auto it = free_.emplace_hint(following, offset, size);
        used_ -= size;
        const auto next = std::next(it);
        // The following range is absorbed first, so the merge below carries the full length:
        // freeing 16 to 32 between free 0 to 16 and 32 to 64 leaves 0 to 64.
        if (next != free_.end() && offset + size == next->first) {
            it->second += next->second;
            free_.erase(next);
        }
        if (it != free_.begin()) {
            const auto previous = std::prev(it);
            if (previous->first + previous->second == offset) {
                previous->second += it->second;
                free_.erase(it);
            }
        }
    } catch (...) {
        // Out of memory for the map node: the range stays taken, which only wastes it.
    }
}

std::uint64_t HeapRanges::used() const
{
    const std::lock_guard lock(mutex_);
    return used_;
}

} // namespace orvane::render
