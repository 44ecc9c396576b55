#pragma once

// The undo step of a structural edit (create, delete, duplicate, rename, reparent,
// add or remove a component, a free edit). It keeps only the two patches between the
// scene's documents before and after the change: a one-entity step of a large scene
// holds kilobytes, not two whole documents. Undo and redo hand a patch to the model's
// applyPatch, so the scene object stays and entities the step did not touch keep
// their handles. Pushed after the change happened: the first redo does nothing.
// Never merges.

#include <QString>
#include <QUndoCommand>

#include <orvane/scene/ScenePatch.h>

namespace orvane::editor {

class EditorContext;

class SceneSnapshotCommand : public QUndoCommand {
public:
    // `undo` leads from the document after the change to the one before, `redo` back.
    SceneSnapshotCommand(EditorContext& context, const QString& label, ScenePatch undo, ScenePatch redo);

    void undo() override;
    void redo() override;

private:
    EditorContext& context_;
    ScenePatch undo_; // after -> before
    ScenePatch redo_; // before -> after
    bool applied_ = true;
};

} // namespace orvane::editor
