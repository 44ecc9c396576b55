#pragma once

// Uses std::string without including <string>: compiles only after an include that
// brings it in.

namespace orvane::fixother {

inline std::string firstName()
{
    return "first";
}

} // namespace orvane::fixother
