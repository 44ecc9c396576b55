#include "lua/LuaBlockPool.h"

#include <cstdlib>

namespace orvane {

namespace {

// A chunk's header keeps its blocks aligned to 16.
constexpr std::size_t kChunkHeader = 16;

} // namespace

LuaBlockPool::~LuaBlockPool()
{
    while (chunks_ != nullptr) {
        void* next = *static_cast<void**>(chunks_);
        std::free(chunks_);
        chunks_ = next;
    }
}

void* LuaBlockPool::carve(std::size_t bytes)
{
    if (static_cast<std::size_t>(unusedEnd_ - unused_) < bytes) {
        // What is left of the old chunk is smaller than the block; it stays unused.
        void* chunk = std::malloc(kChunkBytes);
        if (chunk == nullptr) {
            return nullptr;
        }
        *static_cast<void**>(chunk) = chunks_;
        chunks_ = chunk;
        unused_ = static_cast<char*>(chunk) + kChunkHeader;
        unusedEnd_ = static_cast<char*>(chunk) + kChunkBytes;
    }
    void* block = unused_;
    unused_ += bytes;
    return block;
}

} // namespace orvane
