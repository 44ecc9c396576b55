#pragma once

// A turn of the mouse wheel as the window system delivers it: to the deepest widget
// under the pointer, marked as coming from the system, so that Qt hands it on to the
// widget's parents while none of them takes it, and focuses a widget that takes the
// focus by the wheel (QtTest delivers its mouse clicks the same way). Main thread only.

#include <QApplication>
#include <QPoint>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

namespace orvane::test {

// Turns the wheel by `notches` notches with the pointer at `position` in `widget`:
// positive away from the user (up), negative towards the user (down).
inline void turnWheel(QWidget& widget, QPoint position, int notches)
{
    // One notch of a common mouse wheel, in eighths of a degree.
    constexpr int kNotch = 120;
    QWidget* window = widget.window();
    const QPoint inWindow = widget.mapTo(window, position);
    QWidget* under = window->childAt(inWindow);
    if (under == nullptr) {
        under = window;
    }
    QWheelEvent turn(QPointF(under->mapFrom(window, inWindow)), QPointF(widget.mapToGlobal(position)), QPoint(),
                     QPoint(0, kNotch * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&turn);
    QApplication::instance()->notify(under, &turn);
}

} // namespace orvane::test
