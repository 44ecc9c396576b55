#include "SaveFileName.h"

#include <QFileInfo>
#include <QMessageBox>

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
    if (!file.exists() && !file.isSymLink()) {
        return named;
    }
    const auto choice = QMessageBox::warning(
        parent, title, EditorWindow::tr("%1 already exists.\nDo you want to replace it?").arg(file.fileName()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return choice == QMessageBox::Yes ? named : QString();
}

} // namespace orvane::editor
