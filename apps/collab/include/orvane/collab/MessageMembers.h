#pragma once

// Typed reads of the members of a session message that came from a peer. Each
// returns the member's value, the given fallback when the member is missing (or the
// message is not an object), and nothing when the member has another JSON type, so a
// handler can drop or ignore a hostile message instead of letting the JSON library
// throw. Pure; thread-safe.
//
// Types: an int is a JSON integer within the signed 32-bit range; a u64 a JSON integer
// from 0 to 2^64 - 1; a number any JSON number (integer or floating-point); a bool and
// a string only themselves. A floating-point value is never read as an int or u64.

#include <cstdint>
#include <optional>
#include <string_view>

#include <QString>
#include <nlohmann/json_fwd.hpp>

#include <orvane/collab/Export.h>

namespace orvane::collab {

ORVANE_COLLAB_API std::optional<std::int32_t> intMember(const nlohmann::json& message, std::string_view key,
                                                        std::int32_t fallback = 0);
ORVANE_COLLAB_API std::optional<std::uint64_t> u64Member(const nlohmann::json& message, std::string_view key,
                                                         std::uint64_t fallback = 0);
ORVANE_COLLAB_API std::optional<double> numberMember(const nlohmann::json& message, std::string_view key,
                                                     double fallback = 0.0);
ORVANE_COLLAB_API std::optional<bool> boolMember(const nlohmann::json& message, std::string_view key,
                                                 bool fallback = false);
ORVANE_COLLAB_API std::optional<QString> stringMember(const nlohmann::json& message, std::string_view key,
                                                      const QString& fallback = {});

} // namespace orvane::collab
