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
//
// each() walks the lead storage page by page. Where another storage holds the same
// entities at the same packed positions as the lead (storages filled together, as
// when entities are created with all their components), it reads that storage's
// values by position and skips the lookup. The storages remember which pages line
// up, so walking an unchanged page compares no entities. Where a storage does not
// line up, each() looks up the components of a few lead entities at a time before
// calling f on them, so the lookups overlap instead of waiting for one another.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <tuple>
#include <type_traits>
#include <utility>

#include <orvane/scene/ComponentStorage.h>
#include <orvane/scene/Entity.h>

namespace orvane {

// The storage a view uses for T: read-only for a const-qualified T.
template <typename T>
using StorageFor =
    std::conditional_t<std::is_const_v<T>, const ComponentStorage<std::remove_const_t<T>>, ComponentStorage<T>>;

template <typename... Ts>
class View {
    static_assert(sizeof...(Ts) > 0, "a view needs at least one component type");
    static constexpr std::size_t kTypeCount = sizeof...(Ts);
    // Positions compared at once to find where the other storages follow the lead.
    static constexpr std::size_t kBlockSize = 4096;
    // Lead entities whose other components are looked up before f runs on any of them.
    static constexpr std::size_t kBatchSize = 32;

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
            : view_(view),
              lead_(lead),
              position_(position)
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
        return std::apply(
            [entity](const auto*... storage) { return ((storage != nullptr && storage->contains(entity)) && ...); },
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
        walkLedBy(f, leadIndex(std::index_sequence_for<Ts...>{}), std::index_sequence_for<Ts...>{});
    }

private:
    template <typename T>
    static constexpr std::size_t indexOf()
    {
        constexpr std::array<bool, kTypeCount> matches{std::is_same_v<T, std::remove_const_t<Ts>>...};
        static_assert(std::count(matches.begin(), matches.end(), true) == 1, "the type is not one of the view's");
        return static_cast<std::size_t>(std::find(matches.begin(), matches.end(), true) - matches.begin());
    }

    // The smallest storage (the first of equal ones); kTypeCount when a type has none.
    template <std::size_t... I>
    std::size_t leadIndex(std::index_sequence<I...>) const
    {
        if (((std::get<I>(storages_) == nullptr) || ...)) {
            return kTypeCount;
        }
        const std::array<std::size_t, kTypeCount> sizes{std::get<I>(storages_)->size()...};
        return static_cast<std::size_t>(std::min_element(sizes.begin(), sizes.end()) - sizes.begin());
    }

    const SparseSet* leadStorage() const
    {
        const std::size_t lead = leadIndex(std::index_sequence_for<Ts...>{});
        return lead == kTypeCount ? nullptr : storageAt(lead, std::index_sequence_for<Ts...>{});
    }
    template <std::size_t... I>
    const SparseSet* storageAt(std::size_t index, std::index_sequence<I...>) const
    {
        const std::array<const SparseSet*, kTypeCount> storages{std::get<I>(storages_)...};
        return storages[index];
    }

    // One loop per possible lead, chosen once per walk.
    template <typename F, std::size_t... I>
    void walkLedBy(F& f, std::size_t lead, std::index_sequence<I...>) const
    {
        ((lead == I ? walk<I>(f) : void()), ...);
    }

    // Walks the lead from its last element, page by page. Where every other storage
    // holds the page's entities at the same positions (as the storages remember from
    // earlier walks while neither page changes), the page is one loop over the values;
    // otherwise its blocks are compared and walked one by one. Each page and block is
    // clamped to the lead's size first: the walk may have removed the current entity.
    template <std::size_t Lead, typename F>
    void walk(F& f) const
    {
        const SparseSet& lead = *std::get<Lead>(storages_);
        for (std::size_t end = lead.size();;) {
            end = std::min(end, lead.size());
            if (end == 0) {
                return;
            }
            const std::size_t page = componentPageOf(end - 1);
            const std::size_t pageBegin = componentPageBegin(page);
            if (pageAligned<Lead>(page, std::index_sequence_for<Ts...>{})) {
                constexpr std::array<bool, kTypeCount> kAllAligned = filled(true);
                walkBlock<Lead>(f, page, pageBegin, pageBegin, end, kAllAligned, std::index_sequence_for<Ts...>{});
                end = pageBegin;
                continue;
            }
            while (end > pageBegin) {
                const std::size_t begin = end - std::min(end - pageBegin, kBlockSize);
                walkBlock<Lead>(f, page, pageBegin, begin, end,
                                blockAligned<Lead>(begin, end, std::index_sequence_for<Ts...>{}),
                                std::index_sequence_for<Ts...>{});
                end = std::min(begin, lead.size());
            }
        }
    }

    static constexpr std::array<bool, kTypeCount> filled(bool value)
    {
        std::array<bool, kTypeCount> values{};
        values.fill(value);
        return values;
    }

    // Whether every other storage holds the lead's entities of the page at the same positions.
    template <std::size_t Lead, std::size_t... I>
    bool pageAligned(std::size_t page, std::index_sequence<I...>) const
    {
        const SparseSet& lead = *std::get<Lead>(storages_);
        return ((I == Lead || lead.alignedAt(page, *std::get<I>(storages_))) && ...);
    }

