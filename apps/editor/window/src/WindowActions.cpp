/*
 * Turns command descriptions into configured QActions and builds menus from them. Both ways of
 * registering end in adopt, which sets up the action and appends it to one list; lookups and menu
 * filling scan that list, so registration order becomes menu order.
 */
#include "WindowActions.h"

#include <QAction>
#include <QMenu>

#include <orvane/appcommon/Theme.h>

namespace orvane::editor {

QKeySequence standardKey(QKeySequence::StandardKey key, const QKeySequence& otherwise)
{
    const QKeySequence platform(key);
    return platform.isEmpty() ? otherwise : platform;
}

QAction* WindowActions::add(const ActionDesc& desc)
{
    return adopt(new QAction(desc.text, &owner_), desc);
}

QAction* WindowActions::adopt(QAction* action, const ActionDesc& desc)
{
    // Checked in debug builds only; with a duplicate id, find would return the earlier action.
    Q_ASSERT(find(desc.id) == nullptr);
    action->setObjectName(QString::fromLatin1(desc.id));
    if (desc.icon != nullptr) {
        action->setIcon(app::theme::icon(QString::fromLatin1(desc.icon)));
    }
    if (!desc.keys.isEmpty()) {
        action->setShortcut(desc.keys);
    }
    action->setShortcutContext(desc.shortcutContext);
    if (desc.checkable) {
        action->setCheckable(true);
        // Before the handler is connected: the start state is not a change.
        action->setChecked(desc.checked);
    }
    // An empty std::function would throw when called, so only set callbacks are connected. The
    // owner as context ends the connection when it is destroyed.
    if (desc.handler) {
        QObject::connect(action, &QAction::triggered, &owner_, desc.handler);
    }
    if (desc.toggled) {
        QObject::connect(action, &QAction::toggled, &owner_, desc.toggled);
    }
    // Keeps the menu pointer, not a copy of its text, so the name must outlive this object, as a
    // string literal does.
    entries_.push_back({action, desc.menu});
    return action;
}

QAction* WindowActions::find(std::string_view id) const
{
    for (const Entry& entry : entries_) {
        if (entry.action->objectName() == QLatin1String(id.data(), static_cast<qsizetype>(id.size()))) {
            return entry.action;
        }
    }
    return nullptr;
}

QList<QAction*> WindowActions::inMenu(std::string_view menu) const
{
    QList<QAction*> listed;
    for (const Entry& entry : entries_) {
        // Compares the text, not the pointers; the null test comes first because a string_view
        // cannot be compared with a null pointer.
        if (entry.menu != nullptr && menu == entry.menu) {
            listed.append(entry.action);
        }
    }
    return listed;
}

void WindowActions::fillMenu(QMenu& menu, std::initializer_list<std::string_view> groups) const
{
    bool first = true;
    for (std::string_view group : groups) {
        const QList<QAction*> listed = inMenu(group);
        if (listed.isEmpty()) {
            continue;
        }
        if (!first) {
            menu.addSeparator();
        }
        menu.addActions(listed);
        // Cleared only once a group has added something: for an empty, a filled, an empty and a
        // filled group, one separator appears, between the two filled ones.
        first = false;
    }
}

} // namespace orvane::editor
