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
    // could be had. Inline: a state allocates for nearly every table it makes.
    void* allocate(std::size_t size)
    {
        const std::size_t sizeClass = classOf(size);
        if (void* block = free_[sizeClass]) {
            free_[sizeClass] = *static_cast<void**>(block);
            return block;
        }
        return carve(sizeClass * kStep);
    }

    // Takes back a block that allocate(size) gave, for the same class of sizes.
    void release(void* block, std::size_t size)
    {
        const std::size_t sizeClass = classOf(size);
        *static_cast<void**>(block) = free_[sizeClass];
        free_[sizeClass] = block;
    }
    // Whether two sizes share a class (a block of one serves the other).
    static bool sameClass(std::size_t a, std::size_t b) { return classOf(a) == classOf(b); }

private:
    static constexpr std::size_t kStep = 16;
    static constexpr std::size_t kClassCount = kLargestBlock / kStep + 1;
    static constexpr std::size_t kChunkBytes = std::size_t{64} << 10;

    static std::size_t classOf(std::size_t size) { return (size + kStep - 1) / kStep; }
    // A new block of `bytes` from the newest chunk, or from a new one.
    void* carve(std::size_t bytes);

    std::array<void*, kClassCount> free_{};
    void* chunks_ = nullptr; // each chunk's first word links the one made before it
    char* unused_ = nullptr; // the newest chunk's blocks not handed out yet
    char* unusedEnd_ = nullptr;
};

} // namespace orvane
