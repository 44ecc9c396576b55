/*
 * Lays out a path as a row of buttons and decides, from measured text widths, which names to
 * shorten and which leading steps to move into a menu. setCrumbs rebuilds the buttons and
 * separators and then calls arrange, which also runs on a resize, a font or style change and on
 * show. arrange settles the widths first, then rebuilds the menu, then places the widgets by hand,
 * as the bar has no layout. separators_[i - 1] stands before buttons_[i], so the two lists must be
 * rebuilt together.
 */
#include <orvane/widgets/BreadcrumbBar.h>

#include <algorithm>

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <orvane/appcommon/PlainText.h>
#include <orvane/appcommon/Theme.h>

namespace orvane::editor {
namespace {

// A name shows in a button's text as it is: '&' would otherwise mark a shortcut letter.
QString asButtonText(QString text)
{
    // "R&D" becomes "R&&D", which Qt draws as "R&D".
    return text.replace(u'&', QStringLiteral("&&"));
}

// The characters a long name keeps before a crumb folds, and the fewest the last one keeps.
constexpr int kCappedCharacters = 12;
constexpr int kFewestCharacters = 4;

// Crumbs are replaced from inside their own click (the click opens a folder, which
// sets new crumbs): the old ones are hidden now and freed once the click returned.
void freeLater(QObject& object)
{
    // A menu action is no widget, so the cast yields null for it; arrange takes it out of the menu
    // before passing it here.
    if (auto* widget = qobject_cast<QWidget*>(&object)) {
        widget->hide();
    }
    object.deleteLater();
}

} // namespace

BreadcrumbBar::BreadcrumbBar(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fold_ = new QToolButton(this);
    fold_->setText(QStringLiteral("…"));
    fold_->setAutoRaise(true);
    fold_->setToolTip(tr("Folders above"));
    foldMenu_ = new QMenu(fold_);
    foldMenu_->setToolTipsVisible(true);
    connect(fold_, &QToolButton::clicked, this,
            [this] { foldMenu_->popup(fold_->mapToGlobal(QPoint(0, fold_->height()))); });
    foldSeparator_ = makeSeparator();
    fold_->hide();
    foldSeparator_->hide();
}

BreadcrumbBar::~BreadcrumbBar() = default;

QLabel* BreadcrumbBar::makeSeparator()
{
    auto* separator = new QLabel(QStringLiteral("›"), this);
    separator->setProperty(app::theme::kMuted, true);
    return separator;
}

void BreadcrumbBar::setCrumbs(QList<Crumb> crumbs)
{
    for (QWidget* old : buttons_) {
        freeLater(*old);
    }
    qDeleteAll(separators_);
    buttons_.clear();
    separators_.clear();
    crumbs_ = std::move(crumbs);
    for (qsizetype i = 0; i < crumbs_.size(); ++i) {
        if (i > 0) {
            separators_.append(makeSeparator());
        }
        auto* button = new QToolButton(this);
        button->setAutoRaise(true);
        // The handler holds its own copy of the path, so replacing crumbs_ during the signal does
        // not touch it.
        connect(button, &QToolButton::clicked, this, [this, path = crumbs_[i].path] { emit crumbClicked(path); });
        buttons_.append(button);
    }
    arrange();
}

int BreadcrumbBar::buttonWidth(int textWidth) const
{
    // A tool button's width is its text's and a margin its style adds.
    QToolButton& probe = *fold_;
    // The fold button stands in for a crumb: a hint of 30 with a "…" 10 wide leaves a margin of
    // 20, so 50 pixels of text need 70.
    return probe.sizeHint().width() - probe.fontMetrics().horizontalAdvance(probe.text()) + textWidth;
}

QSize BreadcrumbBar::minimumSizeHint() const
{
    // Matches the tightest state arrange can reach: all but the last crumb folded, and that one
    // cut to its floor.
    const QFontMetrics metrics = fold_->fontMetrics();
    const int fewest = metrics.horizontalAdvance(QString(kFewestCharacters, u'M'));
    return {fold_->sizeHint().width() + foldSeparator_->sizeHint().width() + buttonWidth(fewest),
            fold_->sizeHint().height()};
}

// As small as its least: how long the names are never sets the width of what holds it.
QSize BreadcrumbBar::sizeHint() const
{
    return minimumSizeHint();
}

void BreadcrumbBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

bool BreadcrumbBar::event(QEvent* event)
{
    // The base class goes first, so arrange measures after the widget has reacted to the new font
    // or style.
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::Show:
        arrange();
        break;
    default:
        break;
    }
    return handled;
}

