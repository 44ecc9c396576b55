/*
 * Shows a popup with a search field above a list of items, and runs the chosen item's function.
 * Each change of the text scores all the items again, keeps the best ones and refills the list.
 * `shown_` holds, for each list row, the index of its item in `items_`, and is how a row leads
 * back to its function. The keyboard focus stays in the search field, whose event filter moves the
 * list's current row and opens or dismisses.
 */
#include <orvane/panels/QuickOpenDialog.h>

#include <algorithm>
#include <utility>

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "FuzzyScore.h"

namespace orvane::editor {

namespace {

// Limits the rows created on each keystroke; the items beyond it are still scored, so a narrower
// query can bring them up.
constexpr std::size_t kMaxShown = 200;

} // namespace

QuickOpenDialog::QuickOpenDialog(std::vector<Item> items, QWidget* parent)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint),
      items_(std::move(items))
{
    setMinimumSize(560, 380);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(tr("Go to file or entity…"));
    search_->setClearButtonEnabled(true);
    list_ = new QListWidget(this);
    list_->setUniformItemSizes(true);
    layout->addWidget(search_, 0);
    layout->addWidget(list_, 1);

    search_->installEventFilter(this);
    connect(search_, &QLineEdit::textChanged, this, &QuickOpenDialog::refresh);
    connect(list_, &QListWidget::itemActivated, this, &QuickOpenDialog::openCurrent);
    // Fills the list for the empty query, since no textChanged has been emitted yet.
    refresh();
    search_->setFocus();
}

QuickOpenDialog::~QuickOpenDialog() = default;

void QuickOpenDialog::setQuery(const QString& text)
{
    // A text that differs from the present one emits textChanged, so the list is already refreshed
    // when this returns.
    search_->setText(text);
}

QList<QString> QuickOpenDialog::shownLabels() const
{
    QList<QString> labels;
    labels.reserve(static_cast<qsizetype>(shown_.size()));
    for (const std::size_t index : shown_) {
        labels.append(items_[index].label);
    }
    return labels;
}

void QuickOpenDialog::openCurrent()
{
    const int row = list_->currentRow();
    // With no row current, as in an empty list, currentRow is -1 and Enter leaves the dialog open.
    if (row < 0 || static_cast<std::size_t>(row) >= shown_.size()) {
        return;
    }
    // Copied before accept, because closing may lead to the dialog and its items being destroyed.
    // From there on only the local is used, and the function runs with the popup already closed.
    const std::function<void()> open = items_[shown_[static_cast<std::size_t>(row)]].open;
    accept();
    if (open) {
        open();
    }
}

bool QuickOpenDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != search_ || event->type() != QEvent::KeyPress) {
        return QDialog::eventFilter(watched, event);
    }
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Escape:
        reject();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        openCurrent();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (list_->count() > 0) {
            const int step = static_cast<QKeyEvent*>(event)->key() == Qt::Key_Up ? -1 : 1;
            // The ends stop rather than wrap: with 3 rows, Down on row 2 gives clamp(3, 0, 2),
            // which is 2 again.
            list_->setCurrentRow(std::clamp(list_->currentRow() + step, 0, list_->count() - 1));
        }
        return true;
    default:
        return QDialog::eventFilter(watched, event);
    }
}

void QuickOpenDialog::refresh()
{
    const QString query = search_->text().trimmed();
    std::vector<std::pair<int, std::size_t>> kept; // score, item
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const int score = fuzzyScore(query, items_[i].label);
        // A negative score marks an item that doesn't match; zero still counts as a match.
        if (score >= 0) {
            kept.emplace_back(score, i);
        }
    }
    // Stable, so equal scores keep the order of `items_`: scores 5, 9, 5 for items 0, 1, 2 give 1,
    // 0, 2. The cut must follow the sort, or better matches late in the list would be lost.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (kept.size() > kMaxShown) {
        kept.resize(kMaxShown);
    }

    // The list and `shown_` are emptied and filled together, so that row n of one stays entry n of
    // the other.
    shown_.clear();
    list_->clear();
    for (const auto& [score, index] : kept) {
        const Item& item = items_[index];
        const QString text =
            item.detail.isEmpty() ? item.label : item.label + QStringLiteral("   \u00B7  ") + item.detail;
        list_->addItem(new QListWidgetItem(item.icon, text));
        shown_.push_back(index);
    }
    // The best match becomes current, so Enter opens it without an arrow key.
    if (list_->count() > 0) {
        list_->setCurrentRow(0);
    }
}

} // namespace orvane::editor
