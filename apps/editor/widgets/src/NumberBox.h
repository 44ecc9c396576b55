#pragma once

// The number box of the field editors: a spin box without buttons that lets the user
// type any number on the way to a value (a sign, digits past the range, "0.", "1e")
// and, on Return or on leaving the box, fits what was typed into the field's range,
// to the nearest value the range holds. Text that is no number at all puts back the
// value shown before. Its smallest width is what the value it shows needs, whatever
// its range. Main thread only.

#include <optional>

#include <QDoubleSpinBox>
#include <QString>

namespace orvane::editor {

class NumberBox : public QDoubleSpinBox {
public:
    NumberBox();

    // Shows `value` without signalling a change, as a refresh does.
    void showValue(double value);

    QValidator::State validate(QString& input, int& position) const override;
    void fixup(QString& input) const override;
    double valueFromText(const QString& text) const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    // Asks for a new layout when the value shown needs another width.
    void followValueWidth();
    // The width of the value's text in the line edit's font.
    int valueTextWidth() const;
    // The number `text` reads as, when it is a whole number.
    std::optional<double> number(const QString& text) const;
    // The longest start of `text` that reads as a number ("1e-" reads as 1).
    std::optional<double> numberBegun(const QString& text) const;

    // The text shown when the value was last measured, and the value text's width then;
    // -1 until measured in the current font.
    QString measuredText_;
    int valueWidth_ = -1;
};

} // namespace orvane::editor
