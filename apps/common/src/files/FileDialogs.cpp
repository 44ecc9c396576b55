#include <orvane/appcommon/FileDialogs.h>

#include <algorithm>

#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QList>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeView>
#include <QWidget>

namespace orvane::app {
namespace {

// Wide enough for a name beside its size, kind and date on a laptop's screen; Qt's own
// size cut those columns to "17....KiB".
constexpr QSize kDialogSize(900, 540);
// What a desktop adds around a window: its title bar and borders.
constexpr QSize kWindowFrame(16, 48);

// Runs `dialog` (Qt's own, in the theme) at a size that fits the screen of `parent`,
// its listing's size, kind and date columns as wide as their texts and the name
// taking the rest; the chosen paths, or none when the user cancelled.
QStringList runDialog(QFileDialog& dialog, QWidget* parent)
{
    const QScreen* screen = parent != nullptr ? parent->screen() : dialog.screen();
    const QSize room = screen != nullptr ? screen->availableSize() - kWindowFrame : kDialogSize;
    dialog.resize(kDialogSize.boundedTo(room));
    // The listing exists once the dialog is Qt's own; the header state it restored from
    // the last dialog is replaced, so a column cut once is not cut for good.
    if (auto* listing = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = listing->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    // The places beside the listing (the user's home folder among them) show whole,
    // in at most a third of the dialog.
    auto* places = dialog.findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
    auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
    if (places != nullptr && splitter != nullptr && splitter->count() == 2) {
        const int needed = std::min(places->sizeHintForColumn(0) + 2 * places->frameWidth() +
                                        places->verticalScrollBar()->sizeHint().width(),
                                    dialog.width() / 3);
        QList<int> sizes = splitter->sizes();
        if (sizes.value(0) < needed) {
            const int total = std::max(sizes.value(0) + sizes.value(1), dialog.width());
            splitter->setSizes({needed, std::max(0, total - needed)});
        }
    }
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

QStringList ask(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                QFileDialog::FileMode mode)
{
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(mode);
    return runDialog(dialog, parent);
}

} // namespace

QString askOpenFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    return ask(parent, caption, folder, filter, QFileDialog::ExistingFile).value(0);
}

QStringList askOpenFiles(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    return ask(parent, caption, folder, filter, QFileDialog::ExistingFiles);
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
    return runDialog(dialog, parent).value(0);
}

QString askFolder(QWidget* parent, const QString& caption, const QString& start)
{
    QFileDialog dialog(parent, caption, start);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    return runDialog(dialog, parent).value(0);
}

} // namespace orvane::app
