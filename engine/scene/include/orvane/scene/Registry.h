#pragma once

// The entity registry of a scene: creates and destroys entity handles and keeps one
// ComponentStorage per component type, created on the first emplace of that type.
//
// Handles: see Entity.h. A destroyed entity's index is reused, most recently freed
// first, with its version bumped; at most 2^20 - 1 entities live at once.
//
// Storages are keyed by componentTypeKey<T>(), so every library of the process finds
// the same storage for a type. Each storage keeps its type's full name; a typed
// lookup that finds a storage of another name under its key (two names hashing to
// one key) throws std::logic_error naming both types instead of sharing the storage. A storage is created by the library that first
// emplaces its type and uses that library's code for its type-erased operations:
// that library must stay loaded while the registry holds the storage.
//
// Not thread-safe: one thread changes a registry at a time, and readers on other
// threads need the owner's synchronisation.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <orvane/scene/ComponentStorage.h>
#include <orvane/scene/ComponentType.h>
#include <orvane/scene/Entity.h>
#include <orvane/scene/Export.h>
#include <orvane/scene/SparseSet.h>
#include <orvane/scene/View.h>

namespace orvane {

class ORVANE_SCENE_API Registry {
public:
    // Live entities at most: every index but the null handle's.
    static constexpr std::size_t kMaxEntities = kEntityIndexMask;

    Registry();
    ~Registry();
    // Views and callers hold pointers into the storages: a registry stays where it is.
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // ----- Entities

    // A new live entity; the null handle when every index is in use.
    Entity create();
    // Removes every component of the entity and frees its index; false for a handle
    // that is not valid.
    bool destroy(Entity entity);
    // True when the handle names a live entity with exactly this version.
    bool valid(Entity entity) const
    {
        const std::uint32_t index = entityIndex(entity);
        return index < slots_.size() && slots_[index] == entity;
    }
    // Destroys every entity (all handles become invalid); the storages stay, empty.
    void clear();
    std::size_t entityCount() const { return alive_; }

    // ----- Components. `entity` must be valid where noted.

    // Attaches a new T (the entity is valid and has no T yet).
    template <typename T, typename... Args>
    T& emplace(Entity entity, Args&&... args)
    {
        assert(valid(entity) && "emplace on an invalid entity");
        return ensureStorage<T>().emplace(entity, std::forward<Args>(args)...);
    }

    // Attaches a new T or replaces the whole existing one (the entity is valid).
    template <typename T, typename... Args>
    T& emplaceOrReplace(Entity entity, Args&&... args)
    {
        assert(valid(entity) && "emplaceOrReplace on an invalid entity");
        return ensureStorage<T>().emplaceOrReplace(entity, std::forward<Args>(args)...);
    }

    // Replaces the whole T of an entity that has one.
    template <typename T, typename... Args>
    T& replace(Entity entity, Args&&... args)
    {
        return existingStorage<T>().replace(entity, std::forward<Args>(args)...);
    }

    // Removes the listed components the entity has; returns how many it had. Any
    // handle is accepted.
    template <typename... Ts>
    std::size_t remove(Entity entity)
    {
        static_assert(sizeof...(Ts) > 0);
        return (std::size_t{0} + ... + removeOne<Ts>(entity));
    }

    // The entity's T (or a tuple of references for several types); it must have them.
    template <typename... Ts>
    decltype(auto) get(Entity entity)
    {
        static_assert(sizeof...(Ts) > 0);
        if constexpr (sizeof...(Ts) == 1) {
            return (existingStorage<Ts...>().get(entity));
        } else {
            return std::forward_as_tuple(get<Ts>(entity)...);
        }
    }
    template <typename... Ts>
    decltype(auto) get(Entity entity) const
    {
        static_assert(sizeof...(Ts) > 0);
        if constexpr (sizeof...(Ts) == 1) {
            return (existingStorage<Ts...>().get(entity));
        } else {
            return std::forward_as_tuple(get<Ts>(entity)...);
        }
    }

    // The entity's T, or null when it has none. Any handle is accepted.
    template <typename T>
    T* tryGet(Entity entity)
    {
        ComponentStorage<T>* found = storage<T>();
        return found == nullptr ? nullptr : found->tryGet(entity);
    }
    template <typename T>
    const T* tryGet(Entity entity) const
    {
        const ComponentStorage<T>* found = storage<T>();
        return found == nullptr ? nullptr : found->tryGet(entity);
    }

