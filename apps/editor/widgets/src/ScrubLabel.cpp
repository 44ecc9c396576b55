/*
 * Turns a horizontal drag on a label into changes of a spin box's value: a left press starts the
 * drag, each move adds its distance in steps, and a release ends it.
 */
#include <orvane/widgets/ScrubLabel.h>

#include <QDoubleSpinBox>
#include <QMouseEvent>

namespace orvane::editor {

ScrubLabel::ScrubLabel(const QString& text, QDoubleSpinBox* spin, QWidget* parent) : QLabel(text, parent), spin_(spin)
{
    setCursor(Qt::SizeHorCursor);
    setToolTip(tr("Drag to adjust (Shift: fine)"));
}

ScrubLabel::~ScrubLabel() = default;

void ScrubLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        dragging_ = true;
        last_ = event->globalPosition();
    }
}

void ScrubLabel::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_) {
        return;
    }
    const double dx = event->globalPosition().x() - last_.x();
    last_ = event->globalPosition();
    const double factor = event->modifiers().testFlag(Qt::ShiftModifier) ? 0.1 : 1.0;
    // With a step of 0.5, moving 10 pixels right adds 5, or 0.5 with Shift.
    spin_->setValue(spin_->value() + spin_->singleStep() * dx * factor);
}

void ScrubLabel::mouseReleaseEvent(QMouseEvent*)
{
    dragging_ = false;
}

} // namespace orvane::editor
