#pragma once

// Results for the user go to standard output, each written and flushed at once, so
// a script reading the pipe sees every line as soon as it happens.

#include <cstdio>
#include <utility>

#include <fmt/format.h>

namespace orvane::app {

template <typename... Args>
void printResult(fmt::format_string<Args...> format, Args&&... args)
{
    fmt::print(stdout, format, std::forward<Args>(args)...);
    std::fflush(stdout);
}

} // namespace orvane::app
