#pragma once

// How the project files read a member stored as a whole number.

#include <orvane/core/JsonObjectReader.h>

namespace orvane::project {

// Integers that fit into 64 signed bits, and finite floating-point numbers within
// that range truncated toward zero (as a hand-edited "created": 1.7e9 is meant).
inline constexpr JsonWholeRule kWholeNumbers{.fractions = true};

} // namespace orvane::project
