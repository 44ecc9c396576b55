#pragma once

// The type-erased half of a component storage: which entities hold a component of
// one type. Entities sit in a packed array (dense, in the order they were stored,
// disturbed only by removals, which move the last element into the hole); a paged
// sparse array maps an entity's index to its packed position. Component values live
// in the derived ComponentStorage<T> at the same packed positions.
//
// Code that does not know the component type (entity destruction, duplication)
// works through the virtual operations here.
//
// Packed positions fall into pages (componentPageOf). Each page carries a stamp
// that changes with every change to its entities, and the storage remembers which
// other storages were found to hold the same entities at the same positions of a
// page, so a view need not compare them again while neither page changes. Reading
// from several threads at once is safe (the remembered findings are atomics); a
// change needs exclusive access, like every change to a storage.

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include <orvane/scene/Entity.h>
#include <orvane/scene/Export.h>

namespace orvane {

// How packed positions fall into pages, of a storage's values and of the stamps of its
// entities. The first page holds 256 positions and each next one as many as all before
// it, up to kComponentPageSize; every later page holds kComponentPageSize. A small
// storage (most scenes, and the many short-lived copies an editor makes) thus
// allocates little, while a large one still walks long pages that seldom cross into
// another allocation. Every storage pages alike, so storages filled together keep the
// same entities on the same page (which views exploit).
inline constexpr std::size_t kComponentPageBits = 14;
inline constexpr std::size_t kComponentPageSize = std::size_t{1} << kComponentPageBits;
inline constexpr std::size_t kFirstComponentPageBits = 8;
// The growing pages, which together hold the first kComponentPageSize positions.
inline constexpr std::size_t kGrowingComponentPages = kComponentPageBits - kFirstComponentPageBits + 1;

constexpr std::size_t componentPageOf(std::size_t position)
{
    if (position < kComponentPageSize) {
        return static_cast<std::size_t>(std::bit_width(position >> kFirstComponentPageBits));
    }
    return kGrowingComponentPages - 1 + (position >> kComponentPageBits);
}

// The first position of a page; of the page after the last one, the positions that all
// pages before it hold.
constexpr std::size_t componentPageBegin(std::size_t page)
{
    if (page == 0) {
        return 0;
    }
    if (page < kGrowingComponentPages) {
        return std::size_t{1} << (kFirstComponentPageBits + page - 1);
    }
    return (page - (kGrowingComponentPages - 1)) << kComponentPageBits;
}

constexpr std::size_t componentPageSize(std::size_t page)
{
    return componentPageBegin(page + 1) - componentPageBegin(page);
}

namespace detail {

// Makes room for one more element with geometric growth, so that the push_back
// that follows cannot throw.
template <typename Vector>
void reserveOneMore(Vector& vector)
{
    if (vector.size() == vector.capacity()) {
        vector.reserve(vector.empty() ? 8 : vector.size() * 2);
    }
}

} // namespace detail

class SparseSet {
public:
    SparseSet(std::uint64_t typeKey, std::string_view typeName, bool copyable)
        : typeKey_(typeKey),
          typeName_(typeName),
          copyable_(copyable)
    {
    }
    virtual ~SparseSet() = default;

    SparseSet(const SparseSet&) = delete;
    SparseSet& operator=(const SparseSet&) = delete;

    std::uint64_t typeKey() const { return typeKey_; }
    // Points into static storage of the library that created the storage.
    std::string_view typeName() const { return typeName_; }
    // Whether copyComponent can copy values of this type.
    bool copyable() const { return copyable_; }

    std::size_t size() const { return packed_.size(); }
    bool empty() const { return packed_.empty(); }

    // The stored entities in packed order; position i holds the owner of value i.
    std::span<const Entity> entities() const { return packed_; }
    Entity entityAt(std::size_t position) const { return packed_[position]; }

    // True when this exact handle (index and version) has a component here.
    bool contains(Entity entity) const
    {
        const std::uint32_t position = positionOf(entity);
        return position != kNoPosition && packed_[position] == entity;
    }

    // Packed position of a contained entity; size() when it is not contained.
    std::size_t find(Entity entity) const
    {
        const std::uint32_t position = positionOf(entity);
        return position != kNoPosition && packed_[position] == entity ? position : size();
    }

    // Packed position of a live entity of the owning registry, kNoPosition when it has
    // no component here. Every stored entity is live (destroying an entity removes
    // its components), so a stored index always carries the live version.
    std::uint32_t findLive(Entity entity) const { return positionOf(entity); }

    // Whether `other` holds this storage's entities of packed page `page` (those below
    // size()) at the same positions. The page must hold at least one entity. Compares
    // the entities only when this page or other's changed since the last answer.
    bool alignedAt(std::size_t page, const SparseSet& other) const
    {
        PageFindings& findings = findings_[page];
        const std::uint64_t stamp = pageStamps_[page];
        const std::uint64_t otherStamp = other.pageStamps_[page];
        for (const Finding& finding : findings.aligned) {
            // Acquire pairs with the release in alignedAt below: a current own stamp
            // brings the other stamp stored with it or a later one of the same era.
            if (finding.stamp.load(std::memory_order_acquire) == stamp &&
                finding.otherStamp.load(std::memory_order_relaxed) == otherStamp) {
                return true;
            }
        }
        const std::size_t begin = componentPageBegin(page);
        const std::size_t end = std::min(size(), componentPageBegin(page + 1));
        if (other.size() < end ||
            std::memcmp(packed_.data() + begin, other.packed_.data() + begin, (end - begin) * sizeof(Entity)) != 0) {
            return false;
        }
        // Concurrent callers all see the same own stamp, so whichever stores win, a
        // finding pairs it with an other stamp that was checked against it.
        Finding& replaced = findings.aligned[findings.next.fetch_add(1, std::memory_order_relaxed) % kFindingsPerPage];
        replaced.otherStamp.store(otherStamp, std::memory_order_relaxed);
        replaced.stamp.store(stamp, std::memory_order_release);
        return true;
    }

