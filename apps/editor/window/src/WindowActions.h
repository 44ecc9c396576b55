#pragma once

// The editor window's commands, registered by the window and by each topic it owns
// (play mode, sessions, scripts, ...): an id (the action's object name), its text,
// icon, shortcut, the menu that lists it and the handler its trigger calls. The window
// lays out its menus and tool bar from what was registered, in registration order, so
// a topic adds a command without the window naming it. An id is registered once; a
// lookup of an unknown id gives null. A menu name may be a group of a menu (the
// window separates its groups), so a topic places a command in a menu the window
// lays out. The actions belong to the owner widget. Main thread only.

#include <functional>
#include <initializer_list>
#include <string_view>
#include <vector>

#include <QKeySequence>
#include <QList>
#include <QString>
#include <Qt>

#include <orvane/editor/Export.h>

class QAction;
class QMenu;
class QObject;

namespace orvane::editor {

struct ActionDesc {
    const char* id;
    QString text;
    const char* icon = nullptr; // theme icon; null: none
    QKeySequence keys = {};
    const char* menu = nullptr; // the menu listing it; null: none (tool bar or key only)
    std::function<void()> handler = {};
    Qt::ShortcutContext shortcutContext = Qt::WindowShortcut;
    // A checkable action starts as `checked`; `toggled` follows every change of its
    // state after that, however it was made.
    bool checkable = false;
    bool checked = false;
    std::function<void(bool on)> toggled = {};
};

// The platform's key for a standard command, or `otherwise` where the platform binds
// none to it (Save As has a key on some Linux desktops only).
QKeySequence standardKey(QKeySequence::StandardKey key, const QKeySequence& otherwise = {});

class ORVANE_EDITOR_API WindowActions {
public:
    explicit WindowActions(QObject& owner) : owner_(owner) {}

    QAction* add(const ActionDesc& desc);
    // Registers an action made elsewhere (the edit history's Undo, whose text follows
    // the history) under the description's id, icon, keys and menu; its text stays its own.
    QAction* adopt(QAction* action, const ActionDesc& desc);
    QAction* find(std::string_view id) const;
    // The actions listed in `menu`, in the order they were registered.
    QList<QAction*> inMenu(std::string_view menu) const;
    // Adds the actions of each group to `menu`, a separator between groups that have
    // any.
    void fillMenu(QMenu& menu, std::initializer_list<std::string_view> groups) const;

private:
    struct Entry {
        QAction* action;
        const char* menu;
    };
    QObject& owner_;
    std::vector<Entry> entries_;
};

} // namespace orvane::editor
