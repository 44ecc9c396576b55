/*
 * Turns a field value into text that begins with the type it holds, so a failed comparison between
 * the integer 1 and the float 1 does not print the same text twice.
 */
#pragma once

// Readable field values for test failure messages.

#include <string>
#include <type_traits>
#include <variant>

#include <fmt/format.h>

#include <orvane/scene/FieldDesc.h>

namespace orvane::test {

inline std::string toText(const FieldValue& value)
{
    return std::visit(
        [](const auto& held) -> std::string {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, bool>) {
                return held ? "bool true" : "bool false";
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                return fmt::format("int {}", held);
            } else if constexpr (std::is_same_v<T, float>) {
                // Nine significant digits tell any two floats apart: 0.99999994 prints as
                // 0.99999994, not as 1.
                return fmt::format("float {:.9g}", held);
            } else if constexpr (std::is_same_v<T, glm::vec3>) {
                return fmt::format("vec3 ({:.9g}, {:.9g}, {:.9g})", held.x, held.y, held.z);
            } else {
                return fmt::format("string \"{}\"", held);
            }
        },
        value);
}

} // namespace orvane::test
