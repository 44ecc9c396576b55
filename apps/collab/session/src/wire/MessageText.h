#pragma once

// The one text form of a session message, on TLS frames and in datagrams alike:
// compact, non-ASCII characters as raw UTF-8, and each byte sequence in a string that
// is not valid UTF-8 written as U+FFFD.

#include <string>

#include <nlohmann/json.hpp>

namespace orvane::collab {

inline std::string messageText(const nlohmann::json& message)
{
    return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace orvane::collab
