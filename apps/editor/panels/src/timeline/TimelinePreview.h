#pragma once

// What the timeline editor's preview did to the scene: for every entity a transform
// or visible track touched, its state before the preview and the values the preview
// last wrote. Records are kept by identifier, not by handle, so a slot reused after
// a deletion is never mistaken for the entity that was there.
//
// Restoring puts back only the fields that still hold what the preview last wrote:
// a field another panel changed meanwhile (a gizmo move, an inspector edit, an undo)
// keeps its new value, so neither the user's edit nor the undo history's picture of
// the scene is lost. Entities that are gone are skipped.
//
// Tracks follow their targets by name: the last entity in the transform storage
// with exactly that name. Main thread only; the caller announces the changes.

#include <optional>
#include <string>
#include <unordered_map>

#include <glm/vec3.hpp>

#include <orvane/core/Uuid.h>
#include <orvane/scene/Entity.h>
#include <orvane/scene/Fwd.h>
#include <orvane/scene/TimelineAsset.h>

namespace orvane::editor {

class TimelinePreview {
public:
    // The entity a track named `name` drives; null when none has that name.
    static Entity targetEntity(const Scene& scene, const std::string& name);

    // Poses the transform and visible tracks' targets at `time`, recording each
    // entity's state the first time it is touched.
    void apply(Scene& scene, const TimelineAsset& timeline, float time);
    // Puts back what still shows the preview's values and forgets every record;
    // false when there was nothing recorded.
    bool restore(Scene& scene);
    // Forgets every record without touching the scene (it was replaced).
    void clear() { records_.clear(); }
    bool empty() const { return records_.empty(); }

    // The entity was keyed where it stands: ending the preview leaves it there.
    void keepTransform(Uuid id, const glm::vec3& position, const glm::vec3& rotation);

private:
    struct Record {
        glm::vec3 position{0.0f};
        glm::vec3 rotation{0.0f};
        bool visible = true;
        bool hasVisible = false; // the entity had a mesh when recorded
        std::optional<glm::vec3> wrotePosition;
        std::optional<glm::vec3> wroteRotation;
        std::optional<bool> wroteVisible;
    };

    std::unordered_map<Uuid, Record> records_;
};

} // namespace orvane::editor
