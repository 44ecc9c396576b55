/*
 * Edits timeline tracks and names their kinds. Tracks are unique per kind and target when added
 * through track, and setKey keeps keys sorted by time, which evaluation relies on.
 */
#include <orvane/scene/TimelineAsset.h>

#include <algorithm>
#include <cmath>

namespace orvane {

// Finds or adds. The reference points into the tracks vector, so a later call that adds a track
// can invalidate it.
TimelineAsset::Track& TimelineAsset::track(TrackKind kind, const std::string& target)
{
    const auto found = std::find_if(tracks.begin(), tracks.end(),
                                    [&](const Track& track) { return track.kind == kind && track.target == target; });
    if (found != tracks.end()) {
        return *found;
    }
    Track& added = tracks.emplace_back();
    added.kind = kind;
    added.target = target;
    return added;
}

void TimelineAsset::setKey(Track& track, const Key& key)
{
    const auto at = std::lower_bound(track.keys.begin(), track.keys.end(), key.time,
                                     [](const Key& existing, float time) { return existing.time < time; });
    // Everything before this position is earlier than the new key, so overwriting keeps the order.
    // A new key at 1.0 replaces one at 1.00005.
    if (at != track.keys.end() && std::abs(at->time - key.time) < 0.0001f) {
        *at = key;
        return;
    }
    track.keys.insert(at, key);
}

const char* toString(TimelineAsset::TrackKind kind)
{
    switch (kind) {
    case TimelineAsset::TrackKind::Transform:
        return "transform";
    case TimelineAsset::TrackKind::Visible:
        return "visible";
    case TimelineAsset::TrackKind::Animation:
        return "animation";
    case TimelineAsset::TrackKind::Sound:
        return "sound";
    case TimelineAsset::TrackKind::Event:
        return "event";
    }
    return "unknown";
}

} // namespace orvane
