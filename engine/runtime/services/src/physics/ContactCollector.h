#pragma once

// The pairs of entities that started touching during one step: reported by Bullet's
// contact-started callback for bodies and by the character updates, taken by the
// simulation. Thread-safe.

#include <mutex>
#include <utility>
#include <vector>

#include <orvane/scene/Entity.h>

namespace orvane::physics {

using EntityPair = std::pair<Entity, Entity>;

class ContactCollector {
public:
    void record(Entity a, Entity b);
    std::vector<EntityPair> take();
    void clear();

private:
    std::mutex mutex_;
    std::vector<EntityPair> pairs_;
};

} // namespace orvane::physics
