#pragma once

// Entity handles of the scene registry: 32 bits, the low 20 bits an index into the
// registry's slots, the high 12 bits the slot's version. Destroying an entity bumps
// its slot's version, so a handle kept past the destruction no longer matches when
// the slot is reused.

#include <cstdint>
#include <functional>

namespace orvane {

enum class Entity : std::uint32_t {};

inline constexpr std::uint32_t kEntityIndexBits = 20;
inline constexpr std::uint32_t kEntityVersionBits = 12;
inline constexpr std::uint32_t kEntityIndexMask = (1u << kEntityIndexBits) - 1u;
inline constexpr std::uint32_t kEntityVersionMask = (1u << kEntityVersionBits) - 1u;

constexpr std::uint32_t toIntegral(Entity entity)
{
    return static_cast<std::uint32_t>(entity);
}

constexpr std::uint32_t entityIndex(Entity entity)
{
    return toIntegral(entity) & kEntityIndexMask;
}

constexpr std::uint32_t entityVersion(Entity entity)
{
    return toIntegral(entity) >> kEntityIndexBits;
}

constexpr Entity makeEntity(std::uint32_t index, std::uint32_t version)
{
    return Entity{(index & kEntityIndexMask) | ((version & kEntityVersionMask) << kEntityIndexBits)};
}

// A handle is null when its index bits are all set, whatever its version.
constexpr bool isNull(Entity entity)
{
    return entityIndex(entity) == kEntityIndexMask;
}

// The null handle: converts to the Entity with all bits set and compares equal to
// every handle whose index bits are all set, so `e == nullEntity` means isNull(e).
struct NullEntity {
    constexpr operator Entity() const { return Entity{~0u}; }
    friend constexpr bool operator==(NullEntity, Entity entity) { return isNull(entity); }
    friend constexpr bool operator==(NullEntity, NullEntity) { return true; }
};

inline constexpr NullEntity nullEntity{};

} // namespace orvane
