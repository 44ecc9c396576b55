#pragma once

// A colour swatch with the colour's #RRGGBB name on it; a click opens a colour
// dialog whose choices the button follows live (colorEdited at every change), and
// cancelling the dialog puts the starting colour back (colorEdited once more).
// setColor changes the swatch without a signal. Main thread only.

#include <QColor>
#include <QPushButton>

#include <orvane/widgets/Export.h>

namespace orvane::editor {

class ORVANE_WIDGETS_API ColorButton : public QPushButton {
    Q_OBJECT

public:
    explicit ColorButton(QWidget* parent);
    ~ColorButton() override;

    QColor color() const { return color_; }
    void setColor(const QColor& color);

signals:
    void colorEdited(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void pick();

    QColor color_;
};

} // namespace orvane::editor
