/*
 * Hands one of two patches to the context, with applied_ tracking which side the scene is on, so a
 * redo has effect only after an undo.
 */
#include "SceneSnapshotCommand.h"

#include <utility>

#include <orvane/editor/EditorContext.h>

namespace orvane::editor {

SceneSnapshotCommand::SceneSnapshotCommand(EditorContext& context, const QString& label, ScenePatch undo,
                                           ScenePatch redo)
    : QUndoCommand(label),
      context_(context),
      undo_(std::move(undo)),
      redo_(std::move(redo))
{
}

void SceneSnapshotCommand::undo()
{
    context_.applyPatch(undo_);
    applied_ = false;
}

void SceneSnapshotCommand::redo()
{
    if (applied_) {
        return;
    }
    context_.applyPatch(redo_);
    applied_ = true;
}

} // namespace orvane::editor
