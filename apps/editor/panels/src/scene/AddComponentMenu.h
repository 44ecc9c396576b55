#pragma once

// The pop-up behind the inspector's add-component button: the offered component
// types by category in sub-menus, and a search field at the top that narrows them to
// a ranked flat list as the user types (label matches by fuzzy score above types
// found only by their category). Picking an entry closes the menu and then reports
// its key through `chosen`, queued, so receivers run after the menu is gone. The menu
// knows neither scene nor registry: its owner gives the entries and handles `chosen`.
// Every opening starts in the category view with an empty, focused field.
// Main thread only; exported for the tests.

#include <vector>

#include <QList>
#include <QMenu>
#include <QString>

#include <orvane/panels/Export.h>

class QLineEdit;
class QWidgetAction;

namespace orvane::editor {

class ORVANE_PANELS_API AddComponentMenu : public QMenu {
    Q_OBJECT

public:
    struct Entry {
        QString id;       // the component's key; what `chosen` reports
        QString label;    // shown and searched
        QString category; // picks the sub-menu and icon; also matched by prefix
    };

    AddComponentMenu(std::vector<Entry> entries, QWidget* parent);
    ~AddComponentMenu() override;

    // Rebuilds the entries for a query (empty: the category view); returns how many
    // entries it lists.
    int filter(const QString& text);
    QLineEdit* searchField() const;

    // The categories in menu order, and the theme icon of any category ("entity" for
    // one outside the list).
    static const QList<QString>& categories();
    static QIcon categoryIcon(const QString& category);

signals:
    void chosen(const QString& id);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void clearItems();
    QAction* addEntry(QMenu& into, const Entry& entry, const QString& text);

    std::vector<Entry> entries_; // sorted by label
    QLineEdit* search_ = nullptr;
    QWidgetAction* searchAction_ = nullptr;
    QAction* firstResult_ = nullptr;
};

} // namespace orvane::editor
