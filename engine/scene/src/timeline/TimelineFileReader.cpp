// Reading timeline files. Every member is checked for its JSON type before use, so
// a file of the wrong shape becomes an error result, never an exception.

#include <orvane/scene/TimelineFile.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <orvane/core/FileSystem.h>
#include <orvane/core/JsonObjectReader.h>
#include <orvane/core/JsonText.h>

#include "timeline/TimelineFormat.h"

namespace orvane {
namespace {

using Json = nlohmann::json;
using TrackKind = TimelineAsset::TrackKind;

// Compares against toString, so the names are spelled in one place only. A new kind must also join
// this list, or its tracks are skipped on reading.
std::optional<TrackKind> kindNamed(std::string_view name)
{
    for (const TrackKind kind :
         {TrackKind::Transform, TrackKind::Visible, TrackKind::Animation, TrackKind::Sound, TrackKind::Event}) {
        if (name == toString(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

// Messages name the member under its place in the file ("tracks[0].keys[1]: ").
JsonMemberWording at(const std::string& where)
{
    return {where.empty() ? std::string() : where + ": "};
}

// Views x, y and z as three consecutive floats so the reader can write straight into the vector,
// which must outlive the span.
std::span<float> components(glm::vec3& v)
{
    return std::span<float>(&v.x, 3);
}

// Adds one key to the track, or sets error and leaves the track as it was. Going through setKey
// means keys may stand in any order in the file, and of two at the same time the later entry wins.
void readKey(const Json& object, const std::string& where, TimelineAsset::Track& track, std::optional<Error>& error)
{
    TimelineAsset::Key key;
    JsonObjectReader read(object, at(where));
    read.number("t", key.time);
    // Anything but three numbers reads as zero, as older files may hold other shapes.
    read.floats("position", components(key.position), JsonMismatch::Reset);
    read.floats("rotation", components(key.rotation), JsonMismatch::Reset);
    read.boolean("visible", key.visible);
    read.text("text", key.text);
    error = read.error();
    if (!error) {
        TimelineAsset::setKey(track, key);
    }
}

// The track, or nothing when its kind is not one of the five names.
std::optional<TimelineAsset::Track> readTrack(const Json& object, const std::string& where, std::optional<Error>& error)
{
    TimelineAsset::Track track;
    // Starting value for tracks whose kind is not replaced by the read below.
    std::string kind = toString(TrackKind::Transform);
    JsonObjectReader read(object, at(where));
    read.text("kind", kind);
    read.text("target", track.target);
    read.boolean("smooth", track.smooth);
    const Json* keys = read.array("keys");
    error = read.error();
    if (error) {
        return std::nullopt;
    }
    // An unknown kind returns nothing while error stays empty, so the caller skips this track and
    // reads on. Its keys are not looked at.
    const std::optional<TrackKind> known = kindNamed(kind);
    if (!known) {
        return std::nullopt;
    }
    track.kind = *known;
    if (keys != nullptr) {
        // Stops at the first bad key, so its message is not overwritten by the next readKey call.
        for (std::size_t i = 0; i < keys->size() && !error; ++i) {
            const std::string keyWhere = fmt::format("{}.keys[{}]", where, i);
            if (!(*keys)[i].is_object()) {
                error = Error{keyWhere + " must be an object"};
                break;
            }
            readKey((*keys)[i], keyWhere, track, error);
        }
    }
    // The track is also returned when a key failed, so the caller has to test error as well as the
    // result.
    return track;
}

// Builds the whole timeline or returns the first error met; no partly read timeline leaves this
// function.
Result<TimelineAsset> readDocument(const Json& document)
{
    TimelineAsset timeline;
    JsonObjectReader read(document);
    read.number("duration", timeline.duration);
    const Json* tracks = read.array("tracks");
    std::optional<Error> error = read.error();
    if (tracks != nullptr) {
        for (std::size_t i = 0; i < tracks->size() && !error; ++i) {
            const std::string where = fmt::format("tracks[{}]", i);
            if (!(*tracks)[i].is_object()) {
                error = Error{where + " must be an object"};
                break;
            }
            // Three outcomes: a good track is added, one of unknown kind is dropped silently, and
            // a failed one sets error, which ends the loop.
            if (auto track = readTrack((*tracks)[i], where, error); track && !error) {
                timeline.tracks.push_back(std::move(*track));
            }
        }
    }
    if (error) {
        return std::unexpected(std::move(*error));
    }
    // Raises short, zero or negative durations to the minimum. With the arguments in this order, a
    // duration that is not a number would give the minimum too.
    timeline.duration = std::max(timeline::kMinDuration, timeline.duration);
    return timeline;
}

} // namespace

Result<TimelineAsset> loadTimeline(const std::filesystem::path& file)
{
    const Result<std::string> text = fs::readTextFile(file);
    if (!text) {
        return makeError("cannot open {}", file.string());
    }
    return readTimeline(*text, file);
}

// The path is used only to name the source in messages; nothing is opened here, so text from any
// origin can be read.
Result<TimelineAsset> readTimeline(std::string_view text, const std::filesystem::path& file)
{
    const Result<Json> document = parseJson(text);
    if (!document || !document->is_object()) {
        return makeError("{} is not a Orvane timeline", file.string());
    }
    const auto format = document->find("format");
    // The order of the tests matters: get_ref throws when the value is not a string, so the type
    // is checked first.
    if (format == document->end() || !format->is_string() ||
        format->get_ref<const std::string&>() != timeline::kFormat) {
        return makeError("{} is not a Orvane timeline", file.string());
    }
    Result<TimelineAsset> timeline = readDocument(*document);
    if (!timeline) {
        return makeError("{}: {}", file.string(), timeline.error().message);
    }
    return timeline;
}

} // namespace orvane
