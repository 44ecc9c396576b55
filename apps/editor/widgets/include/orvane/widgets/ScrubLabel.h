#pragma once

// The axis label beside a number box: dragging it with the left button changes the
// box by one step per pixel of horizontal movement (a tenth of that with Shift held),
// through the box's own clamping and rounding. Main thread only.

#include <QLabel>
#include <QPointF>

#include <orvane/widgets/Export.h>

class QDoubleSpinBox;

namespace orvane::editor {

class ORVANE_WIDGETS_API ScrubLabel : public QLabel {
    Q_OBJECT

public:
    // `spin` is not owned and must outlive the label.
    ScrubLabel(const QString& text, QDoubleSpinBox* spin, QWidget* parent);
    ~ScrubLabel() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QDoubleSpinBox* spin_;
    QPointF last_;
    bool dragging_ = false;
};

} // namespace orvane::editor
