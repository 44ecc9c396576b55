#pragma once

// Finds a window's command the way a user names it: by its text. Main thread only.

#include <QAction>
#include <QString>
#include <QWidget>

namespace orvane::test {

// The first action among `owner`'s descendants whose text is `text`; null when none.
inline QAction* findAction(const QWidget& owner, const QString& text)
{
    for (QAction* candidate : owner.findChildren<QAction*>()) {
        if (candidate->text() == text) {
            return candidate;
        }
    }
    return nullptr;
}

} // namespace orvane::test
