/*
 * Builds a searchable pop-up whose entries are thrown away and made again whenever the query
 * changes. The constructor sorts the entries once and installs the search field; from then on a
 * text change runs `filter`, which clears the old actions and adds either category sub-menus or a
 * ranked list. `filter` also leaves the best match in `firstResult_`, which Enter in the field
 * triggers. A picked action closes the menu first and emits `chosen` from a later event.
 */
#include "AddComponentMenu.h"

#include <algorithm>
#include <utility>

#include <QCoreApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWidgetAction>

#include <orvane/appcommon/Theme.h>

#include "FuzzyScore.h"

namespace orvane::editor {

namespace {

// The search field hands Up and Down to its menu, which moves the highlighted entry
// while the typed text stays.
class SearchField : public QLineEdit {
public:
    explicit SearchField(QMenu* menu) : menu_(menu) {}

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() != Qt::Key_Up && event->key() != Qt::Key_Down) {
            QLineEdit::keyPressEvent(event);
            return;
        }
        // The menu gets a copy, delivered before this call returns, and the field itself does
        // nothing with these two keys.
        QKeyEvent forwarded(event->type(), event->key(), event->modifiers());
        QCoreApplication::sendEvent(menu_, &forwarded);
    }

private:
    QMenu* menu_;
};

} // namespace

AddComponentMenu::AddComponentMenu(std::vector<Entry> entries, QWidget* parent)
    : QMenu(parent),
      entries_(std::move(entries))
{
    // Sorting once here lets `filter` add entries in stored order; its own stable sort then leaves
    // equal scores in label order.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.label.localeAwareCompare(b.label) < 0; });

    auto* field = new SearchField(this);
    field->setPlaceholderText(tr("Search"));
    field->setClearButtonEnabled(true);
    field->addAction(app::theme::icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    field->setMinimumWidth(220);
    search_ = field;
    searchAction_ = new QWidgetAction(this);
    searchAction_->setDefaultWidget(field);
    addAction(searchAction_);
    addSeparator();

    connect(search_, &QLineEdit::textChanged, this, &AddComponentMenu::filter);
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        // Null in the category view and when nothing matches, so Enter then does nothing.
        if (firstResult_ != nullptr) {
            firstResult_->activate(QAction::Trigger);
        }
    });
    filter(QString());
}

AddComponentMenu::~AddComponentMenu() = default;

QLineEdit* AddComponentMenu::searchField() const
{
    return search_;
}

const QList<QString>& AddComponentMenu::categories()
{
    static const QList<QString> names = {
        QStringLiteral("Core"),    QStringLiteral("Rendering"), QStringLiteral("Environment"),
        QStringLiteral("Physics"), QStringLiteral("Animation"), QStringLiteral("Navigation"),
        QStringLiteral("Audio"),   QStringLiteral("Scripting"), QStringLiteral("UI"),
    };
    return names;
}

QIcon AddComponentMenu::categoryIcon(const QString& category)
{
    static const QHash<QString, QString> icons = {
        {QStringLiteral("Core"), QStringLiteral("cube")},
        {QStringLiteral("Rendering"), QStringLiteral("sparkle")},
        {QStringLiteral("Environment"), QStringLiteral("mountain")},
        {QStringLiteral("Physics"), QStringLiteral("physics")},
        {QStringLiteral("Animation"), QStringLiteral("animation")},
        {QStringLiteral("Navigation"), QStringLiteral("navigation")},
        {QStringLiteral("Audio"), QStringLiteral("audio")},
        {QStringLiteral("Scripting"), QStringLiteral("code")},
        {QStringLiteral("UI"), QStringLiteral("ui")},
    };
    return app::theme::icon(icons.value(category, QStringLiteral("entity")));
}

void AddComponentMenu::clearItems()
{
    // Reset before the actions go, so Enter can't reach a deleted one.
    firstResult_ = nullptr;
    // `actions()` returns a copy of the list, which keeps the loop valid while actions are
    // removed.
    for (QAction* action : actions()) {
        if (action == searchAction_) {
            continue;
        }
        removeAction(action);
        if (QMenu* sub = action->menu()) {
            sub->deleteLater();
        }
        action->deleteLater();
    }
    addSeparator();
}

QAction* AddComponentMenu::addEntry(QMenu& into, const Entry& entry, const QString& text)
{
    QAction* action = into.addAction(categoryIcon(entry.category), text);
    // The key is copied into the lambda, and again into the queued call, so the emit doesn't
    // depend on the action or the entry still being there.
    connect(action, &QAction::triggered, this, [this, id = entry.id] {
        close();
        QMetaObject::invokeMethod(
            this, [this, id] { emit chosen(id); }, Qt::QueuedConnection);
    });
    return action;
}

int AddComponentMenu::filter(const QString& text)
{
    clearItems();
    const QString query = text.trimmed();
    if (query.isEmpty()) {
        for (const QString& category : categories()) {
            QMenu* sub = nullptr;
            for (const Entry& entry : entries_) {
                if (entry.category != category) {
                    continue;
                }
                if (sub == nullptr) {
                    sub = addMenu(categoryIcon(category), category);
                }
                addEntry(*sub, entry, entry.label);
            }
        }
        // Entries of a category outside the list go directly into the menu, below the sub-menus,
        // so they can still be picked.
        for (const Entry& entry : entries_) {
            if (!categories().contains(entry.category)) {
                addEntry(*this, entry, entry.label);
            }
        }
        return static_cast<int>(entries_.size());
    }

    std::vector<std::pair<int, const Entry*>> listed;
    for (const Entry& entry : entries_) {
        const int label = fuzzyScore(query, entry.label);
        // The added 1000 lifts label matches above the 1 of a category match: "au" gives "Audio
        // Source" 12 + 9 = 21, so 2100 - 12 + 1000 = 3088, while an Audio entry whose label
        // doesn't match gets 1.
        const int labelScore = label < 0 ? -1 : label + 1000;
        const int categoryScore = entry.category.startsWith(query, Qt::CaseInsensitive) ? 1 : -1;
        const int score = std::max(labelScore, categoryScore);
        if (score >= 0) {
            listed.emplace_back(score, &entry);
        }
    }
    std::stable_sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [score, entry] : listed) {
        // Qt menus show the text after a tab in the shortcut column, here the category.
        QAction* action = addEntry(*this, *entry, entry->label + QLatin1Char('\t') + entry->category);
        if (firstResult_ == nullptr) {
            firstResult_ = action;
        }
    }
    if (listed.empty()) {
        addAction(tr("No component matches"))->setEnabled(false);
    }
    return static_cast<int>(listed.size());
}

void AddComponentMenu::showEvent(QShowEvent* event)
{
    QMenu::showEvent(event);
    // Clearing a leftover query emits `textChanged`, which brings back the category view; an
    // already empty field needs no rebuild.
    search_->clear();
    // Waits for the event loop, so the field takes the focus after the menu has finished showing.
    QTimer::singleShot(0, search_, [field = search_] { field->setFocus(Qt::PopupFocusReason); });
}

} // namespace orvane::editor
