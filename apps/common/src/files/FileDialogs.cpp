#include <orvane/appcommon/FileDialogs.h>

#include <QFileDialog>
#include <QFileInfo>

namespace orvane::app {

QString askOpenFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, folder, filter, nullptr, QFileDialog::DontUseNativeDialog);
}

QStringList askOpenFiles(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileNames(parent, caption, folder, filter, nullptr, QFileDialog::DontUseNativeDialog);
}

QString askSaveFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                    const QString& suffix)
{
    const QFileInfo startInfo(start);
    const bool proposesFile = !start.isEmpty() && !startInfo.isDir();
    QFileDialog dialog(parent, caption, proposesFile ? startInfo.path() : start, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix.startsWith(u'.') ? suffix.mid(1) : suffix);
    if (proposesFile) {
        dialog.selectFile(startInfo.fileName());
    }
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString askFolder(QWidget* parent, const QString& caption, const QString& start)
{
    return QFileDialog::getExistingDirectory(parent, caption, start,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

} // namespace orvane::app
