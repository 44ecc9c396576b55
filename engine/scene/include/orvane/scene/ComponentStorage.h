#pragma once

// The storage of one component type: a sparse set of entities plus their values in
// pages (componentPageOf). Pages never move, so a component's address stays the
// same while other components of its type are added; a removal moves the last value
// into the freed position (the only way a value changes its address).
//
// A component type that declares `static constexpr bool kCountsChanges = true;`
// has its storage count every call that may change a value: each hand-out of a
// mutable reference or pointer (get, tryGet, valueAt, pageAt on a non-const
// storage, so mutable views too), every addition and removal, and clear. While
// changes() stays the same, no value of that type changed, so a reader can keep
// what it derived from them; a reference kept from before escapes the count.

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include <orvane/scene/ComponentType.h>
#include <orvane/scene/Entity.h>
#include <orvane/scene/SparseSet.h>

namespace orvane {

template <typename T>
concept CountsComponentChanges = requires { requires T::kCountsChanges; };

template <typename T>
class ComponentStorage final : public SparseSet {
    static_assert(std::is_same_v<T, std::remove_cvref_t<T>>, "store plain component types");
    static_assert(std::is_move_constructible_v<T>, "components must be move-constructible");

public:
    ComponentStorage() : SparseSet(componentTypeKey<T>(), componentTypeName<T>(), std::is_copy_constructible_v<T>) {}

    ~ComponentStorage() override
    {
        destroyValues();
        for (std::size_t page = 0; page < pageCount_; ++page) {
            ::operator delete(pages_[page], std::align_val_t{alignof(T)});
        }
    }

    // Attaches a new component built from the arguments (aggregates too). The entity
    // must not have one yet. If construction throws, nothing changes.
    template <typename... Args>
    T& emplace(Entity entity, Args&&... args)
    {
        assert(!contains(entity) && "entity already has this component");
        std::uint32_t& slot = sparseSlot(entityIndex(entity));
        reservePacked();
        const std::size_t position = size();
        if (position == componentPageBegin(pageCount_)) {
            addPage();
        }
        T* value = std::construct_at(address(position), std::forward<Args>(args)...);
        appendEntity(entity, slot);
        noteChange();
        return *value;
    }

    // Replaces the whole value of an entity that has the component.
    template <typename... Args>
    T& replace(Entity entity, Args&&... args)
    {
        T& value = get(entity);
        value = T(std::forward<Args>(args)...);
        return value;
    }

    template <typename... Args>
    T& emplaceOrReplace(Entity entity, Args&&... args)
    {
        if (contains(entity)) {
            return replace(entity, std::forward<Args>(args)...);
        }
        return emplace(entity, std::forward<Args>(args)...);
    }

    // The entity must have the component.
    T& get(Entity entity)
    {
        assert(contains(entity) && "entity has no such component");
        noteChange();
        return *address(positionOf(entity));
    }
    const T& get(Entity entity) const
    {
        assert(contains(entity) && "entity has no such component");
        return *address(positionOf(entity));
    }

    T* tryGet(Entity entity)
    {
        if (!contains(entity)) {
            return nullptr;
        }
        noteChange();
        return address(positionOf(entity));
    }
    const T* tryGet(Entity entity) const { return contains(entity) ? address(positionOf(entity)) : nullptr; }

    // The value at a packed position, owned by entityAt(position).
    T& valueAt(std::size_t position)
    {
        noteChange();
        return *address(position);
    }
    const T& valueAt(std::size_t position) const { return *address(position); }

    // The values of packed positions [componentPageBegin(page), componentPageBegin(page + 1)),
    // of which those below size() are constructed. The page must exist.
    T* pageAt(std::size_t page)
    {
        noteChange();
        return pages_[page];
    }
    const T* pageAt(std::size_t page) const { return pages_[page]; }

    bool copyComponent(Entity source, Entity target) override
    {
        if constexpr (std::is_copy_constructible_v<T>) {
            if (!contains(source) || contains(target)) {
                return false;
            }
            // Pages do not move, so the source reference survives the insertion.
            emplace(target, get(source));
            return true;
        } else {
            return false;
        }
    }

    void clear() override
    {
        destroyValues();
        clearEntities();
        noteChange();
    }

    // How many calls that may have changed a value were made; always 0 for a type
    // that does not count its changes.
    std::uint64_t changes() const { return changes_; }

private:
    void noteChange()
    {
        if constexpr (CountsComponentChanges<T>) {
            ++changes_;
        }
    }

    T* address(std::size_t position) const
    {
        const std::size_t page = componentPageOf(position);
        return pages_[page] + (position - componentPageBegin(page));
    }

    void addPage()
    {
        pages_[pageCount_] =
            static_cast<T*>(::operator new(sizeof(T) * componentPageSize(pageCount_), std::align_val_t{alignof(T)}));
        ++pageCount_;
    }

    void destroyValues()
    {
        for (std::size_t position = 0; position < size(); ++position) {
            std::destroy_at(address(position));
        }
    }

    // A throwing move here would leave the packed array and the values disagreeing,
    // so it terminates instead.
    void moveLastValueTo(std::size_t position, std::size_t last) noexcept override
    {
        noteChange();
        T* hole = address(position);
        std::destroy_at(hole);
        if (position != last) {
            T* tail = address(last);
            std::construct_at(hole, std::move(*tail));
            std::destroy_at(tail);
        }
    }

    // Enough pages for a value per entity index. A fixed table, so looking up a page
    // costs one load and the table never moves while pages are added.
    std::array<T*, componentPageOf(kEntityIndexMask) + 1> pages_{};
    std::size_t pageCount_ = 0;
    std::uint64_t changes_ = 0;
};

} // namespace orvane
