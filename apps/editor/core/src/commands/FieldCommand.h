#pragma once

// The undo step of one component field set on one or more entities: their old and new
// values (one each per entity, same order). The first redo writes the new
// value. Entities are found by identifier at every undo and redo; missing ones, and
// ones without the component, are skipped. A following edit of the same field on the
// same entities (same order) within the merge window of the previous edit joins this
// step, which keeps the values from before the first edit.

#include <chrono>
#include <vector>

#include <QUndoCommand>

#include <orvane/core/Uuid.h>
#include <orvane/scene/FieldDesc.h>
#include <orvane/scene/Fwd.h>

namespace orvane::editor {

class EditorContext;

class FieldCommand : public QUndoCommand {
public:
    static constexpr int kId = 1;

    FieldCommand(EditorContext& context, std::vector<Uuid> ids, const ComponentDesc& component, const FieldDesc& field,
                 std::vector<FieldValue> oldValues, std::vector<FieldValue> newValues);
    FieldCommand(EditorContext& context, Uuid id, const ComponentDesc& component, const FieldDesc& field,
                 FieldValue oldValue, FieldValue newValue);

    void undo() override;
    void redo() override;
    int id() const override { return kId; }
    bool mergeWith(const QUndoCommand* other) override;

private:
    EditorContext& context_;
    std::vector<Uuid> ids_;
    const ComponentDesc& component_;
    const FieldDesc& field_;
    std::vector<FieldValue> oldValues_;
    std::vector<FieldValue> newValues_;
    std::chrono::steady_clock::time_point lastEdit_;
};

} // namespace orvane::editor
