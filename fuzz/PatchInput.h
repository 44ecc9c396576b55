#pragma once

// A patch from a fuzz input, read as a peer's would be: the bytes as JSON within the
// engine's bounds, then ScenePatch::fromJson; nothing when either refuses them. The
// logger is silenced first, since refusals and partial applications log.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include <orvane/core/JsonText.h>
#include <orvane/core/Logger.h>
#include <orvane/scene/ScenePatch.h>

namespace orvane::fuzz {

inline std::optional<ScenePatch> patchFromInput(const std::uint8_t* data, std::size_t size)
{
    Logger::instance().setMinLevel(LogLevel::Fatal);
    const auto value = parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!value) {
        return std::nullopt;
    }
    auto patch = ScenePatch::fromJson(*value);
    if (!patch) {
        return std::nullopt;
    }
    return std::move(*patch);
}

} // namespace orvane::fuzz