void BreadcrumbBar::arrange()
{
    const qsizetype count = crumbs_.size();
    const QFontMetrics metrics = fold_->fontMetrics();
    QList<int> full;
    for (const Crumb& crumb : crumbs_) {
        full.append(metrics.horizontalAdvance(crumb.name));
    }
    // full stays as measured so that the last loop can tell which names were shortened; text holds
    // the widths being cut down.
    QList<int> text = full;
    const int separator = foldSeparator_->sizeHint().width();
    const int foldWidth = fold_->sizeHint().width() + separator;
    qsizetype folded = 0;
    // Captures by reference, so each call measures the current folded and text. The fold button
    // counts only once something is folded.
    const auto needed = [&] {
        int width = folded > 0 ? foldWidth : 0;
        for (qsizetype i = folded; i < count; ++i) {
            width += buttonWidth(text[i]) + (i > folded ? separator : 0);
        }
        return width;
    };
    const int room = width();

    // The middle crumbs first, then the first and the last.
    QList<qsizetype> order;
    // Five crumbs give the order 1, 2, 3, 0, 4; a single crumb gives just 0.
    for (qsizetype i = 1; i + 1 < count; ++i) {
        order.append(i);
    }
    if (count > 0) {
        order.append(0);
    }
    if (count > 1) {
        order.append(count - 1);
    }
    const int capped = metrics.horizontalAdvance(QString(kCappedCharacters, u'n'));
    for (const qsizetype i : order) {
        if (needed() <= room) {
            break;
        }
        text[i] = std::min(text[i], capped);
    }
    // With crumb buttons of 50, separators of 10 and a fold button of 20, three crumbs need 170.
    // In a room of 140, folding one gives 20 + 10 + 50 + 10 + 50 = 140, which fits.
    while (folded + 1 < count && needed() > room) {
        ++folded;
    }
    // Still too wide means that only the last crumb is left to shrink: text of 80 that overflows
    // by 30 gets 50, unless the floor is higher.
    if (count > 0 && needed() > room) {
        const int fewest = metrics.horizontalAdvance(QString(kFewestCharacters, u'M'));
        text[count - 1] = std::max(fewest, text[count - 1] - (needed() - room));
    }

    // actions() returns a list by value, so removing entries does not disturb the loop. An entry
    // may be the one whose click led here, hence the delayed freeing.
    for (QAction* old : foldMenu_->actions()) {
        foldMenu_->removeAction(old);
        freeLater(*old);
    }
    for (qsizetype i = 0; i < folded; ++i) {
        const Crumb& crumb = crumbs_[i];
        const QString shown = metrics.elidedText(crumb.name, Qt::ElideMiddle, 3 * capped);
        // Ampersands are doubled after eliding, since a cut could otherwise split a pair.
        QAction* action = foldMenu_->addAction(asButtonText(shown));
        if (shown != crumb.name) {
            action->setToolTip(app::plainToolTip(crumb.name));
        }
        connect(action, &QAction::triggered, this, [this, path = crumb.path] { emit crumbClicked(path); });
    }
    fold_->setVisible(folded > 0);
    foldSeparator_->setVisible(folded > 0);

    const int height = std::max(fold_->sizeHint().height(), this->height());
    int x = 0;
    const auto place = [&](QWidget& widget, int width) {
        const int y = (height - widget.sizeHint().height()) / 2;
        widget.setGeometry(x, std::max(0, y), width, std::min(height, widget.sizeHint().height()));
        x += width;
    };
    if (folded > 0) {
        place(*fold_, fold_->sizeHint().width());
        place(*foldSeparator_, separator);
    }
    for (qsizetype i = 0; i < count; ++i) {
        QToolButton& button = *buttons_[i];
        if (i > 0) {
            separators_[i - 1]->setVisible(i > folded);
        }
        button.setVisible(i >= folded);
        // Eliding to a name's own width may still cut it, by a rounding of its advance.
        const QString shown =
            text[i] < full[i] ? metrics.elidedText(crumbs_[i].name, Qt::ElideMiddle, text[i]) : crumbs_[i].name;
        button.setText(asButtonText(shown));
        button.setToolTip(shown != crumbs_[i].name ? app::plainToolTip(crumbs_[i].name) : QString());
        if (i < folded) {
            continue;
        }
        // The first crumb shown has no separator of its own; after a fold, foldSeparator_ stands
        // there.
        if (i > folded) {
            place(*separators_[i - 1], separator);
        }
        // Elided text can come out narrower than its allowance, so the button is sized to what it
        // really shows.
        place(button, buttonWidth(metrics.horizontalAdvance(shown)));
    }
}

} // namespace orvane::editor
