#pragma once

// The undo step of a gizmo or group move of one entity: its transform before and
// after the drag. Pushed after the drag moved the entity: the first redo does
// nothing. Finds the entity by identifier at every undo and redo, so it stays valid
// while other steps delete and re-create the entity; a missing entity is skipped.
// Never merges.

#include <QString>
#include <QUndoCommand>

#include <orvane/core/Uuid.h>
#include <orvane/scene/SceneComponents.h>

namespace orvane::editor {

class EditorContext;

class TransformCommand : public QUndoCommand {
public:
    TransformCommand(EditorContext& context, const QString& label, Uuid id, TransformComponent before,
                     TransformComponent after);

    void undo() override;
    void redo() override;

private:
    void apply(const TransformComponent& transform);

    EditorContext& context_;
    Uuid id_;
    TransformComponent before_;
    TransformComponent after_;
    bool applied_ = true;
};

} // namespace orvane::editor
