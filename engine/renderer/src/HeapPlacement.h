#pragma once

// Where a placed buffer goes in one of the render context's heaps, apart from any
// device, so the rule can be checked with any alignment.

#include <cstdint>
#include <optional>

namespace orvane::render {

// The offset of a block of `size` bytes aligned to `alignment` (0 counts as 1) in a
// heap of `capacity` bytes whose first `used` bytes are taken: `used` rounded up to
// the alignment, or nothing when the block does not fit behind it.
inline std::optional<std::uint64_t> placementOffset(
    std::uint64_t used, std::uint64_t size, std::uint64_t alignment, std::uint64_t capacity)
{
    const std::uint64_t align = alignment == 0 ? 1 : alignment;
    const std::uint64_t remainder = used % align;
    const std::uint64_t padding = remainder == 0 ? 0 : align - remainder;
    if (used > capacity || padding > capacity - used || size > capacity - used - padding) {
        return std::nullopt;
    }
    return used + padding;
}

} // namespace orvane::render
