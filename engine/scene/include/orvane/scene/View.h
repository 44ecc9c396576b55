#pragma once

// A view walks the entities that have every one of its component types. The walk
// follows the smallest of the storages (chosen when the walk starts) from its last
// packed element to its first, and skips entities that lack one of the other types.
// For a single type this is the reverse of that storage's packed order: the most
// recently stored component first, as long as nothing was removed in between.
//
// During a walk the current entity may lose components or be destroyed, and
// components may be added to any entity; entities that gain all the types during
// the walk are not visited. A view holds the storages that existed when it was
// made: make views right before walking them. A type without a storage makes the
// view empty; a view never creates a storage.

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <tuple>
#include <type_traits>
#include <utility>

#include <orvane/scene/ComponentStorage.h>
#include <orvane/scene/Entity.h>

namespace orvane {

// The storage a view uses for T: read-only for a const-qualified T.
template <typename T>
using StorageFor = std::conditional_t<std::is_const_v<T>, const ComponentStorage<std::remove_const_t<T>>,
                                      ComponentStorage<T>>;

template <typename... Ts>
class View {
    static_assert(sizeof...(Ts) > 0, "a view needs at least one component type");

public:
    explicit View(StorageFor<Ts>*... storages) : storages_(storages...) {}

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entity;
        using difference_type = std::ptrdiff_t;
        using pointer = const Entity*;
        using reference = Entity;

        Iterator() = default;
        Entity operator*() const { return lead_->entityAt(position_ - 1); }
        Iterator& operator++()
        {
            --position_;
            settle();
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return position_ == other.position_; }

    private:
        friend class View;
        Iterator(const View* view, const SparseSet* lead, std::size_t position)
            : view_(view), lead_(lead), position_(position)
        {
            settle();
        }
        // Clamps after removals during the walk, then skips entities lacking a type.
        void settle()
        {
            if (lead_ == nullptr) {
                position_ = 0;
                return;
            }
            position_ = std::min(position_, lead_->size());
            while (position_ > 0 && !view_->contains(lead_->entityAt(position_ - 1))) {
                --position_;
            }
        }

        const View* view_ = nullptr;
        const SparseSet* lead_ = nullptr;
        std::size_t position_ = 0; // the current entity sits at position_ - 1; 0 is the end
    };

    Iterator begin() const
    {
        const SparseSet* lead = leadStorage();
        return Iterator(this, lead, lead == nullptr ? 0 : lead->size());
    }
    Iterator end() const { return Iterator(); }

    // Upper bound of the number of entities visited: the smallest storage's size.
    std::size_t sizeHint() const
    {
        const SparseSet* lead = leadStorage();
        return lead == nullptr ? 0 : lead->size();
    }

    bool contains(Entity entity) const
    {
        return std::apply([entity](const auto*... storage) { return ((storage != nullptr && storage->contains(entity)) && ...); },
                          storages_);
    }

    // The component of an entity that the view contains. T is one of the view's types
    // (its const qualifier may be left out).
    template <typename T>
    decltype(auto) get(Entity entity) const
    {
        constexpr std::size_t slot = indexOf<std::remove_const_t<T>>();
        return std::get<slot>(storages_)->get(entity);
    }

    // Calls f(entity, components...), f(components...) or f(entity) for every entity.
    template <typename F>
    void each(F&& f) const
    {
        const SparseSet* lead = leadStorage();
        if (lead == nullptr) {
            return;
        }
        for (std::size_t position = lead->size();;) {
            position = std::min(position, lead->size());
            if (position == 0) {
                break;
            }
            --position;
            visit(lead, position, f, std::index_sequence_for<Ts...>{});
        }
    }

private:
    template <typename T>
    static constexpr std::size_t indexOf()
    {
        constexpr std::array<bool, sizeof...(Ts)> matches{std::is_same_v<T, std::remove_const_t<Ts>>...};
        static_assert(std::count(matches.begin(), matches.end(), true) == 1, "the type is not one of the view's");
        return static_cast<std::size_t>(std::find(matches.begin(), matches.end(), true) - matches.begin());
    }

    const SparseSet* leadStorage() const
    {
        const SparseSet* lead = nullptr;
        bool missing = false;
        std::apply(
            [&](const auto*... storage) {
                ((storage == nullptr ? void(missing = true)
                                     : void(lead = (lead == nullptr || storage->size() < lead->size()) ? storage : lead)),
                 ...);
            },
            storages_);
        return missing ? nullptr : lead;
    }

    // The lead storage already knows the entity's position; the others look it up.
    template <typename F, std::size_t... I>
    void visit(const SparseSet* lead, std::size_t leadPosition, F& f, std::index_sequence<I...>) const
    {
        const Entity entity = lead->entityAt(leadPosition);
        const std::array<std::size_t, sizeof...(Ts)> positions{
            (static_cast<const SparseSet*>(std::get<I>(storages_)) == lead ? leadPosition
                                                                           : std::get<I>(storages_)->findLive(entity))...};
        if (((positions[I] == std::get<I>(storages_)->size()) || ...)) {
            return;
        }
        if constexpr (std::is_invocable_v<F&, Entity, Ts&...>) {
            f(entity, std::get<I>(storages_)->valueAt(positions[I])...);
        } else if constexpr (std::is_invocable_v<F&, Ts&...>) {
            f(std::get<I>(storages_)->valueAt(positions[I])...);
        } else {
            static_assert(std::is_invocable_v<F&, Entity>, "each() takes f(entity, components...), f(components...) or f(entity)");
            f(entity);
        }
    }

    std::tuple<StorageFor<Ts>*...> storages_;
};

} // namespace orvane
