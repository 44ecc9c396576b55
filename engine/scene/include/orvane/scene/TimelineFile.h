#pragma once

// Timeline files (".otimeline"): a JSON object with "format" "orvane.timeline",
// "version" 1, "duration" and "tracks". Each track holds "kind" (the kind's name),
// "target", "keys" and, for transform tracks, "smooth"; each key "t" plus what its
// kind uses: "position" and "rotation" ([x, y, z]) for transform, "visible" for
// visible, "text" for animation and event keys. Written with sorted keys, 2-space
// indentation, numbers in their shortest exact form and a final line feed.
//
// Files may come from other people (shared projects, live sessions): reading never
// throws and fails with an error result instead.
// Functions are thread-safe for different files.

#include <filesystem>
#include <string_view>

#include <orvane/core/Error.h>
#include <orvane/scene/Export.h>
#include <orvane/scene/TimelineAsset.h>

namespace orvane {

// Missing members take their defaults (duration 5, smooth true, key time 0, position
// and rotation zero, visible true, empty texts); the duration is raised to at least
// 0.01; tracks of an unknown kind are skipped; a "position" or "rotation" that is not
// an array of three numbers reads as zero; keys are inserted as setKey does. Errors:
//   "cannot open {path}"
//   "{path} is not a Orvane timeline"   (not JSON, not an object, wrong "format")
//   "{path}: {what}"                    (a member of the wrong JSON type, e.g.
//                                        "tracks[1].keys[0]: 't' must be a number")
ORVANE_SCENE_API Result<TimelineAsset> loadTimeline(const std::filesystem::path& file);
// The same for a timeline file's text read elsewhere; `file` names it in errors.
ORVANE_SCENE_API Result<TimelineAsset> readTimeline(std::string_view text, const std::filesystem::path& file);

// Writes atomically (a temporary file replaces the target, so a failed write leaves
// the old file whole), creating missing folders. Errors start with
// "could not write {path}"; a number that is not finite or a text that is not UTF-8
// is refused with the reason appended, and nothing is written.
ORVANE_SCENE_API Result<void> saveTimeline(const TimelineAsset& timeline, const std::filesystem::path& file);
// The same for a timeline of the project at `projectRoot`, written as
// fs::writeProjectFile writes: never outside the project, also not when one of its
// folders is swapped for a link during the save.
ORVANE_SCENE_API Result<void> saveTimeline(const TimelineAsset& timeline, const std::filesystem::path& projectRoot,
                                           const std::filesystem::path& file);

} // namespace orvane
