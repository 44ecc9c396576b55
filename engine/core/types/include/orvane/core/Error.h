#pragma once

// The one error value of the engine, the failure side of every fallible result.

#include <expected>
#include <string>
#include <utility>

#include <fmt/format.h>

namespace orvane {

struct Error {
    std::string message;
};

// A value or an Error; Result<void> for operations without a value.
template <typename T>
using Result = std::expected<T, Error>;

// Formats the message with "{}" placeholders and returns the error side of a result.
template <typename... Args>
[[nodiscard]] std::unexpected<Error> makeError(fmt::format_string<Args...> format, Args&&... args)
{
    return std::unexpected<Error>(Error{fmt::format(format, std::forward<Args>(args)...)});
}

} // namespace orvane
