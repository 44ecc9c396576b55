#include <orvane/widgets/CancelEditOnEscape.h>

#include <utility>

#include <QAbstractSpinBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>
#include <QSignalBlocker>
#include <QWidget>

namespace orvane::editor {
namespace {

QString shownText(const QWidget& field)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(&field)) {
        return line->text();
    }
    if (const auto* box = qobject_cast<const QAbstractSpinBox*>(&field)) {
        return box->text();
    }
    return {};
}

// Watches its parent, the field; before the field sees the key, which a line would
// leave to its parents untouched.
class EscapeFilter : public QObject {
public:
    EscapeFilter(QWidget& field, std::function<void()> showStored)
        : QObject(&field),
          field_(field),
          showStored_(std::move(showStored))
    {
        field.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &field_ || event->type() != QEvent::KeyPress ||
            static_cast<QKeyEvent*>(event)->keyCombination() != QKeyCombination(Qt::Key_Escape)) {
            return QObject::eventFilter(watched, event);
        }
        auto* line = qobject_cast<QLineEdit*>(&field_);
        // Typed in, perhaps back to the stored text.
        const bool typedIn = line != nullptr && line->isModified();
        const QString typed = shownText(field_);
        showStored_();
        if (shownText(field_) == typed && !typedIn) {
            return false;
        }
        if (line != nullptr) {
            // A line that was typed in finishes its edit when it loses the focus, even
            // with the stored text back: losing and taking it again unheard ends that edit.
            const QSignalBlocker unheard(line);
            line->clearFocus();
            line->setFocus(Qt::OtherFocusReason);
        }
        return true;
    }

private:
    QWidget& field_;
    std::function<void()> showStored_;
};

} // namespace

void cancelEditOnEscape(QWidget& field, std::function<void()> showStored)
{
    new EscapeFilter(field, std::move(showStored));
}

} // namespace orvane::editor
