/*
 * Swaps whole environment settings: undo and redo each pass one stored copy to apply, which asks
 * the context for its scene and notifies it afterwards, even when there is no scene.
 */
#include "EnvironmentCommand.h"

#include <utility>

#include <QObject>

#include <orvane/editor/EditorContext.h>
#include <orvane/scene/Scene.h>

#include "MergeWindow.h"

namespace orvane::editor {

EnvironmentCommand::EnvironmentCommand(EditorContext& context, const QString& label, EnvironmentSettings before,
                                       EnvironmentSettings after)
    : QUndoCommand(QObject::tr("Edit %1").arg(label)),
      context_(context),
      label_(label),
      before_(std::move(before)),
      after_(std::move(after)),
      lastEdit_(context.now())
{
}

void EnvironmentCommand::undo()
{
    apply(before_);
}

void EnvironmentCommand::redo()
{
    apply(after_);
}

void EnvironmentCommand::apply(const EnvironmentSettings& settings)
{
    if (Scene* scene = context_.scene()) {
        scene->environment() = settings;
    }
    context_.notifyValuesChanged(nullptr);
}

bool EnvironmentCommand::mergeWith(const QUndoCommand* other)
{
    if (other->id() != kId) {
        return false;
    }
    const auto& next = static_cast<const EnvironmentCommand&>(*other);
    if (next.label_ != label_ || next.lastEdit_ - lastEdit_ > kMergeWindow) {
        return false;
    }
    // The undo stack has already run the newer step's redo, so only the records change here.
    // Moving lastEdit_ on measures the window from the latest edit: edits at 0, 900 and 1800 ms
    // become one step.
    after_ = next.after_;
    lastEdit_ = next.lastEdit_;
    return true;
}

} // namespace orvane::editor
