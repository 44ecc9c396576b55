#include "NumberBox.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionSpinBox>

namespace orvane::editor {

namespace {

// A width to measure the line edit's own padding on: any width gives the same.
constexpr int kProbeWidth = 1000;
// What QLineEdit keeps free on each side of its text.
constexpr int kLineEditMargin = 2;

// The value's text without the zeros that end its decimals, nor a decimal point left last.
QString withoutTrailingZeros(QString text, QChar point)
{
    if (!text.contains(point)) {
        return text;
    }
    while (text.endsWith(u'0')) {
        text.chop(1);
    }
    if (text.endsWith(point)) {
        text.chop(1);
    }
    return text;
}

} // namespace

NumberBox::NumberBox()
{
    connect(this, &QDoubleSpinBox::valueChanged, this, &NumberBox::followValueWidth);
}

void NumberBox::showValue(double value)
{
    {
        const QSignalBlocker quiet(this);
        setValue(value);
    }
    followValueWidth();
}

QString NumberBox::textFromValue(double value) const
{
    const QString whole = QDoubleSpinBox::textFromValue(value);
    return short_ ? withoutTrailingZeros(whole, locale().decimalPoint().front()) : whole;
}

bool NumberBox::holdsTypedText() const
{
    // Formatting the value costs more than a refresh: only a focused box can hold typing.
    return hasFocus() && lineEdit()->text() != textFromValue(value());
}

bool NumberBox::measure() const
{
    // A refresh shows the same value again and again, and formatting and measuring its
    // text cost more than the rest of the refresh: the box measures only when the
    // value, or the decimals that write it, changed.
    if (wholeWidth_ >= 0 && value() == measuredValue_ && decimals() == measuredDecimals_) {
        return false;
    }
    ensurePolished();
    measuredValue_ = value();
    measuredDecimals_ = decimals();
    const QString whole = QDoubleSpinBox::textFromValue(measuredValue_);
    const QFontMetrics metrics = lineEdit()->fontMetrics();
    wholeWidth_ = widthFor(metrics.horizontalAdvance(whole));
    const int shortWidth =
        widthFor(metrics.horizontalAdvance(withoutTrailingZeros(whole, locale().decimalPoint().front())));
    return std::exchange(shortWidth_, shortWidth) != shortWidth;
}

void NumberBox::followValueWidth()
{
    if (measure()) {
        updateGeometry();
    }
    chooseForm();
}

void NumberBox::chooseForm()
{
    const bool shorten = !hasFocus() && width() < wholeWidth_;
    if (shorten == short_) {
        return;
    }
    short_ = shorten;
    lineEdit()->setText(textFromValue(value()));
}

void NumberBox::resizeEvent(QResizeEvent* event)
{
    QDoubleSpinBox::resizeEvent(event);
    followValueWidth();
}

void NumberBox::focusInEvent(QFocusEvent* event)
{
    // Whole before the spin box places the cursor or selects the text for Tab.
    followValueWidth();
    QDoubleSpinBox::focusInEvent(event);
}

void NumberBox::focusOutEvent(QFocusEvent* event)
{
    // The typing is written first; the form follows.
    QDoubleSpinBox::focusOutEvent(event);
    followValueWidth();
}

void NumberBox::changeEvent(QEvent* event)
{
    QDoubleSpinBox::changeEvent(event);
    // Another font, style or locale gives the same value another text or width.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::LocaleChange) {
        wholeWidth_ = -1;
        shortWidth_ = -1;
    }
}

std::optional<double> NumberBox::number(const QString& text) const
{
    bool ok = false;
    const double value = locale().toDouble(text, &ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> NumberBox::numberBegun(const QString& text) const
{
    for (qsizetype length = text.size(); length > 0; --length) {
        if (const std::optional<double> value = number(text.first(length))) {
            return value;
        }
    }
    return std::nullopt;
}

QValidator::State NumberBox::validate(QString& input, int&) const
{
    // A sign, digits, the locale's decimal point and an exponent, each of them
    // perhaps only begun.
    const QRegularExpression begun(QStringLiteral("^[+-]?(\\d*)(?:%1(\\d*))?([eE][+-]?\\d*)?$")
                                       .arg(QRegularExpression::escape(locale().decimalPoint())));
    const QRegularExpressionMatch match = begun.match(input);
    if (!match.hasMatch()) {
        return QValidator::Invalid;
    }
    // An exponent needs digits before it.
    if (match.capturedLength(3) > 0 && match.capturedLength(1) + match.capturedLength(2) == 0) {
        return QValidator::Invalid;
    }
    const std::optional<double> value = number(input);
    return value && *value >= minimum() && *value <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

void NumberBox::fixup(QString& input) const
{
    if (const std::optional<double> value = numberBegun(input)) {
        input = textFromValue(std::clamp(*value, minimum(), maximum()));
    }
}

double NumberBox::valueFromText(const QString& text) const
{
    return number(text).value_or(value());
}

int NumberBox::widthFor(int textWidth) const
{
    const QLineEdit* edit = lineEdit();
    // What the line edit keeps around its text, from the style: the box draws the frame.
    QStyleOptionFrame frame;
    frame.initFrom(edit);
    frame.rect = QRect(0, 0, kProbeWidth, edit->height());
    frame.lineWidth = 0;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &frame, edit);
    const QMargins margins = edit->textMargins();
    const int around = kProbeWidth - contents.width() + margins.left() + margins.right() + 2 * kLineEditMargin;

    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const QSize least = QDoubleSpinBox::minimumSizeHint();
    return style()
        ->sizeFromContents(QStyle::CT_SpinBox, &option, QSize(textWidth + around, least.height()), this)
        .width();
}

QSize NumberBox::minimumSizeHint() const
{
    measure();
    QSize hint = QDoubleSpinBox::minimumSizeHint();
    hint.setWidth(shortWidth_);
    return hint;
}

} // namespace orvane::editor
