#include <orvane/runtime/GameSettings.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include <orvane/core/FileSystem.h>
#include <orvane/core/JsonText.h>

namespace orvane {

GameSettings GameSettings::load(const std::filesystem::path& file)
{
    GameSettings settings;
    const auto text = fs::readTextFile(file);
    if (!text) {
        return settings;
    }
    const auto document = parseJson(*text);
    if (!document || !document->is_object()) {
        return settings;
    }
    using nlohmann::json;
    if (const json* volume = jsonMember(*document, "masterVolume")) {
        if (const auto value = readJsonFloat(*volume)) {
            settings.masterVolume = std::clamp(*value, 0.0f, 1.0f);
        }
    }
    // Any number is taken, whole or not; clamping first keeps the conversion in range.
    if (const json* quality = jsonMember(*document, "quality"); quality != nullptr && quality->is_number()) {
        settings.quality = static_cast<std::int32_t>(std::clamp(quality->get<double>(), 0.0, 2.0));
    }
    if (const json* fullscreen = jsonMember(*document, "fullscreen"); fullscreen != nullptr && fullscreen->is_boolean()) {
        settings.fullscreen = fullscreen->get<bool>();
    }
    if (const json* vsync = jsonMember(*document, "vsync"); vsync != nullptr && vsync->is_boolean()) {
        settings.vsync = vsync->get<bool>();
    }
    if (const json* language = jsonMember(*document, "language"); language != nullptr && language->is_string()) {
        settings.language = language->get<std::string>();
    }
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
    if (!text || !fs::writeTextFileAtomic(file, *text)) {
        return makeError("could not write {}", file.string());
    }
    return {};
}

} // namespace orvane
