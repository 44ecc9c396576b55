#pragma once

// The small blocks of a Lua state. Most of what scripts allocate is small (tables and
// their parts, closures, short strings) and lives for a step or less, so blocks of up
// to kLargestBlock bytes come from free lists by size class, carved from chunks that
// the pool keeps until it is destroyed; they cost a few instructions where malloc
// and free cost a hundred. The caller tells a block's size on release, as Lua does.
// One thread at a time.

#include <array>
#include <cstddef>

namespace orvane {

class LuaBlockPool {
public:
    static constexpr std::size_t kLargestBlock = 256;

    LuaBlockPool() = default;
    ~LuaBlockPool();
    LuaBlockPool(const LuaBlockPool&) = delete;
    LuaBlockPool& operator=(const LuaBlockPool&) = delete;

    // A block of `size` bytes (1 to kLargestBlock), aligned to 16; null when no chunk
    // could be had.
    void* allocate(std::size_t size);
    // Takes back a block that allocate(size) gave, for the same class of sizes.
    void release(void* block, std::size_t size);
    // Whether two sizes share a class (a block of one serves the other).
    static bool sameClass(std::size_t a, std::size_t b) { return classOf(a) == classOf(b); }

private:
    static constexpr std::size_t kStep = 16;
    static constexpr std::size_t kClassCount = kLargestBlock / kStep + 1;
    static constexpr std::size_t kChunkBytes = std::size_t{64} << 10;

    static std::size_t classOf(std::size_t size) { return (size + kStep - 1) / kStep; }

    std::array<void*, kClassCount> free_{};
    void* chunks_ = nullptr; // each chunk's first word links the one made before it
    char* unused_ = nullptr; // the newest chunk's blocks not handed out yet
    char* unusedEnd_ = nullptr;
};

} // namespace orvane
