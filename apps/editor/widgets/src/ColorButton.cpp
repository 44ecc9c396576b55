/*
 * Paints a colour and its hex name over the whole button and lets a modal dialog change it. A
 * click runs pick, which passes each dialog change through setColor for the repaint and then
 * colorEdited for listeners.
 */
#include <orvane/widgets/ColorButton.h>

#include <QColorDialog>
#include <QPainter>
#include <QPaintEvent>

#include <orvane/appcommon/Theme.h>

namespace orvane::editor {

ColorButton::ColorButton(QWidget* parent) : QPushButton(parent)
{
    setFixedHeight(24);
    setMinimumWidth(60);
    connect(this, &QPushButton::clicked, this, &ColorButton::pick);
}

ColorButton::~ColorButton() = default;

void ColorButton::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void ColorButton::pick()
{
    // Copied first, because color_ follows the dialog while exec runs and would no longer hold the
    // colour to go back to.
    const QColor start = color_;
    QColorDialog dialog(color_, window());
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    connect(&dialog, &QColorDialog::currentColorChanged, this, [this](const QColor& colour) {
        setColor(colour);
        emit colorEdited(colour);
    });
    if (dialog.exec() != QDialog::Accepted) {
        setColor(start);
        emit colorEdited(start);
    }
}

void ColorButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(underMouse() ? app::theme::colour::kAccentBright : app::theme::colour::kBorderStrong, 1));
    painter.setBrush(color_);
    painter.drawRoundedRect(area, 5, 5);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() - 1);
    painter.setFont(small);
    // Light colours get black text and the rest white: white has lightness 1.0, pure red 0.5.
    painter.setPen(color_.lightnessF() > 0.6 ? Qt::black : Qt::white);
    painter.drawText(area, Qt::AlignCenter, color_.name(QColor::HexRgb).toUpper());
}

} // namespace orvane::editor
