#pragma once

// Reads a JSON member that the project files store as a whole number.

#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

namespace orvane::project {

// Integers that fit into 64 signed bits, and finite floating-point numbers within
// that range truncated toward zero (as a hand-edited "created": 1.7e9 is meant).
// Nothing for every other value.
std::optional<std::int64_t> readWholeNumber(const nlohmann::json& value);

} // namespace orvane::project
