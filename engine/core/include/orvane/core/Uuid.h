#pragma once

// Persistent 64-bit identifier of entities and everything that refers to them
// across saves, patches, undo and live sessions. 0 is the null identifier.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <orvane/core/Error.h>
#include <orvane/core/Export.h>
#include <orvane/core/Fnv1a.h>

namespace orvane {

class ORVANE_CORE_API Uuid {
public:
    constexpr Uuid() = default;
    constexpr explicit Uuid(std::uint64_t value) : value_(value) {}

    constexpr std::uint64_t value() const { return value_; }
    constexpr bool isValid() const { return value_ != 0; }

    constexpr bool operator==(const Uuid&) const = default;
    constexpr std::strong_ordering operator<=>(const Uuid&) const = default;

    // Exactly 16 lower-case hexadecimal digits.
    std::string toString() const;

    // A new random identifier, never the null one. Thread-safe.
    static Uuid generate();

    // 1 to 16 hexadecimal digits, either case, nothing else. "0" gives the null identifier.
    static Result<Uuid> parse(std::string_view text);

private:
    std::uint64_t value_ = 0;
};

// 64-bit FNV-1a over the value's bytes, least significant first.
constexpr std::uint64_t hashUuid(Uuid id)
{
    std::uint64_t hash = kFnv1aOffsetBasis;
    for (int i = 0; i < 8; ++i) {
        hash = fnv1aStep(hash, static_cast<std::uint8_t>(id.value() >> (8 * i)));
    }
    return hash;
}

} // namespace orvane

template <>
struct std::hash<orvane::Uuid> {
    std::size_t operator()(orvane::Uuid id) const noexcept { return static_cast<std::size_t>(orvane::hashUuid(id)); }
};
