#pragma once

// The player's settings of a game (master volume, graphics quality, fullscreen,
// vertical sync, language), kept in a small JSON file that the player loads at start
// and saves after every edit in the game menu.
//
// `load` never fails: a missing, unreadable or malformed file gives the defaults; a
// member of the wrong type keeps its default; out-of-range values are clamped. `save`
// replaces the file atomically (a crash mid-write leaves the old file) and reports
// "could not write <file>". How the values are applied is the owner's concern. Plain
// data; not thread-safe.

#include <cstdint>
#include <filesystem>
#include <string>

#include <orvane/core/Error.h>
#include <orvane/runtime/Export.h>

namespace orvane {

struct ORVANE_RUNTIME_API GameSettings {
    float masterVolume = 1.0f; // 0..1
    std::int32_t quality = 2;  // 0 low, 1 medium, 2 high
    bool fullscreen = false;
    bool vsync = true;
    std::string language;      // a language code; empty: no saved choice

    static GameSettings load(const std::filesystem::path& file);
    Result<void> save(const std::filesystem::path& file) const;
};

} // namespace orvane
