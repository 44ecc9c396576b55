/*
 * Loads and saves the player's settings as one JSON object. load() starts from the defaults and
 * overwrites only the members it can read, so it has no error to report: a file that gives no
 * object yields the defaults. save() writes the same members and does report failure.
 */
#include <orvane/runtime/GameSettings.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include <orvane/core/FileSystem.h>
#include <orvane/core/JsonObjectReader.h>
#include <orvane/core/JsonText.h>

namespace orvane {

GameSettings GameSettings::load(const std::filesystem::path& file)
{
    GameSettings settings;
    const JsonFileResult<nlohmann::json> document = readJsonObjectFile(file);
    if (!document) {
        return settings;
    }
    // A member of the wrong type keeps its default.
    constexpr JsonMismatch kKeep = JsonMismatch::Keep;
    JsonObjectReader read(*document);
    // The clamp runs only when a number was read; a stored 1.7 becomes 1.
    if (read.number("masterVolume", settings.masterVolume, JsonFloatRule::Any, kKeep)) {
        settings.masterVolume = std::clamp(settings.masterVolume, 0.0f, 1.0f);
    }
    // Any number is taken, whole or not, and brought into range.
    read.whole("quality", settings.quality,
               {.fractions = true, .outOfRange = JsonOutOfRange::Clamp, .lowest = 0, .highest = 2}, kKeep);
    read.boolean("fullscreen", settings.fullscreen, kKeep);
    read.boolean("vsync", settings.vsync, kKeep);
    // Taken as it stands, without a check that such a language is loaded.
    read.text("language", settings.language, kKeep);
    return settings;
}

Result<void> GameSettings::save(const std::filesystem::path& file) const
{
    const nlohmann::json document{
        {"masterVolume", jsonFloat(masterVolume)},
        {"quality", quality},
        {"fullscreen", fullscreen},
        {"vsync", vsync},
        {"language", language},
    };
    const auto text = writeJson(document);
    // The text is built first, so when that fails the file is not touched.
    if (!text || !fs::writeTextFileAtomic(file, *text)) {
        return makeError("could not write {}", file.string());
    }
    return {};
}

} // namespace orvane
