#pragma once

// The undo step of a structural edit (create, delete, duplicate, rename, reparent,
// add or remove a component, a free edit). Made from the scene's document before and
// after the change, it keeps only the two patches between them: a one-entity step
// of a large scene holds kilobytes, not two whole documents. Undo and redo hand a
// patch to the model's applyPatch, so the scene object stays and entities the step
// did not touch keep their handles. Pushed after the change happened: the first
// redo does nothing. Never merges.

#include <QString>
#include <QUndoCommand>

#include <orvane/scene/ScenePatch.h>
#include <orvane/scene/SceneIndex.h>

namespace orvane::editor {

class EditorContext;

class SceneSnapshotCommand : public QUndoCommand {
public:
    SceneSnapshotCommand(EditorContext& context, const QString& label, const SceneIndex& before,
                         const SceneIndex& after);

    void undo() override;
    void redo() override;

    // True when the two documents were equal: the step would change nothing.
    bool empty() const { return redo_.empty(); }

private:
    EditorContext& context_;
    ScenePatch undo_; // after -> before
    ScenePatch redo_; // before -> after
    bool applied_ = true;
};

} // namespace orvane::editor
