#include "WindowActions.h"

#include <QAction>

#include <orvane/appcommon/Theme.h>

namespace orvane::editor {

QAction* makeWindowAction(QObject* owner, const QString& text, const QString& icon, const QKeySequence& keys)
{
    auto* action = new QAction(text, owner);
    if (!icon.isEmpty()) {
        action->setIcon(app::theme::icon(icon));
    }
    if (!keys.isEmpty()) {
        action->setShortcut(keys);
    }
    return action;
}

QAction* WindowActions::add(const ActionSpec& spec)
{
    Q_ASSERT(find(spec.id) == nullptr);
    const QString icon = spec.icon != nullptr ? QString::fromLatin1(spec.icon) : QString();
    QAction* action = makeWindowAction(&owner_, spec.text, icon, spec.keys);
    action->setObjectName(QString::fromLatin1(spec.id));
    if (spec.handler) {
        QObject::connect(action, &QAction::triggered, &owner_, spec.handler);
    }
    entries_.push_back({action, spec.menu});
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
        if (entry.menu != nullptr && menu == entry.menu) {
            listed.append(entry.action);
        }
    }
    return listed;
}

} // namespace orvane::editor
