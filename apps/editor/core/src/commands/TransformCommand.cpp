/*
 * Writes a stored transform back to one entity, with applied_ making redo a no-op until an undo
 * has run. The flag flips even when apply finds nothing to write to.
 */
#include "TransformCommand.h"

#include <orvane/editor/EditorContext.h>
#include <orvane/scene/Scene.h>

namespace orvane::editor {

TransformCommand::TransformCommand(EditorContext& context, const QString& label, Uuid id, TransformComponent before,
                                   TransformComponent after)
    : QUndoCommand(label),
      context_(context),
      id_(id),
      before_(before),
      after_(after)
{
}

void TransformCommand::undo()
{
    apply(before_);
    applied_ = false;
}

void TransformCommand::redo()
{
    if (applied_) {
        return;
    }
    apply(after_);
    applied_ = true;
}

void TransformCommand::apply(const TransformComponent& transform)
{
    Scene* scene = context_.scene();
    if (scene == nullptr) {
        return;
    }
    // The pointer is fetched anew on each call and never kept. Without a transform to overwrite,
    // the context is not notified either.
    TransformComponent* current = scene->registry().tryGet<TransformComponent>(scene->findByUuid(id_));
    if (current == nullptr) {
        return;
    }
    *current = transform;
    context_.notifyValuesChanged(nullptr);
}

} // namespace orvane::editor
