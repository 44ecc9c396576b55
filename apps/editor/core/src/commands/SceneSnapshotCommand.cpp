#include "SceneSnapshotCommand.h"

#include <orvane/editor/EditorContext.h>

namespace orvane::editor {

SceneSnapshotCommand::SceneSnapshotCommand(EditorContext& context, const QString& label, const SceneIndex& before,
                                           const SceneIndex& after)
    : QUndoCommand(label),
      context_(context),
      undo_(ScenePatch::between(after, before)),
      redo_(ScenePatch::between(before, after))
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
