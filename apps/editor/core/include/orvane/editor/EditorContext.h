#pragma once

// The editing model that the editor window and every scene panel share: which scene
// is shown (the edit scene, or the running copy while the game plays), which entities
// are selected, whether there are unsaved changes, and the undo history. Every change
// a panel makes to the scene goes through one of its operations, so that it becomes
// one undo step while editing and every panel hears of it through the signals.
//
// Selection: never holds the null identifier or one identifier twice; the primary is
// its last element (null when it is empty). Identifiers are not looked up when they
// are set: those whose entity is gone leave only when the selection is pruned
// (setScene, applyPatch) or replaced.
//
// Recording: with a scene and not playing, every edit becomes an undo command. Play
// mode needs no runtime, only the flag given with the running copy to setScene: the
// same operations then change the copy directly and record nothing. The history must
// not move while playing either (the window disables Undo and Redo and deactivates
// the stack): its steps describe the edit scene, not the running copy.
//
// Undo gives back exactly the scene before a step and redo the scene after it: the
// model keeps only field values that scene patches carry unchanged (see setField), and
// a value that a structural edit or a drag wrote and a patch would not carry is mended
// before the step is recorded: a number to its field's bound, anything else to the
// field's default.
//
// Failure: a missing scene, an identifier no entity has, or a component that is
// absent (or already present, for adding) makes an operation do nothing; a patch that
// applies only partly is logged on the "Editor" category. Main thread only; signals
// are delivered directly.

#include <chrono>
#include <functional>
#include <unordered_set>
#include <utility>
#include <vector>

#include <QObject>
#include <QString>
#include <QUndoStack>

#include <orvane/core/Error.h>
#include <orvane/core/Uuid.h>
#include <orvane/editor/Export.h>
#include <orvane/editor/UuidMetaType.h>
#include <orvane/scene/Entity.h>
#include <orvane/scene/FieldDesc.h>
#include <orvane/scene/Fwd.h>
#include <orvane/scene/SceneComponents.h>

namespace orvane {
struct EnvironmentSettings;
struct ScenePatch;
} // namespace orvane

namespace orvane::editor {

class ORVANE_EDITOR_API EditorContext : public QObject {
    Q_OBJECT

public:
    // What the merge windows of field and environment steps are measured on.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    EditorContext();
    ~EditorContext() override;
    EditorContext(const EditorContext&) = delete;
    EditorContext& operator=(const EditorContext&) = delete;

    // Set by the window; runs inside the recorded step of addComponent, after the
    // component was added, so what it changes belongs to the same undo step.
    std::function<void(Scene&, Entity, const ComponentDesc&)> onComponentAdded;

    Scene* scene() const { return scene_; }
    bool isPlaying() const { return playing_; }
    bool isDirty() const { return dirty_; }
    const std::vector<Uuid>& selection() const { return selection_; }
    Uuid selectedUuid() const { return primary_; }
    // The primary's entity; null without a scene, a primary or its entity.
    Entity selectedEntity() const;
    // The selected entities none of whose ancestors is selected, in selection order;
    // identifiers without an entity are skipped.
    std::vector<Entity> selectedRoots() const;
    bool isSelected(Uuid id) const { return selectedSet_.contains(id); }
    QUndoStack& undoStack() { return undoStack_; }

    // Shows `scene` (null: none), prunes the selection, then emits sceneReplaced and
    // selectionChanged, the latter whether or not pruning changed anything.
    void setScene(Scene* scene, bool playing);
    // Drops null identifiers and repeats (the last occurrence stays); emits
    // selectionChanged only when the selection or its primary changed.
    void setSelection(std::vector<Uuid> selection);
    // The one-element selection; the null identifier selects nothing.
    void select(Uuid id);
    void clearSelection();
    // Removes a selected identifier, or appends (and so makes primary) another one.
    void toggleSelected(Uuid id);

    // Emits dirtyChanged only on a change.
    void setDirty(bool dirty);
    // The scene now holds what its file lacks and no step of the history made (another
    // participant's change, a scene not yet written): the flag sets, and no undo or redo
    // clears it again, as no step takes that away; only markSaved or resetHistory do.
    void markChangedOutsideHistory();
    // The current step becomes the saved one; the flag clears.
    void markSaved();
    // Forgets every step (another edit scene was opened); the flag clears.
    void resetHistory();
    // Before the scene is taken as it is (to leave a live session, to close, to ask
    // about saving it, to copy it for play or to show another): an edit a panel has
    // taken from the user and still applies later, from the event loop, or text typed
    // into a field and not yet confirmed, goes into the scene now (finishingEdits).
    void finishPendingEdits();

