#pragma once

// The number box of the field editors: a spin box without buttons that lets the user
// type any number on the way to a value (a sign, digits past the range, "0.", "1e")
// and, on Return or on leaving the box, fits what was typed into the field's range,
// to the nearest value the range holds. Text that is no number at all puts back the
// value shown before. Its smallest width is what the value it shows needs, whatever
// its range, written without the zeros that end its decimals: a box given less room
// than the whole text ("1000.000") shows it so ("1000"), the same value exactly, until
// it takes the focus, when it shows the whole text to be read and typed over.
// Main thread only.

#include <optional>

#include <QDoubleSpinBox>
#include <QString>

namespace orvane::editor {

class NumberBox : public QDoubleSpinBox {
public:
    NumberBox();

    // Shows `value` without signalling a change, as a refresh does.
    void showValue(double value);
    // Whether the box holds text typed since its value was last shown or written.
    bool holdsTypedText() const;

    QValidator::State validate(QString& input, int& position) const override;
    void fixup(QString& input) const override;
    double valueFromText(const QString& text) const override;
    QString textFromValue(double value) const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Asks for a new layout when the value shown needs another width, and shows the
    // value whole or short as the box's width allows.
    void followValueWidth();
    // Measures the value's text when the value changed; true when its short width did.
    bool measure() const;
    // Whole while the box has the focus or is wide enough for the whole text; else short.
    void chooseForm();
    // The box's width for a text `textWidth` pixels wide in the line edit's font.
    int widthFor(int textWidth) const;
    // The number `text` reads as, when it is a whole number.
    std::optional<double> number(const QString& text) const;
    // The longest start of `text` that reads as a number ("1e-" reads as 1).
    std::optional<double> numberBegun(const QString& text) const;

    // The value and decimals when last measured, and the box's widths for its text
    // whole and short then; -1 until measured in the current font, style and locale.
    mutable double measuredValue_ = 0.0;
    mutable int measuredDecimals_ = -1;
    mutable int wholeWidth_ = -1;
    mutable int shortWidth_ = -1;
    bool short_ = false;
};

} // namespace orvane::editor
