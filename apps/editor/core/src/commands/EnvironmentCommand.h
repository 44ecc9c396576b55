#pragma once

// The undo step of an environment edit: the whole settings before and after. The
// first redo puts the new settings into the scene. A following edit under exactly the
// same label within the merge window of the previous edit joins this step, which keeps
// the settings from before the first edit.

#include <chrono>

#include <QString>
#include <QUndoCommand>

#include <orvane/scene/EnvironmentSettings.h>

namespace orvane::editor {

class EditorContext;

class EnvironmentCommand : public QUndoCommand {
public:
    static constexpr int kId = 2;

    EnvironmentCommand(EditorContext& context, const QString& label, EnvironmentSettings before,
                       EnvironmentSettings after);

    void undo() override;
    void redo() override;
    int id() const override { return kId; }
    bool mergeWith(const QUndoCommand* other) override;

private:
    void apply(const EnvironmentSettings& settings);

    EditorContext& context_;
    QString label_;
    EnvironmentSettings before_;
    EnvironmentSettings after_;
    std::chrono::steady_clock::time_point lastEdit_;
};

} // namespace orvane::editor
