#include "UndoKeysOnceWritten.h"

#include <utility>

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

namespace orvane::editor {
namespace {

// Watches its parent, the field, which receives the shortcut's override first.
class UndoKeysFilter : public QObject {
public:
    UndoKeysFilter(QWidget& field, std::function<bool()> holdsTypedText)
        : QObject(&field),
          holdsTypedText_(std::move(holdsTypedText))
    {
        field.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride) {
            return QObject::eventFilter(watched, event);
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!(key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) || holdsTypedText_()) {
            return QObject::eventFilter(watched, event);
        }
        // Not claimed by the field: the override goes on to its parents and, claimed by
        // none of them, lets the shortcut run.
        event->ignore();
        return true;
    }

private:
    std::function<bool()> holdsTypedText_;
};

} // namespace

void passUndoKeysOnceWritten(QWidget& field, std::function<bool()> holdsTypedText)
{
    new UndoKeysFilter(field, std::move(holdsTypedText));
}

} // namespace orvane::editor
