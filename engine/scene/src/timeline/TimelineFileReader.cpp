// Reading timeline files. Every member is checked for its JSON type before use, so
// a file of the wrong shape becomes an error result, never an exception.

#include <orvane/scene/TimelineFile.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <orvane/core/FileSystem.h>
#include <orvane/core/JsonText.h>

#include "timeline/TimelineFormat.h"

namespace orvane {
namespace {

using Json = nlohmann::json;
using TrackKind = TimelineAsset::TrackKind;

std::optional<TrackKind> kindNamed(std::string_view name)
{
    for (const TrackKind kind : {TrackKind::Transform, TrackKind::Visible, TrackKind::Animation, TrackKind::Sound,
                                 TrackKind::Event}) {
        if (name == toString(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

// Reads the members of one object; the first member of the wrong type decides the
// error and later reads do nothing. Absent members keep the target's value.
class MemberReader {
public:
    MemberReader(const Json& object, std::string where, std::optional<Error>& error)
        : object_(object), where_(std::move(where)), error_(error)
    {
    }

    void number(const char* key, float& target)
    {
        if (const Json* value = find(key)) {
            if (const std::optional<float> read = readJsonFloat(*value)) {
                target = *read;
            } else {
                fail(key, "a number");
            }
        }
    }

    void boolean(const char* key, bool& target)
    {
        if (const Json* value = find(key)) {
            if (value->is_boolean()) {
                target = value->get<bool>();
            } else {
                fail(key, "true or false");
            }
        }
    }

    void text(const char* key, std::string& target)
    {
        if (const Json* value = find(key)) {
            if (value->is_string()) {
                target = value->get_ref<const std::string&>();
            } else {
                fail(key, "a string");
            }
        }
    }

    // Anything but three numbers reads as zero, as older files may hold other shapes.
    void vector(const char* key, glm::vec3& target)
    {
        if (const Json* value = find(key)) {
            std::array<float, 3> read{};
            target = readJsonFloats(*value, read) ? glm::vec3(read[0], read[1], read[2]) : glm::vec3(0.0f);
        }
    }

    // The member's elements, or null (absent, or with the error set when not an array).
    const Json* array(const char* key)
    {
        const Json* value = find(key);
        if (value != nullptr && !value->is_array()) {
            fail(key, "an array");
            return nullptr;
        }
        return value;
    }

private:
    const Json* find(const char* key) const
    {
        if (error_) {
            return nullptr;
        }
        const auto found = object_.find(key);
        return found == object_.end() ? nullptr : &*found;
    }

    void fail(const char* key, const char* expected)
    {
        error_ = Error{fmt::format("{}'{}' must be {}", where_.empty() ? "" : where_ + ": ", key, expected)};
    }

    const Json& object_;
    std::string where_;
    std::optional<Error>& error_;
};

void readKey(const Json& object, const std::string& where, TimelineAsset::Track& track, std::optional<Error>& error)
{
    TimelineAsset::Key key;
    MemberReader read(object, where, error);
    read.number("t", key.time);
    read.vector("position", key.position);
    read.vector("rotation", key.rotation);
    read.boolean("visible", key.visible);
    read.text("text", key.text);
    if (!error) {
        TimelineAsset::setKey(track, key);
    }
}

// The track, or nothing when its kind is not one of the five names.
std::optional<TimelineAsset::Track> readTrack(const Json& object, const std::string& where, std::optional<Error>& error)
{
    TimelineAsset::Track track;
    std::string kind = toString(TrackKind::Transform);
    MemberReader read(object, where, error);
    read.text("kind", kind);
    read.text("target", track.target);
    read.boolean("smooth", track.smooth);
    const Json* keys = read.array("keys");
    if (error) {
        return std::nullopt;
    }
    const std::optional<TrackKind> known = kindNamed(kind);
    if (!known) {
        return std::nullopt;
    }
    track.kind = *known;
    if (keys != nullptr) {
        for (std::size_t i = 0; i < keys->size() && !error; ++i) {
            const std::string keyWhere = fmt::format("{}.keys[{}]", where, i);
            if (!(*keys)[i].is_object()) {
                error = Error{keyWhere + " must be an object"};
                break;
            }
            readKey((*keys)[i], keyWhere, track, error);
        }
    }
    return track;
}

Result<TimelineAsset> readDocument(const Json& document)
{
    TimelineAsset timeline;
    std::optional<Error> error;
    MemberReader read(document, "", error);
    read.number("duration", timeline.duration);
    const Json* tracks = read.array("tracks");
    if (tracks != nullptr) {
        for (std::size_t i = 0; i < tracks->size() && !error; ++i) {
            const std::string where = fmt::format("tracks[{}]", i);
            if (!(*tracks)[i].is_object()) {
                error = Error{where + " must be an object"};
                break;
            }
            if (auto track = readTrack((*tracks)[i], where, error); track && !error) {
                timeline.tracks.push_back(std::move(*track));
            }
        }
    }
    if (error) {
        return std::unexpected(std::move(*error));
    }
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
    const Result<Json> document = parseJson(*text);
    if (!document || !document->is_object()) {
        return makeError("{} is not a Orvane timeline", file.string());
    }
    const auto format = document->find("format");
    if (format == document->end() || !format->is_string() || format->get_ref<const std::string&>() != timeline::kFormat) {
        return makeError("{} is not a Orvane timeline", file.string());
    }
    Result<TimelineAsset> timeline = readDocument(*document);
    if (!timeline) {
        return makeError("{}: {}", file.string(), timeline.error().message);
    }
    return timeline;
}

} // namespace orvane
