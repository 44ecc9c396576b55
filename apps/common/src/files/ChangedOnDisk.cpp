#include <orvane/appcommon/ChangedOnDisk.h>

#include <orvane/appcommon/PathText.h>

#include <QMessageBox>
#include <QPushButton>

namespace orvane::app {

ChangedOnDiskChoice askChangedOnDisk(QWidget* parent, const QString& file)
{
    QMessageBox box(QMessageBox::Warning, QObject::tr("File Changed on Disk"),
                    QObject::tr("'%1' was changed on disk since it was opened.").arg(file), QMessageBox::NoButton,
                    parent);
    box.setInformativeText(
        QObject::tr("Overwrite it with your version, or reload it from disk and lose your unsaved changes?"));
    QPushButton* overwrite = box.addButton(QObject::tr("Overwrite"), QMessageBox::AcceptRole);
    QPushButton* reload = box.addButton(QObject::tr("Reload"), QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    if (box.clickedButton() == overwrite) {
        return ChangedOnDiskChoice::Overwrite;
    }
    if (box.clickedButton() == reload) {
        return ChangedOnDiskChoice::Reload;
    }
    return ChangedOnDiskChoice::Cancel;
}

ChangedOnDiskChoice askVanishedFromDisk(QWidget* parent, const QString& file)
{
    QMessageBox box(QMessageBox::Warning, QObject::tr("File Moved or Deleted"),
                    QObject::tr("'%1' was moved, renamed or deleted since it was opened.").arg(file),
                    QMessageBox::NoButton, parent);
    box.setInformativeText(QObject::tr("Save it again where it was, or choose another name?"));
    QPushButton* here = box.addButton(QObject::tr("Save Here"), QMessageBox::AcceptRole);
    QPushButton* saveAs = box.addButton(QObject::tr("Save As…"), QMessageBox::ActionRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    if (box.clickedButton() == here) {
        return ChangedOnDiskChoice::Overwrite;
    }
    if (box.clickedButton() == saveAs) {
        return ChangedOnDiskChoice::SaveAs;
    }
    return ChangedOnDiskChoice::Cancel;
}

ChangedOnDiskChoice askIfChangedOnDisk(QWidget* parent, const std::filesystem::path& file,
                                       const orvane::fs::FileStamp& read)
{
    const orvane::fs::FileStamp now = orvane::fs::stampOf(file);
    if (now == read) {
        return ChangedOnDiskChoice::Overwrite;
    }
    const QString name = toQString(file.filename());
    return now.exists ? askChangedOnDisk(parent, name) : askVanishedFromDisk(parent, name);
}

} // namespace orvane::app