    // Counts removals and clears: the only changes that move an entity to another
    // packed position or drop it. A walk that looked positions up ahead compares it
    // before using them.
    std::uint64_t removals() const { return removals_; }

    // Detaches and destroys the entity's component; false when it had none. The last
    // packed element moves into the freed position.
    bool remove(Entity entity)
    {
        if (!contains(entity)) {
            return false;
        }
        ++removals_;
        const std::uint32_t position = positionOf(entity);
        const std::size_t last = packed_.size() - 1;
        if (position != last) {
            const Entity moved = packed_[last];
            packed_[position] = moved;
            sparseSlot(entityIndex(moved)) = position;
            restamp(position);
        }
        restamp(last);
        packed_.pop_back();
        sparseSlot(entityIndex(entity)) = kNoPosition;
        moveLastValueTo(position, last);
        return true;
    }

    // Copy-constructs source's component as target's. Does nothing and returns false
    // when the type is not copyable, source has none or target already has one.
    virtual bool copyComponent(Entity source, Entity target) = 0;

    // Destroys every component.
    virtual void clear() = 0;

    static constexpr std::uint32_t kNoPosition = ~0u;

protected:
    static constexpr std::size_t kSparsePageBits = 12;
    static constexpr std::size_t kSparsePageSize = std::size_t{1} << kSparsePageBits;
    // Enough pages for every entity index, so a lookup needs no bounds check.
    static constexpr std::size_t kSparsePageCount = (std::size_t{kEntityIndexMask} >> kSparsePageBits) + 1;

    // Called by remove after the entity bookkeeping: destroy the value at `position`
    // and, when `last` differs, move the value at `last` into it and destroy that one.
    virtual void moveLastValueTo(std::size_t position, std::size_t last) = 0;

    std::uint32_t positionOf(Entity entity) const
    {
        const std::uint32_t index = entityIndex(entity);
        const std::uint32_t* page = sparse_[index >> kSparsePageBits].get();
        return page == nullptr ? kNoPosition : page[index & (kSparsePageSize - 1)];
    }

    // Allocates the page on first use; may throw std::bad_alloc before any change.
    std::uint32_t& sparseSlot(std::uint32_t index)
    {
        const std::size_t page = index >> kSparsePageBits;
        if (!sparse_[page]) {
            sparse_[page] = std::make_unique<std::uint32_t[]>(kSparsePageSize);
            std::fill_n(sparse_[page].get(), kSparsePageSize, kNoPosition);
        }
        return sparse_[page][index & (kSparsePageSize - 1)];
    }

    // Records the entity at the end of the packed array. Call only after the value
    // was constructed at position size(); the caller has reserved the capacity.
    void appendEntity(Entity entity, std::uint32_t& slot)
    {
        slot = static_cast<std::uint32_t>(packed_.size());
        packed_.push_back(entity);
        restamp(slot);
    }

    void reservePacked() { detail::reserveOneMore(packed_); }

    void clearEntities()
    {
        ++removals_;
        for (const Entity entity : packed_) {
            sparseSlot(entityIndex(entity)) = kNoPosition;
        }
        for (std::size_t page = 0; componentPageBegin(page) < packed_.size(); ++page) {
            restamp(componentPageBegin(page));
        }
        packed_.clear();
    }

private:
    static constexpr std::size_t kPackedPageCount = componentPageOf(kEntityIndexMask) + 1;
    static constexpr std::size_t kFindingsPerPage = 2; // a view of three types has two others
    static constexpr std::uint64_t kStampBlock = std::uint64_t{1} << 16;

    // Stamps are unique across every storage of the process, so a remembered stamp of
    // another storage can never match a different page content, even in a storage
    // made later at the same address. Each storage takes them in blocks.
    ORVANE_SCENE_API static std::uint64_t takeStampBlock(std::uint64_t count);

    // Gives the page of a changed position a new stamp.
    void restamp(std::size_t position)
    {
        if (nextStamp_ == stampsEnd_) {
            nextStamp_ = takeStampBlock(kStampBlock);
            stampsEnd_ = nextStamp_ + kStampBlock;
        }
        pageStamps_[componentPageOf(position)] = nextStamp_++;
    }

    // One finding: this page with `stamp` matched another storage's page with `otherStamp`.
    struct Finding {
        std::atomic<std::uint64_t> stamp{0};
        std::atomic<std::uint64_t> otherStamp{0};
    };
    struct PageFindings {
        std::array<Finding, kFindingsPerPage> aligned;
        std::atomic<std::uint32_t> next{0};
    };

    std::uint64_t typeKey_;
    std::string_view typeName_;
    bool copyable_;
    std::vector<Entity> packed_;
    std::array<std::unique_ptr<std::uint32_t[]>, kSparsePageCount> sparse_;
    // 0 for a page that never held an entity; no finding is ever made for such a page.
    std::array<std::uint64_t, kPackedPageCount> pageStamps_{};
    std::uint64_t nextStamp_ = 0;
    std::uint64_t removals_ = 0;
    std::uint64_t stampsEnd_ = 0;
    mutable std::array<PageFindings, kPackedPageCount> findings_;
};

} // namespace orvane
