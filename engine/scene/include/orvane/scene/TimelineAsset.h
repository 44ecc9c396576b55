#pragma once

// A timeline: a small, scene-independent script of keyed changes over time. Tracks
// move and turn entities, show and hide them, start animation clips and sounds, and
// fire named events; each drives the entity named by its target (empty: the entity
// that plays the timeline). The runtime plays it, the timeline editor edits it, and
// it is stored in its own ".otimeline" file (TimelineFile.h).
//
// Invariant: each track's keys are sorted by time, no two closer than 0.0001 s, as
// long as they are added through setKey (the loader does). Key times may lie before 0
// or after the duration; they are evaluated like any other.
//
// Plain value; not internally synchronised.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include <orvane/scene/Export.h>

namespace orvane {

struct TimelineAsset {
    enum class TrackKind : std::int32_t {
        Transform = 0, // a key is a position and rotation of the target
        Visible = 1,   // a key is the target's visibility from its time on
        Animation = 2, // a key starts the animation clip named by its text
        Sound = 3,     // a key starts the target's sound
        Event = 4,     // a key fires the event named by its text
    };

    struct Key {
        float time = 0.0f;             // seconds from the start
        glm::vec3 position{0.0f};      // transform tracks
        glm::vec3 rotation{0.0f};      // Euler degrees (pitch, yaw, roll), composed Ry * Rx * Rz
        bool visible = true;           // visible tracks
        std::string text;              // clip or event name
    };

    struct Track {
        TrackKind kind = TrackKind::Transform;
        std::string target; // entity name; empty for the playing entity
        bool smooth = true; // transform tracks: Catmull-Rom and smoothstep instead of linear
        std::vector<Key> keys;
    };

    float duration = 5.0f; // seconds; at least 0.01 after loading
    std::vector<Track> tracks;

    // The first track of this kind and target (exact comparison), appended (smooth, no
    // keys) when there is none. The reference stays valid until the next append.
    ORVANE_SCENE_API Track& track(TrackKind kind, const std::string& target);

    // Inserts the key in time order; a key at or after the new time and less than
    // 0.0001 s away is overwritten whole (its time too).
    ORVANE_SCENE_API static void setKey(Track& track, const Key& key);
};

// "transform", "visible", "animation", "sound", "event"; "unknown" for other values.
ORVANE_SCENE_API const char* toString(TimelineAsset::TrackKind kind);

} // namespace orvane
