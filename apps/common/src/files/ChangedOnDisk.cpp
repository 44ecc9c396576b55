/*
 * Guards a save against a file that changed since it was read. saveDocument compares the file's
 * present stamp with the one from the earlier read and, when they differ, has askChangedOnDisk put
 * the question and runs the step the user picked. The wording, the buttons and the choice behind
 * each button come from questionAbout, so the dialog code is the same for both kinds of change.
 */
#include <orvane/appcommon/ChangedOnDisk.h>

#include <array>
#include <cstddef>

#include <orvane/appcommon/PathText.h>
#include <orvane/core/Log.h>

#include <QMessageBox>
#include <QPushButton>

namespace orvane::app {

namespace {

struct Answer {
    QString text;
    QMessageBox::ButtonRole role;
    ChangedOnDiskChoice choice;
};

// What the box says and offers, besides Cancel, for each change.
struct Question {
    QString title;
    QString text;
    QString informative;
    std::array<Answer, 2> answers;
};

Question questionAbout(const QString& file, DiskChange change)
{
    // Changed leaves the switch for the return below, so a value that matches neither case gets
    // that question too.
    switch (change) {
    case DiskChange::Changed:
        break;
    case DiskChange::Vanished:
        return {QObject::tr("File Moved or Deleted"),
                QObject::tr("'%1' was moved, renamed or deleted since it was opened.").arg(file),
                QObject::tr("Save it again where it was, or choose another name?"),
                {{{QObject::tr("Save Here"), QMessageBox::AcceptRole, ChangedOnDiskChoice::SaveHere},
                  {QObject::tr("Save As…"), QMessageBox::ActionRole, ChangedOnDiskChoice::SaveAs}}}};
    }
    return {QObject::tr("File Changed on Disk"),
            QObject::tr("'%1' was changed on disk since it was opened.").arg(file),
            QObject::tr("Overwrite it with your version, or reload it from disk and lose your unsaved changes?"),
            {{{QObject::tr("Overwrite"), QMessageBox::AcceptRole, ChangedOnDiskChoice::Overwrite},
              {QObject::tr("Reload"), QMessageBox::DestructiveRole, ChangedOnDiskChoice::Reload}}}};
}

} // namespace

ChangedOnDiskChoice askChangedOnDisk(QWidget* parent, const QString& file, DiskChange change)
{
    const Question question = questionAbout(file, change);
    QMessageBox box(QMessageBox::Warning, question.title, question.text, QMessageBox::NoButton, parent);
    // A file name that holds markup is shown as it is written.
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(question.informative);
    std::array<const QAbstractButton*, 2> buttons{};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        buttons[i] = box.addButton(question.answers[i].text, question.answers[i].role);
    }
    box.addButton(QMessageBox::Cancel);
    // Pressing Enter at once then neither overwrites the file nor discards the user's changes.
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i]) {
            return question.answers[i].choice;
        }
    }
    // Reached for Cancel and when the box is closed without a button, as neither matches a stored
    // pointer.
    return ChangedOnDiskChoice::Cancel;
}

// The result is that of the step that ran, or false when the user cancels.
bool saveDocument(QWidget* parent, const std::filesystem::path& file, const orvane::fs::FileStamp& read,
                  const DocumentSaveSteps& steps)
{
    const orvane::fs::FileStamp now = orvane::fs::stampOf(file);
    if (now == read) {
        return steps.write();
    }
    // A file that has appeared since the read counts as Changed, as only its present existence is
    // looked at.
    const DiskChange change = now.exists ? DiskChange::Changed : DiskChange::Vanished;
    switch (askChangedOnDisk(parent, toQString(file.filename()), change)) {
    case ChangedOnDiskChoice::Overwrite:
    case ChangedOnDiskChoice::SaveHere:
        return steps.write();
    case ChangedOnDiskChoice::Reload:
        return steps.reload();
    case ChangedOnDiskChoice::SaveAs:
        return steps.saveAs();
    case ChangedOnDiskChoice::Cancel:
        break;
    }
    return false;
}

void logFailedSave(const std::filesystem::path& file, std::string_view reason)
{
    log::error("Editor", "could not save '{}': {}", file.string(), reason);
}

} // namespace orvane::app
