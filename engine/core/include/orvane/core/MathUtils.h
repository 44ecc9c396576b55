#pragma once

// The small numeric helpers every library needs: pi and the degree/radian factors
// (float, as components and the GPU use them), rounding up to an alignment, and one
// finite check for plain numbers and for glm's vectors, quaternions and matrices
// (anything with a static length() and operator[]), without including glm here.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <numbers>

namespace orvane {

inline constexpr float kPi = std::numbers::pi_v<float>;
// Rounded once from double, so a value in degrees converts to the nearest float.
inline constexpr float kRadiansPerDegree = static_cast<float>(std::numbers::pi / 180.0);
inline constexpr float kDegreesPerRadian = static_cast<float>(180.0 / std::numbers::pi);

// The smallest multiple of alignment (not zero) that is not below value.
constexpr std::uint64_t alignUp(std::uint64_t value, std::uint64_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// Not NaN and not infinite.
template <std::floating_point T>
bool isFinite(T value)
{
    return std::isfinite(value);
}

// Every component (every column of a matrix) finite.
template <class T>
    requires requires(const T& value) {
        T::length();
        value[0];
    }
bool isFinite(const T& value)
{
    for (decltype(T::length()) i = 0; i < T::length(); ++i) {
        if (!isFinite(value[i])) {
            return false;
        }
    }
    return true;
}

} // namespace orvane
