/*
 * Pairs stay in the order they were recorded, duplicates included, until take swaps the list for
 * an empty one or clear drops it.
 */
#include "physics/ContactCollector.h"

namespace orvane::physics {

void ContactCollector::record(Entity a, Entity b)
{
    const std::lock_guard lock(mutex_);
    pairs_.emplace_back(a, b);
}

std::vector<EntityPair> ContactCollector::take()
{
    std::vector<EntityPair> taken;
    const std::lock_guard lock(mutex_);
    taken.swap(pairs_);
    return taken;
}

void ContactCollector::clear()
{
    const std::lock_guard lock(mutex_);
    pairs_.clear();
}

} // namespace orvane::physics
