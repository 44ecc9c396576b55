#pragma once

// The entities whose script component the runner has already considered, whether or
// not an instance came of it: a slot per entity index holding the handle, so the
// end-of-step walk over every script component asks with one array read.

#include <vector>

#include <orvane/scene/Entity.h>

namespace orvane {

class KnownEntities {
public:
    bool contains(Entity entity) const
    {
        const std::uint32_t index = entityIndex(entity);
        return index < slots_.size() && slots_[index] == entity;
    }

    void insert(Entity entity)
    {
        const std::uint32_t index = entityIndex(entity);
        if (isNull(entity)) {
            return;
        }
        if (index >= slots_.size()) {
            slots_.resize(index + 1, Entity(nullEntity));
        }
        slots_[index] = entity;
    }

    void erase(Entity entity)
    {
        if (contains(entity)) {
            slots_[entityIndex(entity)] = nullEntity;
        }
    }

    void clear() { slots_.clear(); }

private:
    std::vector<Entity> slots_;
};

} // namespace orvane
