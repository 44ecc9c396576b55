#pragma once

// The editor window's commands, registered by the window and by each topic it owns
// (play mode, sessions, scripts, ...): an id (the action's object name), its text,
// icon, shortcut, the menu that lists it and the handler its trigger calls. The window
// lays out its menus and tool bar from what was registered, in registration order, so
// a topic adds a command without the window naming it. An id is registered once; a
// lookup of an unknown id gives null. The actions belong to the owner widget. Main
// thread only.

#include <functional>
#include <string_view>
#include <vector>

#include <QKeySequence>
#include <QList>
#include <QString>

#include <orvane/editor/Export.h>

class QAction;
class QObject;

namespace orvane::editor {

// A plain action with an optional theme icon and shortcut.
QAction* makeWindowAction(QObject* owner, const QString& text, const QString& icon, const QKeySequence& keys);

struct ActionSpec {
    const char* id;
    QString text;
    const char* icon = nullptr; // theme icon; null: none
    QKeySequence keys = {};
    const char* menu = nullptr; // the menu listing it; null: none (tool bar or key only)
    std::function<void()> handler = {};
};

class ORVANE_EDITOR_API WindowActions {
public:
    explicit WindowActions(QObject& owner) : owner_(owner) {}

    QAction* add(const ActionSpec& spec);
    QAction* find(std::string_view id) const;
    // The actions listed in `menu`, in the order they were registered.
    QList<QAction*> inMenu(std::string_view menu) const;

private:
    struct Entry {
        QAction* action;
        const char* menu;
    };
    QObject& owner_;
    std::vector<Entry> entries_;
};

} // namespace orvane::editor