    // For each storage, whether it holds the lead's entities at the same packed
    // positions in [begin, end).
    template <std::size_t Lead, std::size_t... I>
    std::array<bool, kTypeCount> blockAligned(std::size_t begin, std::size_t end, std::index_sequence<I...>) const
    {
        const SparseSet& lead = *std::get<Lead>(storages_);
        const auto aligned = [&](const SparseSet& other) {
            return &other == &lead ||
                   (other.size() >= end && std::memcmp(lead.entities().data() + begin, other.entities().data() + begin,
                                                       (end - begin) * sizeof(Entity)) == 0);
        };
        return {aligned(*std::get<I>(storages_))...};
    }

    // Lead positions [begin, end) of one page, from the last. Removing the current
    // entity changes only positions at or above it, and adding components only
    // appends, so what was found for the page before the loop holds for the rest.
    template <std::size_t Lead, typename F, std::size_t... I>
    void walkBlock(F& f, std::size_t page, std::size_t pageBegin, std::size_t begin, std::size_t end,
                   const std::array<bool, kTypeCount>& aligned, std::index_sequence<I...>) const
    {
        const SparseSet& lead = *std::get<Lead>(storages_);
        // Pages never move, so these stay valid while f adds components.
        if ((aligned[I] && ...)) {
            const std::tuple<Ts*...> values{std::get<I>(storages_)->pageAt(page) + (begin - pageBegin)...};
            for (std::size_t position = end; position-- > begin;) {
                call(f, lead.entityAt(position), std::get<I>(values)[position - begin]...);
            }
            return;
        }
        const std::tuple<Ts*...> leadPage{(I == Lead ? std::get<I>(storages_)->pageAt(page) : nullptr)...};
        // Where a storage does not line up, the positions of a batch of entities are
        // looked up before f runs on any of them: independent loads the processor
        // overlaps, where one lookup per call would wait for each in turn.
        Positions found{};
        for (std::size_t batchEnd = end; batchEnd > begin;) {
            const std::size_t batchBegin = batchEnd - std::min(batchEnd - begin, kBatchSize);
            lookUp<Lead>(found, aligned, batchBegin, batchEnd - batchBegin, std::index_sequence_for<Ts...>{});
            std::array<std::uint64_t, kTypeCount> removals{std::get<I>(storages_)->removals()...};
            for (std::size_t slot = batchEnd - batchBegin; slot-- > 0;) {
                // Removing the current entity's component moves another entity's into
                // its place: look the rest of the batch up again.
                if (((I != Lead && std::get<I>(storages_)->removals() != removals[I]) || ...)) {
                    lookUp<Lead>(found, aligned, batchBegin, slot + 1, std::index_sequence_for<Ts...>{});
                    removals = {std::get<I>(storages_)->removals()...};
                }
                if (((I != Lead && found[I][slot] == SparseSet::kNoPosition) || ...)) {
                    continue;
                }
                const std::size_t position = batchBegin + slot;
                call(f, lead.entityAt(position), componentAt<I, Lead>(leadPage, position - pageBegin, found, slot)...);
            }
            batchEnd = batchBegin;
        }
    }

    // Packed positions of a batch of lead entities in each storage (unused for the lead).
    using Positions = std::array<std::array<std::uint32_t, kBatchSize>, kTypeCount>;

    // Fills found[...][0, count) for the lead positions [first, first + count).
    template <std::size_t Lead, std::size_t... I>
    void lookUp(Positions& found, const std::array<bool, kTypeCount>& aligned, std::size_t first, std::size_t count,
                std::index_sequence<I...>) const
    {
        const Entity* entities = std::get<Lead>(storages_)->entities().data() + first;
        const auto fill = [&](const SparseSet& storage, bool inLine, std::array<std::uint32_t, kBatchSize>& positions) {
            if (inLine) {
                for (std::size_t slot = 0; slot < count; ++slot) {
                    positions[slot] = static_cast<std::uint32_t>(first + slot);
                }
                return;
            }
            for (std::size_t slot = count; slot-- > 0;) {
                positions[slot] = storage.findLive(entities[slot]);
            }
        };
        ((I == Lead ? void() : fill(*std::get<I>(storages_), aligned[I], found[I])), ...);
    }

    // The lead's value at an offset into its page, another storage's at the position looked up.
    template <std::size_t I, std::size_t Lead>
    decltype(auto) componentAt(const std::tuple<Ts*...>& leadPage, std::size_t offset, const Positions& found,
                               std::size_t slot) const
    {
        if constexpr (I == Lead) {
            return std::get<I>(leadPage)[offset];
        } else {
            return std::get<I>(storages_)->valueAt(found[I][slot]);
        }
    }

    template <typename F, typename... Components>
    static void call(F& f, Entity entity, Components&... components)
    {
        if constexpr (std::is_invocable_v<F&, Entity, Ts&...>) {
            f(entity, components...);
        } else if constexpr (std::is_invocable_v<F&, Ts&...>) {
            f(components...);
        } else {
            static_assert(std::is_invocable_v<F&, Entity>,
                          "each() takes f(entity, components...), f(components...) or f(entity)");
            f(entity);
        }
    }

    std::tuple<StorageFor<Ts>*...> storages_;
};

} // namespace orvane
