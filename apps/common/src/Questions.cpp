/*
 * Asks the user modal questions before work is lost. The texts are shown as plain text, and
 * closing a box without choosing counts as the answer that changes nothing: No or Cancel.
 */
#include <orvane/appcommon/Questions.h>

namespace orvane::app {

bool confirmDestructive(QWidget* parent, const QString& title, const QString& text, QMessageBox::Icon icon)
{
    QMessageBox box(icon, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    // Without a default of its own the box makes Yes the default, and Return would
    // answer it.
    box.setDefaultButton(QMessageBox::No);
    // Makes Escape and the window's close button answer No.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

UnsavedAnswer askSaveDiscardCancel(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                    parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return UnsavedAnswer::Save;
    case QMessageBox::Discard:
        return UnsavedAnswer::Discard;
    // Cancel lands here, and so would any unexpected result, so nothing is saved or discarded
    // without an explicit choice.
    default:
        return UnsavedAnswer::Cancel;
    }
}

} // namespace orvane::app
