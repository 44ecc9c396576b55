// The value edits of the editing model: component fields, environment settings and
// transforms after a drag. Recorded as mergeable steps while editing, written at
// once while playing.

#include <orvane/editor/EditorContext.h>

#include <algorithm>
#include <utility>

#include <orvane/scene/ComponentRegistry.h>
#include <orvane/scene/Scene.h>

#include "FieldFit.h"
#include "FieldWrite.h"
#include "commands/EnvironmentCommand.h"
#include "commands/FieldCommand.h"
#include "commands/TransformCommand.h"

namespace orvane::editor {

namespace {

// Exact, with no tolerance: the smallest difference in position, rotation or scale counts as a
// move.
bool sameTransform(const TransformComponent& a, const TransformComponent& b)
{
    return a.position == b.position && a.rotation == b.rotation && a.scale == b.scale;
}

} // namespace

Result<void> EditorContext::setField(Uuid id, const ComponentDesc& component, const FieldDesc& field,
                                     const FieldValue& value)
{
    if (scene_ == nullptr) {
        return {};
    }
    const Entity entity = scene_->findByUuid(id);
    if (entity == nullEntity || !component.has(scene_->registry(), entity)) {
        return {};
    }
    // Fitted ahead of the play check, so the running copy gets the same bounds and refusals as the
    // edit scene.
    Result<FieldValue> fitted = fitToField(field, value);
    if (!fitted) {
        return std::unexpected(std::move(fitted.error()));
    }
    if (playing_) {
        writeField(*scene_, id, component, field, *fitted);
        notifyValuesChanged(nullptr);
        return {};
    }
    FieldValue current = field.get(scene_->registry(), entity);
    // Compares the fitted value: with an upper bound of 10 and the field already at 10, an input
    // of 12 becomes 10 and records nothing.
    if (current != *fitted) {
        // Nothing is written here directly: QUndoStack::push runs the command's redo, which makes
        // the change.
        undoStack_.push(new FieldCommand(*this, id, component, field, std::move(current), std::move(*fitted)));
    }
    return {};
}

Result<void> EditorContext::setFieldOnSelection(const ComponentDesc& component, const FieldDesc& field,
                                                const FieldValue& value)
{
    // Capturing value by reference works because makeValue is called only before this call
    // returns.
    return setFieldOnSelection(component, field, [&value](const FieldValue&) { return value; });
}

Result<void> EditorContext::setFieldOnSelection(const ComponentDesc& component, const FieldDesc& field,
                                                const std::function<FieldValue(const FieldValue& current)>& makeValue)
{
    if (scene_ == nullptr) {
        return {};
    }
    // Every value is fitted before any is written: a refused one leaves all entities as they were.
    std::vector<Uuid> ids;
    std::vector<FieldValue> oldValues;
    std::vector<FieldValue> newValues;
    for (const Uuid id : selection_) {
        const Entity entity = scene_->findByUuid(id);
        if (entity == nullEntity || !component.has(scene_->registry(), entity)) {
            continue;
        }
        FieldValue current = field.get(scene_->registry(), entity);
        // With a makeValue that sets x to 5, entities at (1, 2, 3) and (4, 0, 0) get (5, 2, 3) and
        // (5, 0, 0), each from its own current value.
        Result<FieldValue> next = fitToField(field, makeValue(current));
        if (!next) {
            return std::unexpected(std::move(next.error()));
        }
        // The three lists grow together, so index i means one entity in all of them. While
        // editing, entities already at their new value stay out of the step; if that is all of
        // them, nothing is pushed.
        if (playing_ || current != *next) {
            ids.push_back(id);
            oldValues.push_back(std::move(current));
            newValues.push_back(std::move(*next));
        }
    }
    if (playing_) {
        for (std::size_t i = 0; i < ids.size(); ++i) {
            writeField(*scene_, ids[i], component, field, newValues[i]);
        }
        // Sent once after the loop, so world transforms are refreshed a single time for the whole
        // group.
        notifyValuesChanged(nullptr);
    } else if (!ids.empty()) {
        undoStack_.push(
            new FieldCommand(*this, std::move(ids), component, field, std::move(oldValues), std::move(newValues)));
    }
    return {};
}

void EditorContext::setEnvironment(const QString& label, const std::function<void(EnvironmentSettings&)>& change)
{
    if (scene_ == nullptr) {
        return;
    }
    if (playing_) {
        change(scene_->environment());
        notifyValuesChanged(nullptr);
        return;
    }
    // The change works on a copy, so the scene still holds the old settings for the comparison and
    // as the command's earlier state.
    EnvironmentSettings after = scene_->environment();
    change(after);
    if (after == scene_->environment()) {
        return;
    }
    undoStack_.push(new EnvironmentCommand(*this, label, scene_->environment(), std::move(after)));
}

void EditorContext::commitTransform(Uuid id, const QString& label, const TransformComponent& before)
{
    if (!recording()) {
        return;
    }
    const Entity entity = scene_->findByUuid(id);
    const TransformComponent* current = scene_->registry().tryGet<TransformComponent>(entity);
    if (current == nullptr) {
        return;
    }
    // A drag can carry an entity beyond what the transform's fields hold; later steps
    // that record the entity would give it back at the bounds, so it stops there now.
    if (fitEntityFields(*scene_, entity)) {
        notifyValuesChanged(nullptr);
    }
    // Read through the pointer after the fit: with a bound of 100, an entity that started at 100
    // and was dragged to 130 is back at 100, so there is no step.
    if (sameTransform(*current, before)) {
        return;
    }
    undoStack_.push(new TransformCommand(*this, label, id, before, *current));
}

void EditorContext::commitTransforms(const QString& label,
                                     const std::vector<std::pair<Uuid, TransformComponent>>& before)
{
    if (!recording()) {
        return;
    }
    // A click without movement must not leave an empty step that marks the scene dirty.
    const bool anyMoved = std::any_of(before.begin(), before.end(), [this](const auto& entry) {
        const TransformComponent* current =
            scene_->registry().tryGet<TransformComponent>(scene_->findByUuid(entry.first));
        return current != nullptr && !sameTransform(*current, entry.second);
    });
    if (!anyMoved) {
        return;
    }
    // Every push until endMacro becomes part of one step. commitTransform adds none for an entity
    // that did not move, so three entries with one unmoved give a step of two commands.
    undoStack_.beginMacro(label);
    for (const auto& [id, transform] : before) {
        commitTransform(id, label, transform);
    }
    undoStack_.endMacro();
}

} // namespace orvane::editor
