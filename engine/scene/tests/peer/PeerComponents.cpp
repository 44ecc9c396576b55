/*
 * Each function names the component type inside the peer library, so the lookup by type happens on
 * this side; absent components give -1 or null.
 */
#include "PeerComponents.h"

namespace orvane::peer {

void giveHealth(Registry& registry, Entity entity, int points)
{
    registry.emplace<Health>(entity, points);
}

int healthOf(const Registry& registry, Entity entity)
{
    const Health* health = registry.tryGet<Health>(entity);
    return health != nullptr ? health->points : -1;
}

// The pointer leads into the stored component, not to a copy.
const std::string* labelOf(const Registry& registry, Entity entity)
{
    const Label* label = registry.tryGet<Label>(entity);
    return label != nullptr ? &label->text : nullptr;
}

const SparseSet* labelStorage(const Registry& registry)
{
    return registry.storage<Label>();
}

} // namespace orvane::peer
