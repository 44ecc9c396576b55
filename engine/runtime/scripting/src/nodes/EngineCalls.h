#pragma once

// How node bodies reach the engine table: every callback gets the table's user data
// first, and a slot that a partial table leaves empty answers the failure value the
// body names, so a node never calls through null. Vectors cross as plain floats.

#include <array>
#include <type_traits>
#include <utility>

#include <orvane/script/EngineApi.h>
#include <orvane/script/GraphInstance.h>

namespace orvane::visual {

// Calls the callback in `slot`; `fallback` when the table has none.
template <typename Result, typename... Params, typename... Args>
Result ask(const Exec& exec, Result (*script::EngineApi::*slot)(void*, Params...),
           std::type_identity_t<Result> fallback, Args&&... args)
{
    const script::EngineApi& api = exec.api();
    const auto callback = api.*slot;
    return callback != nullptr ? callback(api.user, std::forward<Args>(args)...) : fallback;
}

// The same for callbacks that answer nothing.
template <typename... Params, typename... Args>
void tell(const Exec& exec, void (*script::EngineApi::*slot)(void*, Params...), Args&&... args)
{
    const script::EngineApi& api = exec.api();
    const auto callback = api.*slot;
    if (callback != nullptr) {
        callback(api.user, std::forward<Args>(args)...);
    }
}

using Floats3 = std::array<float, 3>;
using Floats4 = std::array<float, 4>;

inline Floats3 floatsOf(script::Vec3 v)
{
    return {v.x, v.y, v.z};
}

inline script::Vec3 vecOf(const Floats3& f)
{
    return {f[0], f[1], f[2]};
}

// A colour input as the engine takes it: red, green, blue, alpha.
inline Floats4 rgbaOf(script::Vec3 rgb, float alpha)
{
    return {rgb.x, rgb.y, rgb.z, alpha};
}

// An input read as a number and narrowed to the engine's 32-bit floats.
inline float floatIn(const Exec& exec, int pin)
{
    return static_cast<float>(exec.number(pin));
}

} // namespace orvane::visual
