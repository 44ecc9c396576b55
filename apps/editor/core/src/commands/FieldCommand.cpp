/*
 * Keeps parallel lists of identifiers, old values and new values, and replays one of the value
 * lists through writeField. Undo and redo differ only in the list they take, and both notify the
 * context once after the whole loop. mergeWith folds a later edit in by taking over its new values
 * and time.
 */
#include "FieldCommand.h"

#include <utility>

#include <QObject>

#include <orvane/editor/EditorContext.h>
#include <orvane/scene/ComponentRegistry.h>

#include "FieldWrite.h"
#include "MergeWindow.h"

namespace orvane::editor {

// Both descriptions are held by reference, so they must outlive the command.
FieldCommand::FieldCommand(EditorContext& context, std::vector<Uuid> ids, const ComponentDesc& component,
                           const FieldDesc& field, std::vector<FieldValue> oldValues, std::vector<FieldValue> newValues)
    : QUndoCommand(QObject::tr("Edit %1 %2")
                       .arg(QString::fromStdString(component.displayName), QString::fromStdString(field.label))),
      context_(context),
      ids_(std::move(ids)),
      component_(component),
      field_(field),
      oldValues_(std::move(oldValues)),
      newValues_(std::move(newValues)),
      lastEdit_(context.now())
{
}

FieldCommand::FieldCommand(EditorContext& context, Uuid id, const ComponentDesc& component, const FieldDesc& field,
                           FieldValue oldValue, FieldValue newValue)
    : FieldCommand(context, std::vector<Uuid>{id}, component, field, std::vector<FieldValue>{std::move(oldValue)},
                   std::vector<FieldValue>{std::move(newValue)})
{
}

void FieldCommand::undo()
{
    if (Scene* scene = context_.scene()) {
        // Stopping at the shorter list means an identifier without a value is left alone rather
        // than read past the end.
        for (std::size_t i = 0; i < ids_.size() && i < oldValues_.size(); ++i) {
            writeField(*scene, ids_[i], component_, field_, oldValues_[i]);
        }
    }
    context_.notifyValuesChanged(nullptr);
}

void FieldCommand::redo()
{
    if (Scene* scene = context_.scene()) {
        for (std::size_t i = 0; i < ids_.size() && i < newValues_.size(); ++i) {
            writeField(*scene, ids_[i], component_, field_, newValues_[i]);
        }
    }
    context_.notifyValuesChanged(nullptr);
}

bool FieldCommand::mergeWith(const QUndoCommand* other)
{
    // The cast below checks nothing at run time, so the id has to be compared first.
    if (other->id() != kId) {
        return false;
    }
    const auto& next = static_cast<const FieldCommand&>(*other);
    // The field is matched by the address of its description, so an equal description stored
    // elsewhere does not merge. A gap of exactly kMergeWindow still does.
    if (next.ids_ != ids_ || &next.field_ != &field_ || next.lastEdit_ - lastEdit_ > kMergeWindow) {
        return false;
    }
    newValues_ = next.newValues_;
    lastEdit_ = next.lastEdit_;
    return true;
}

} // namespace orvane::editor
