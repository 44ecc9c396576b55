/*
 * Hands out entity handles made of an index and a version, and removes an entity's components from
 * the storages when it dies. The slot array doubles as the free list: a live slot holds its own
 * handle, a freed one holds the next free index with the version for its next use.
 */
#include <orvane/scene/Registry.h>

#include <stdexcept>

#include <fmt/format.h>

namespace orvane {

Registry::Registry() = default;
Registry::~Registry() = default;

Entity Registry::create()
{
    // The all-ones index marks the end of the free list. After freeing 3 and then 5, slot 5 names
    // 3, so the next two entities get 5 and then 3.
    if (freeHead_ != kEntityIndexMask) {
        const std::uint32_t index = freeHead_;
        const Entity freed = slots_[index];
        freeHead_ = entityIndex(freed);
        // release already raised the version, so the new handle differs from the one destroyed.
        slots_[index] = makeEntity(index, entityVersion(freed));
        ++alive_;
        return slots_[index];
    }
    // The all-ones index is the null handle's, so it is never handed out.
    if (slots_.size() >= kMaxEntities) {
        return nullEntity;
    }
    const Entity entity = makeEntity(static_cast<std::uint32_t>(slots_.size()), 0);
    slots_.push_back(entity);
    ++alive_;
    return entity;
}

bool Registry::destroy(Entity entity)
{
    if (!valid(entity)) {
        return false;
    }
    // Components go before the index is freed, so its next owner inherits none.
    for (const auto& storage : storages_) {
        storage->remove(entity);
    }
    release(entityIndex(entity));
    return true;
}

void Registry::clear()
{
    for (const auto& storage : storages_) {
        storage->clear();
    }
    // Freed from the top down, so the next entities take the lowest indices first.
    for (std::size_t index = slots_.size(); index-- > 0;) {
        // A freed slot names another index or the end mark, so this picks out the live ones and
        // frees none twice.
        if (entityIndex(slots_[index]) == index) {
            release(static_cast<std::uint32_t>(index));
        }
    }
}

void Registry::release(std::uint32_t index)
{
    // The version wraps after 4096 reuses of one index.
    slots_[index] = makeEntity(freeHead_, entityVersion(slots_[index]) + 1);
    freeHead_ = index;
    --alive_;
}

void Registry::throwKeyCollision(std::string_view stored, std::string_view requested)
{
    throw std::logic_error(
        fmt::format("component types '{}' and '{}' have the same storage key; rename one of them", stored, requested));
}

SparseSet& Registry::addStorage(std::unique_ptr<SparseSet> storage)
{
    // Room is made before the map entry exists, because a push_back that threw would destroy the
    // storage and leave the map pointing at it.
    detail::reserveOneMore(storages_);
    SparseSet& added = *storage;
    storageByKey_.emplace(added.typeKey(), &added);
    storages_.push_back(std::move(storage));
    return added;
}

} // namespace orvane
