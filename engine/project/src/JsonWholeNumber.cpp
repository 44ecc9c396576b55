/*
 * Converts a JSON value to a signed 64-bit integer, or gives nothing when the value is no number
 * or lies outside that range.
 */
#include "JsonWholeNumber.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace orvane::project {

std::optional<std::int64_t> readWholeNumber(const nlohmann::json& value)
{
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    // Parsed text reaches this branch with negative integers only; nlohmann's parser stores 0 and
    // above as unsigned.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(kMax)) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(unsignedValue);
    }
    if (value.is_number_float()) {
        // 2^63 is exact in double; anything at or beyond it does not fit.
        constexpr double kLimit = 9223372036854775808.0;
        const double number = value.get<double>();
        // The lower test is strict because -2^63 itself fits, and a fraction such as -2.9 becomes
        // -2.
        if (!std::isfinite(number) || number >= kLimit || number < -kLimit) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

} // namespace orvane::project
