/*
 * Checks placementOffset() with a table of fill levels, sizes and alignments in a 64 MiB heap,
 * where an empty optional means that the block is refused.
 */
#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include "HeapPlacement.h"

namespace orvane::render {
namespace {

TEST(HeapPlacement, ABlockGoesBehindWhatIsTakenAtItsAlignmentOrNowhere)
{
    constexpr std::uint64_t kHeap = 64ull << 20;
    struct Case {
        const char* name;
        std::uint64_t used;
        std::uint64_t size;
        std::uint64_t alignment;
        std::optional<std::uint64_t> offset;
    };
    // In the padding case the next multiple of 256 after kHeap - 200 is kHeap itself, so nothing
    // is left for the 100 bytes, although they would fit unaligned.
    const Case cases[] = {
        {"first of two 100-byte blocks", 0, 100, 256, 0},
        {"second of two 100-byte blocks", 100, 100, 256, 256},
        {"already aligned", 512, 100, 256, 512},
        {"alignment 0 counts as 1", 101, 100, 0, 101},
        {"exactly filling the heap", kHeap - 100, 100, 4, kHeap - 100},
        {"one byte too many", kHeap - 99, 100, 1, std::nullopt},
        {"the padding pushes it out", kHeap - 200, 100, 256, std::nullopt},
        {"larger than a heap", 0, kHeap + 1, 1, std::nullopt},
        {"an alignment beyond the heap", 1, 1, ~0ull, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placementOffset(c.used, c.size, c.alignment, kHeap), c.offset);
    }
}

} // namespace
} // namespace orvane::render
