#pragma once

// Whether a key press types text: a letter, digit or sign with no Ctrl, Alt or Meta.
// Lists, trees and list boxes take such keys to find an entry by its name, so a
// window shortcut on a plain letter must leave them alone there. Pure; any thread.

#include <QKeyEvent>

namespace orvane::editor {

inline bool typesText(const QKeyEvent& key)
{
    return !key.text().isEmpty() && key.text().front().isPrint() &&
           !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace orvane::editor
