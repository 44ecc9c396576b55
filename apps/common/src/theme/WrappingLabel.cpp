#include <orvane/appcommon/WrappingLabel.h>

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>

namespace orvane::app {
namespace {

// The narrowest a label asks to be: a few characters.
const QString kNarrowest = QStringLiteral("MMMM");
// Where a label that has the room would rather wrap, in average characters.
constexpr int kPreferredCharacters = 80;

// The text as QTextLayout takes it: a new line is a line separator there.
QString layoutText(QString text)
{
    return text.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
}

} // namespace

WrappingLabel::WrappingLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    // Marks the size policy height-for-width, so that layouts ask for the height that
    // the width they give takes.
    setWordWrap(true);
}

QRect WrappingLabel::textArea() const
{
    const int inset = margin();
    return contentsRect().adjusted(inset, inset, -inset, -inset);
}

QSize WrappingLabel::chrome() const
{
    return size() - textArea().size();
}

int WrappingLabel::layOut(QTextLayout& layout, int width) const
{
    QTextOption option(QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask);
    option.setTextDirection(layoutDirection());
    // Between words where a line has room for them, inside a word where it has not.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return static_cast<int>(std::ceil(height));
}

QStringList WrappingLabel::shownLines() const
{
    const QString shown = layoutText(text());
    QTextLayout layout(shown, font(), this);
    layOut(layout, textArea().width());
    QStringList lines;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        lines.append(shown.mid(line.textStart(), line.textLength()));
    }
    return lines;
}

QSize WrappingLabel::sizeHint() const
{
    ensurePolished();
    QTextLayout layout(layoutText(text()), font(), this);
    layOut(layout, QWIDGETSIZE_MAX);
    qreal natural = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        natural = std::max(natural, layout.lineAt(i).naturalTextWidth());
    }
    const QFontMetrics metrics = fontMetrics();
    const int width = std::clamp(static_cast<int>(std::ceil(natural)), metrics.horizontalAdvance(kNarrowest),
                                 metrics.averageCharWidth() * kPreferredCharacters);
    return QSize(width, layOut(layout, width)) + chrome();
}

QSize WrappingLabel::minimumSizeHint() const
{
    ensurePolished();
    // As wide as a few characters and as high as its lines unwrapped, as a word-wrapped
    // label is: layouts that ask heightForWidth give it the height its width takes.
    QTextLayout layout(layoutText(text()), font(), this);
    const int height = layOut(layout, QWIDGETSIZE_MAX);
    return QSize(fontMetrics().horizontalAdvance(kNarrowest), height) + chrome();
}

int WrappingLabel::heightForWidth(int width) const
{
    ensurePolished();
    const QSize around = chrome();
    QTextLayout layout(layoutText(text()), font(), this);
    return layOut(layout, width - around.width()) + around.height();
}

void WrappingLabel::setCopyable(bool copyable)
{
    if (copyable && copy_ == nullptr) {
        copy_ = new QAction(QCoreApplication::translate("WrappingLabel", "Copy"), this);
        copy_->setShortcut(QKeySequence::Copy);
        copy_->setShortcutContext(Qt::WidgetShortcut);
        connect(copy_, &QAction::triggered, this, [this] { QGuiApplication::clipboard()->setText(text()); });
        addAction(copy_);
    }
    if (copy_ != nullptr) {
        copy_->setEnabled(copyable);
        copy_->setVisible(copyable);
    }
    setContextMenuPolicy(copyable ? Qt::ActionsContextMenu : Qt::DefaultContextMenu);
    // A click gives it the focus, so that the copy keys reach it.
    setFocusPolicy(copyable ? Qt::ClickFocus : Qt::NoFocus);
}

bool WrappingLabel::isCopyable() const
{
    return copy_ != nullptr && copy_->isEnabled();
}

void WrappingLabel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = textArea();
    QTextLayout layout(layoutText(text()), font(), this);
    const int height = layOut(layout, area.width());
    // Lines that take more than the label's height start at its top.
    const int spare = std::max(0, area.height() - height);
    int top = area.top();
    if (alignment() & Qt::AlignVCenter) {
        top += spare / 2;
    } else if (alignment() & Qt::AlignBottom) {
        top += spare;
    }
    QStyleOption option;
    option.initFrom(this);
    painter.setPen(option.palette.color(foregroundRole()));
    layout.draw(&painter, QPointF(area.left(), top));
}

} // namespace orvane::app
