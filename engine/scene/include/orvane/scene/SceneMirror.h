#pragma once

// A service's records of one component type, kept in step with the scene. Physics
// bodies, characters, joints, vehicles, ragdolls and terrain colliders, audio voices,
// animation and timeline states and navigation agents each mirror the entities that
// carry their component: at every step a record leaves when its entity is gone, when
// the component was removed or when the service finds it stale, and a record is built
// for every component that has none.
//
// Records live in a map keyed by Entity (std::map or std::unordered_map). A mirror
// holds the component's storage as it was when the mirror was made, like a view:
// make it right before use. Not thread-safe: the scene's thread uses it.

#include <orvane/scene/ComponentStorage.h>
#include <orvane/scene/Entity.h>
#include <orvane/scene/Registry.h>

namespace orvane {

// Erases every record for which drop(entity, record) is true, after release(entity,
// record) has run for it.
template <typename Records, typename Drop, typename Release>
void dropRecords(Records& records, Drop&& drop, Release&& release)
{
    for (auto it = records.begin(); it != records.end();) {
        if (drop(it->first, it->second)) {
            release(it->first, it->second);
            it = records.erase(it);
        } else {
            ++it;
        }
    }
}

template <typename Component>
class SceneMirror {
public:
    explicit SceneMirror(Registry& registry) : registry_(registry), storage_(registry.storage<Component>()) {}

    // The entity's component, or null when the entity is gone or has none.
    Component* componentOf(Entity entity) const
    {
        return storage_ != nullptr && registry_.valid(entity) ? storage_->tryGet(entity) : nullptr;
    }

    // Erases every record whose entity is gone or has lost the component.
    template <typename Records>
    void dropStale(Records& records) const
    {
        dropStale(
            records, [](Entity, const Component&, const auto&) { return false; }, [](Entity, auto&) {});
    }

    // The same, calling release(entity, record) before a record leaves.
    template <typename Records, typename Release>
    void dropStale(Records& records, Release&& release) const
    {
        dropStale(
            records, [](Entity, const Component&, const auto&) { return false; }, release);
    }

    // The same, also dropping the records for which stale(entity, component, record)
    // is true (built from values that have changed since).
    template <typename Records, typename Stale, typename Release>
    void dropStale(Records& records, Stale&& stale, Release&& release) const
    {
        dropRecords(
            records,
            [&](Entity entity, const auto& record) {
                const Component* component = componentOf(entity);
                return component == nullptr || stale(entity, *component, record);
            },
            release);
    }

    // Calls create(entity, component) for every entity with the component and no
    // record, in the view's order; create may decline to build one (tried again next
    // time). Once dropStale has run, every record has its component, so as many
    // records as components means nothing is new and the walk is skipped.
    template <typename Records, typename Create>
    void addMissing(const Records& records, Create&& create) const
    {
        if (storage_ == nullptr || storage_->size() == records.size()) {
            return;
        }
        for (const Entity entity : registry_.view<Component>()) {
            if (!records.contains(entity)) {
                create(entity, storage_->get(entity));
            }
        }
    }

    // The same walk, also calling refresh(entity, component, record) for the entities
    // that had a record before the walk reached them.
    template <typename Records, typename Create, typename Refresh>
    void addMissing(Records& records, Create&& create, Refresh&& refresh) const
    {
        if (storage_ == nullptr) {
            return;
        }
        for (const Entity entity : registry_.view<Component>()) {
            Component& component = storage_->get(entity);
            if (const auto found = records.find(entity); found == records.end()) {
                create(entity, component);
            } else {
                refresh(entity, component, found->second);
            }
        }
    }

private:
    Registry& registry_;
    ComponentStorage<Component>* storage_;
};

} // namespace orvane
