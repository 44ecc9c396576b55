// Writing timeline files.

#include <orvane/scene/TimelineFile.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <orvane/core/FileSystem.h>
#include <orvane/core/JsonText.h>
#include <orvane/core/MathUtils.h>

#include "timeline/TimelineFormat.h"

namespace orvane {
namespace {

using Json = nlohmann::json;
using TrackKind = TimelineAsset::TrackKind;

Json vectorToJson(const glm::vec3& v)
{
    return jsonFloats(std::array<float, 3>{v.x, v.y, v.z});
}

// JSON has no infinities or NaN; such a value would come back as null and make the
// file unreadable, so it is refused. Names the first one.
std::optional<std::string> firstNonFinite(const TimelineAsset& timeline)
{
    if (!std::isfinite(timeline.duration)) {
        return "'duration' is not a finite number";
    }
    for (std::size_t t = 0; t < timeline.tracks.size(); ++t) {
        const TimelineAsset::Track& track = timeline.tracks[t];
        for (std::size_t k = 0; k < track.keys.size(); ++k) {
            const TimelineAsset::Key& key = track.keys[k];
            // Position and rotation are saved for Transform keys only, so a NaN left in them on a
            // key of another kind does not block the save.
            const bool posed = track.kind == TrackKind::Transform;
            if (!std::isfinite(key.time) || (posed && (!isFinite(key.position) || !isFinite(key.rotation)))) {
                return fmt::format("tracks[{}].keys[{}] holds a number that is not finite", t, k);
            }
        }
    }
    return std::nullopt;
}

// Saves the time plus only the members this kind uses. Values left in the other members of the key
// are dropped.
Json keyToJson(TrackKind kind, const TimelineAsset::Key& key)
{
    Json object = Json::object();
    object["t"] = jsonFloat(key.time);
    switch (kind) {
    case TrackKind::Transform:
        object["position"] = vectorToJson(key.position);
        object["rotation"] = vectorToJson(key.rotation);
        break;
    case TrackKind::Visible:
        object["visible"] = key.visible;
        break;
    case TrackKind::Animation:
    case TrackKind::Event:
        object["text"] = key.text;
        break;
    // A Sound key consists of its time alone.
    case TrackKind::Sound:
        break;
    }
    return object;
}

Json toDocument(const TimelineAsset& timeline)
{
    Json tracks = Json::array();
    for (const TimelineAsset::Track& track : timeline.tracks) {
        Json object = Json::object();
        object["kind"] = toString(track.kind);
        object["target"] = track.target;
        // The flag is saved for Transform tracks only; set on a track of another kind, it is lost
        // on save.
        if (track.kind == TrackKind::Transform) {
            object["smooth"] = track.smooth;
        }
        Json keys = Json::array();
        for (const TimelineAsset::Key& key : track.keys) {
            keys.push_back(keyToJson(track.kind, key));
        }
        object["keys"] = std::move(keys);
        tracks.push_back(std::move(object));
    }
    Json document = Json::object();
    document["format"] = timeline::kFormat;
    document["version"] = timeline::kVersion;
    document["duration"] = jsonFloat(timeline.duration);
    document["tracks"] = std::move(tracks);
    return document;
}

// Checks and writes the timeline's text with `write`, naming `file` in every error.
template <typename Write>
Result<void> writeTimeline(const TimelineAsset& timeline, const std::filesystem::path& file, Write write)
{
    if (const std::optional<std::string> problem = firstNonFinite(timeline)) {
        return makeError("could not write {}: {}", file.string(), *problem);
    }
    // Finite numbers alone do not guarantee text, so this step has its own error path.
    Result<std::string> text = writeJson(toDocument(timeline));
    if (!text) {
        return makeError("could not write {}: {}", file.string(), text.error().message);
    }
    *text += '\n';
    if (Result<void> written = write(*text); !written) {
        return makeError("could not write {}: {}", file.string(), written.error().message);
    }
    return {};
}

} // namespace

Result<void> saveTimeline(const TimelineAsset& timeline, const std::filesystem::path& file)
{
    return writeTimeline(timeline, file, [&](std::string_view text) { return fs::writeTextFileAtomic(file, text); });
}

// Hands the project root to the writer along with the file, where the overload above writes to the
// path directly. Errors name only the file, not the root.
Result<void> saveTimeline(const TimelineAsset& timeline, const std::filesystem::path& projectRoot,
                          const std::filesystem::path& file)
{
    return writeTimeline(timeline, file,
                         [&](std::string_view text) { return fs::writeProjectFile(projectRoot, file, text); });
}

} // namespace orvane