    // Structural edits: one undo step each when the scene's document changed, labelled
    // as the undo menu shows them.
    // Runs `change` (never empty) on the scene as one step named `label`.
    void edit(const QString& label, const std::function<void(Scene&)>& change);
    // A new entity named `name`, under the primary when `asChild` is set and there is
    // one, given to `init` when set; selected afterwards. Null without a scene.
    Entity createEntity(const QString& name, const std::function<void(Scene&, Entity)>& init, bool asChild);
    void deleteSelected();
    // Copies of the selected roots, each right after its source, named "<name> Copy";
    // the copies become the selection.
    void duplicateSelected();
    // Blank names and the current name record nothing.
    void renameEntity(Uuid id, const QString& name);
    // Moves `child` under `parent` (null or unknown: the top level) at `index` among
    // the siblings as they are now (negative: last). Structure listeners hear of it
    // even when the scene refuses (a parent inside the child's subtree): false then.
    bool reparent(Uuid child, Uuid parent, int index);
    void addComponent(Uuid id, const ComponentDesc& component);
    // Not for components that are not removable (the transform).
    void removeComponent(Uuid id, const ComponentDesc& component);

    // Value edits. Equal values record nothing; a run of edits of one field on the same
    // entities, or of the environment under one label, with no gap above one second
    // is one step. While playing they write at once and record nothing.
    // A field takes only what scene files and patches carry back unchanged, so that
    // every undo and redo restores exactly what was there: a number beyond the field's
    // range is written at the nearest bound; a value of another kind, a number that is
    // not finite, an option the field lacks or text that is not UTF-8 changes nothing
    // and is the error.
    Result<void> setField(Uuid id, const ComponentDesc& component, const FieldDesc& field, const FieldValue& value);
    // Every selected entity that has the component; one refused value refuses all.
    Result<void> setFieldOnSelection(const ComponentDesc& component, const FieldDesc& field, const FieldValue& value);
    // The same with a value per entity, made by `makeValue` (never empty) from the
    // entity's current one: a vector edit of several entities replaces only the edited
    // components of each entity's own vector.
    Result<void> setFieldOnSelection(const ComponentDesc& component, const FieldDesc& field,
                                     const std::function<FieldValue(const FieldValue& current)>& makeValue);
    // `change` (never empty) applied to a copy of the settings; nothing when it
    // leaves them as they are.
    void setEnvironment(const QString& label, const std::function<void(EnvironmentSettings&)>& change);
    // After a live drag: records the move from `before` to the entity's current
    // transform as one step, nothing when they are equal. A transform dragged beyond
    // its fields' ranges stops at their bounds first.
    void commitTransform(Uuid id, const QString& label, const TransformComponent& before);
    // A group drag as one step; nothing when no entity moved.
    void commitTransforms(const QString& label, const std::vector<std::pair<Uuid, TransformComponent>>& before);

    // Changes from outside the undo history (undo steps, live collaboration): applies
    // the patch, logs a partial application, prunes the selection and emits
    // structureChanged and valuesChanged(null). Records nothing, leaves the dirty
    // flag alone; nothing without a scene or for an empty patch.
    void applyPatch(const ScenePatch& patch);
    void notifyStructureChanged();
    // Refreshes the world transforms, then emits valuesChanged(source).
    void notifyValuesChanged(QObject* source);

    // The steady clock unless a test sets another; an empty function restores it.
    void setClock(Clock clock);
    std::chrono::steady_clock::time_point now() const;

signals:
    // Another scene object is shown (open, play, stop).
    void sceneReplaced();
    // Entities, names, the hierarchy or component sets may have changed.
    void structureChanged();
    void selectionChanged(orvane::Uuid primary);
    // Field values, transforms or environment settings changed; `source` is the object
    // that changed them, null for the model's own operations and undo steps.
    void valuesChanged(QObject* source);
    void dirtyChanged(bool dirty);
    // finishPendingEdits: a panel applies at once what it holds for the event loop.
    void finishingEdits();

private:
    void structuralEdit(const QString& label, const std::function<void()>& change);
    bool pruneSelection();
    bool recording() const { return scene_ != nullptr && !playing_; }
    // Takes a selection already free of nulls and repeats.
    void assignSelection(std::vector<Uuid> selection);
    void onCleanChanged(bool clean);

    Scene* scene_ = nullptr;
    bool playing_ = false;
    Uuid primary_;
    std::vector<Uuid> selection_;
    std::unordered_set<Uuid> selectedSet_; // selection_ for lookups
    bool dirty_ = false;
    QUndoStack undoStack_;
    Clock clock_;
};

} // namespace orvane::editor
