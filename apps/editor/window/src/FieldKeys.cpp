/*
 * Catches shortcut-override events on their way up through the watched panels and accepts those
 * the focused field should keep, upon which Qt sends the key to the field as a plain key press
 * instead of firing a shortcut.
 */
#include "FieldKeys.h"

#include <algorithm>
#include <utility>

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <orvane/widgets/TypedKey.h>

namespace orvane::editor {
namespace {

// Gives false when nothing has focus, as casting null yields null. Spin boxes are listed because
// they hold the focus themselves, not their inner line edit.
bool isTextField(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) != nullptr || qobject_cast<const QTextEdit*>(widget) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

} // namespace

FieldKeys::FieldKeys(QList<QAction*> commands, QObject* parent) : QObject(parent), commands_(std::move(commands)) {}

void FieldKeys::watch(QWidget& panel)
{
    // A key's override goes from the focused widget up through its parents until one
    // takes it: the panel hears of every key its own widgets leave.
    panel.installEventFilter(this);
}

bool FieldKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride) {
        return QObject::eventFilter(watched, event);
    }
    const auto& key = *static_cast<QKeyEvent*>(event);
    // `watched` is the panel the filter sits on, so the field has to be asked for separately.
    const QWidget* focus = QApplication::focusWidget();
    bool kept = false;
    if (isTextField(focus)) {
        const QKeySequence pressed(key.keyCombination());
        // Shortcuts are read from the actions at each key, so a changed one counts at once.
        kept = std::any_of(commands_.begin(), commands_.end(),
                           [&pressed](const QAction* command) { return command->shortcuts().contains(pressed); });
    } else if (qobject_cast<const QComboBox*>(focus) != nullptr) {
        kept = typesText(key);
    }
    if (kept) {
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace orvane::editor
