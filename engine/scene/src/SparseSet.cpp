#include <orvane/scene/SparseSet.h>

namespace orvane {

std::uint64_t SparseSet::takeStampBlock(std::uint64_t count)
{
    // Starts at 1: stamp 0 marks pages that never held an entity.
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(count, std::memory_order_relaxed);
}

} // namespace orvane