    template <typename... Ts>
    bool allOf(Entity entity) const
    {
        return (hasOne<Ts>(entity) && ...);
    }
    template <typename... Ts>
    bool anyOf(Entity entity) const
    {
        return (hasOne<Ts>(entity) || ...);
    }

    // ----- Storages

    // The storage of T, or null when no T was ever emplaced. Never creates one.
    template <typename T>
    ComponentStorage<T>* storage()
    {
        return static_cast<ComponentStorage<T>*>(findStorage(componentTypeKey<T>(), componentTypeName<T>()));
    }
    template <typename T>
    const ComponentStorage<T>* storage() const
    {
        return static_cast<const ComponentStorage<T>*>(findStorage(componentTypeKey<T>(), componentTypeName<T>()));
    }

    // The storage of T, created (empty, after all existing ones) when missing.
    template <typename T>
    ComponentStorage<T>& ensureStorage()
    {
        if (ComponentStorage<T>* found = storage<T>()) {
            return *found;
        }
        return static_cast<ComponentStorage<T>&>(addStorage(std::make_unique<ComponentStorage<T>>()));
    }

    // The storage with this key, or null.
    SparseSet* findStorage(std::uint64_t typeKey) const
    {
        const auto found = storageByKey_.find(typeKey);
        return found == storageByKey_.end() ? nullptr : found->second;
    }

    // The storage of the type with this key and name, or null. A storage under the
    // key whose type has another name is a key collision: handing it out would let
    // two types share memory, so it throws std::logic_error naming both types.
    SparseSet* findStorage(std::uint64_t typeKey, std::string_view typeName) const
    {
        SparseSet* found = findStorage(typeKey);
        // Within one library both names point at the same text; compare only across libraries.
        if (found != nullptr && found->typeName().data() != typeName.data() && found->typeName() != typeName)
            [[unlikely]] {
            throwKeyCollision(found->typeName(), typeName);
        }
        return found;
    }

    std::size_t storageCount() const { return storages_.size(); }

    // Calls f(SparseSet&) for every storage in creation order.
    template <typename F>
    void eachStorage(F&& f)
    {
        for (const auto& storage : storages_) {
            f(*storage);
        }
    }
    template <typename F>
    void eachStorage(F&& f) const
    {
        for (const auto& storage : storages_) {
            f(static_cast<const SparseSet&>(*storage));
        }
    }

    // ----- Views (see View.h for the order of the walk)

    template <typename... Ts>
    View<Ts...> view()
    {
        return View<Ts...>(storageForView<Ts>()...);
    }
    template <typename... Ts>
    View<const Ts...> view() const
    {
        return View<const Ts...>(storage<std::remove_const_t<Ts>>()...);
    }

private:
    template <typename T>
    ComponentStorage<T>& existingStorage()
    {
        ComponentStorage<T>* found = storage<T>();
        assert(found != nullptr && "no entity has this component");
        return *found;
    }
    template <typename T>
    const ComponentStorage<T>& existingStorage() const
    {
        const ComponentStorage<T>* found = storage<T>();
        assert(found != nullptr && "no entity has this component");
        return *found;
    }

    template <typename T>
    StorageFor<T>* storageForView()
    {
        return storage<std::remove_const_t<T>>();
    }

    template <typename T>
    std::size_t removeOne(Entity entity)
    {
        ComponentStorage<T>* found = storage<T>();
        return found != nullptr && found->remove(entity) ? 1 : 0;
    }

    template <typename T>
    bool hasOne(Entity entity) const
    {
        const ComponentStorage<T>* found = storage<T>();
        return found != nullptr && found->contains(entity);
    }

    [[noreturn]] static void throwKeyCollision(std::string_view stored, std::string_view requested);
    SparseSet& addStorage(std::unique_ptr<SparseSet> storage);
    void release(std::uint32_t index);

    // Per index: the live handle, or for a free index the next free index (in the
    // index bits) and the version its next entity gets.
    std::vector<Entity> slots_;
    std::uint32_t freeHead_ = kEntityIndexMask;
    std::size_t alive_ = 0;
    std::vector<std::unique_ptr<SparseSet>> storages_;
    std::unordered_map<std::uint64_t, SparseSet*> storageByKey_;
};

} // namespace orvane
