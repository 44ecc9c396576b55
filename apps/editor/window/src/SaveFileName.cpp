/*
 * Completes a save dialog's answer with its suffix and asks again only if that changed the name to
 * one already taken.
 */
#include "SaveFileName.h"

#include <QFileInfo>

#include <orvane/appcommon/Questions.h>
#include <orvane/editor/EditorWindow.h>

namespace orvane::editor {

QString finalSaveName(QWidget* parent, const QString& title, const QString& answer, const QString& suffix,
                      Qt::CaseSensitivity sensitivity)
{
    if (answer.endsWith(suffix, sensitivity)) {
        return answer;
    }
    const QString named = answer + suffix;
    const QFileInfo file(named);
    // exists() follows links and is false for a dangling one, so isSymLink() is needed to notice
    // that entry too.
    if (!file.exists() && !file.isSymLink()) {
        return named;
    }
    const bool replace = app::confirmDestructive(
        parent, title, EditorWindow::tr("%1 already exists.\nDo you want to replace it?").arg(file.fileName()),
        QMessageBox::Warning);
    return replace ? named : QString();
}

} // namespace orvane::editor
