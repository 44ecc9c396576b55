#include <orvane/appcommon/WheelWithFocus.h>

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace orvane::app {
namespace {

// Keeps a wheel turn from a field without the focus: ignored, the turn goes on to the
// field's parents, up to the scroll area that holds them.
class WheelWithoutFocus : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel || static_cast<QWidget*>(watched)->hasFocus()) {
            return QObject::eventFilter(watched, event);
        }
        event->ignore();
        return true;
    }
};

} // namespace

void takeWheelOnlyWithFocus(QWidget& field)
{
    // One filter for every field: it keeps no state. Never deleted, as the fields
    // that use it may outlive any owner it could have.
    static auto* const filter = new WheelWithoutFocus;
    // A wheel turn no longer focuses the field, which would then take the turn.
    if (field.focusPolicy() == Qt::WheelFocus) {
        field.setFocusPolicy(Qt::StrongFocus);
    }
    field.installEventFilter(filter);
}

} // namespace orvane::app
