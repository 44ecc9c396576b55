/*
 * Writes a timeline's poses and visibility into the scene and later takes them back. apply records
 * an entity before its first write and afterwards updates only the last written values, so
 * repeated calls while scrubbing never replace the original state. restore compares the scene with
 * those written values and then empties the records, so the next preview starts afresh.
 */
#include "TimelinePreview.h"

#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneComponents.h>
#include <orvane/scene/TimelineEvaluation.h>

namespace orvane::editor {

Entity TimelinePreview::targetEntity(const Scene& scene, const std::string& name)
{
    const auto* transforms = scene.registry().storage<TransformComponent>();
    if (transforms == nullptr) {
        return nullEntity;
    }
    const auto entities = transforms->entities();
    // Searching from the end makes the first match the last entity of that name, so the search can
    // stop there.
    for (auto candidate = entities.rbegin(); candidate != entities.rend(); ++candidate) {
        if (scene.nameOf(*candidate) == name) {
            return *candidate;
        }
    }
    return nullEntity;
}

void TimelinePreview::apply(Scene& scene, const TimelineAsset& timeline, float time)
{
    Registry& registry = scene.registry();
    for (const TimelineAsset::Track& track : timeline.tracks) {
        // Animation, sound and event tracks do not pose anything here.
        if (track.kind != TimelineAsset::TrackKind::Transform && track.kind != TimelineAsset::TrackKind::Visible) {
            continue;
        }
        const Entity entity = targetEntity(scene, track.target);
        auto* transform = isNull(entity) ? nullptr : registry.tryGet<TransformComponent>(entity);
        if (transform == nullptr) {
            continue;
        }
        auto* mesh = registry.tryGet<MeshRendererComponent>(entity);
        const Uuid id = scene.uuidOf(entity);
        auto found = records_.find(id);
        // Has to precede the writes below. A transform and a visible track on one entity share the
        // record made by whichever comes first.
        if (found == records_.end()) {
            Record record;
            record.position = transform->position;
            record.rotation = transform->rotation;
            record.hasVisible = mesh != nullptr;
            record.visible = mesh != nullptr ? mesh->visible : true;
            found = records_.emplace(id, record).first;
        }
        Record& record = found->second;

        if (track.kind == TimelineAsset::TrackKind::Visible) {
            if (mesh != nullptr) {
                const std::optional<bool> shown = evaluateVisible(track, time);
                // Where the track gives no value, the mesh returns to its recorded state, not to
                // what an earlier time showed.
                mesh->visible = shown.value_or(record.hasVisible ? record.visible : true);
                record.wroteVisible = mesh->visible;
            }
        } else if (const std::optional<TimelinePose> pose = evaluateTransform(track, time)) {
            transform->position = pose->position;
            transform->rotation = pose->rotation;
            // Stored exactly as written, which is what lets restore compare floats for equality.
            record.wrotePosition = pose->position;
            record.wroteRotation = pose->rotation;
        }
    }
}

bool TimelinePreview::restore(Scene& scene)
{
    if (records_.empty()) {
        return false;
    }
    Registry& registry = scene.registry();
    for (const auto& [id, record] : records_) {
        const Entity entity = scene.findByUuid(id);
        auto* transform = isNull(entity) ? nullptr : registry.tryGet<TransformComponent>(entity);
        if (transform == nullptr) {
            continue;
        }
        // Position and rotation are tested separately: an entity moved by hand during the preview
        // keeps its new position while its rotation still goes back.
        if (record.wrotePosition && transform->position == *record.wrotePosition) {
            transform->position = record.position;
        }
        if (record.wroteRotation && transform->rotation == *record.wroteRotation) {
            transform->rotation = record.rotation;
        }
        auto* mesh = registry.tryGet<MeshRendererComponent>(entity);
        // A mesh added after the record was made has no earlier state to return to, so it is left
        // alone.
        if (record.hasVisible && mesh != nullptr && record.wroteVisible && mesh->visible == *record.wroteVisible) {
            mesh->visible = record.visible;
        }
    }
    records_.clear();
    return true;
}

void TimelinePreview::keepTransform(Uuid id, const glm::vec3& position, const glm::vec3& rotation)
{
    const auto found = records_.find(id);
    // Only the state to go back to changes; the last written values stay, so restore still
    // recognises the preview's pose.
    if (found != records_.end()) {
        found->second.position = position;
        found->second.rotation = rotation;
    }
}

} // namespace orvane::editor
