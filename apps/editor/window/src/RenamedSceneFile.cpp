/*
 * Turns a scene name into a file name, or into an empty string when the name fails a check, and
 * asks the user what to do when that file is taken. The two functions share no state; the caller
 * joins them.
 */
#include "RenamedSceneFile.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>

namespace orvane::editor {

namespace {

constexpr qsizetype kLongestFileName = 255; // bytes, as the system counts them

} // namespace

QString renamedSceneFile(const std::string& name, const QString& suffix)
{
    const QString stem = QString::fromStdString(name);
    if (stem.isEmpty() || stem.startsWith(u'.') || stem.contains(u'/') || stem.contains(u'\\')) {
        return {};
    }
    // A name that does not survive as UTF-8 would name another file than it shows.
    if (stem.toStdString() != name) {
        return {};
    }
    // Whole code points are tested, so a character stored as a surrogate pair is not judged by its
    // halves.
    for (const char32_t codePoint : stem.toUcs4()) {
        if (!QChar::isPrint(codePoint)) {
            return {};
        }
    }
    const QString fileName = stem + suffix;
    // The limit applies to the encoded bytes, suffix included: ".oscene" takes 7, which leaves 248
    // for the stem.
    return QFile::encodeName(fileName).size() <= kLongestFileName ? fileName : QString();
}

TakenFileAnswer askReplaceTakenFile(QWidget* parent, const QString& file, const QString& scene)
{
    QMessageBox box(QMessageBox::Warning, QObject::tr("Save Scene"),
                    QObject::tr("'%1' already exists and holds another scene.\n\nThis scene was saved as '%2' in "
                                "the live session. Replace that file, or save the scene under another name?")
                        .arg(file, scene),
                    QMessageBox::NoButton, parent);
    // Plain text keeps markup in a scene name from being rendered.
    box.setTextFormat(Qt::PlainText);
    const QAbstractButton* replace = box.addButton(QObject::tr("Replace"), QMessageBox::DestructiveRole);
    const QAbstractButton* saveAs = box.addButton(QObject::tr("Save As…"), QMessageBox::ActionRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    if (box.clickedButton() == replace) {
        return TakenFileAnswer::Replace;
    }
    // Cancel, Escape and closing the box all end here as Cancel.
    return box.clickedButton() == saveAs ? TakenFileAnswer::SaveAs : TakenFileAnswer::Cancel;
}

} // namespace orvane::editor
