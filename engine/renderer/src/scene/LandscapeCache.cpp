/*
 * Finds, stamps and expires the landscape entries by a 64-bit key.
 */
#include "LandscapeCache.h"

#include <bit>

namespace orvane::render {

std::uint64_t LandscapeCache::key(Entity entity, const Scene& scene, LandscapeKind kind)
{
    const auto address = static_cast<std::uint64_t>(std::bit_cast<std::uintptr_t>(&scene));
    // Multiplying by 4 frees the low two bits for the kind: entity 5 contributes 20, and Terrain
    // or Foliage flips bit 0 or 1.
    return (std::uint64_t{toIntegral(entity)} * 4) ^ (address * 0x9e3779b97f4a7c15ull) ^
           static_cast<std::uint64_t>(kind);
}

LandscapeEntry& LandscapeCache::use(std::uint64_t key, std::uint64_t frame)
{
    LandscapeEntry& entry = entries_[key];
    entry.lastUsedFrame = frame;
    return entry;
}

void LandscapeCache::prune(std::uint64_t frame)
{
    // An entry last used in frame 100 survives frame 400 and goes at 401.
    std::erase_if(entries_,
                  [frame](const auto& item) { return item.second.lastUsedFrame + kLandscapeEntryFrames < frame; });
}

} // namespace orvane::render
