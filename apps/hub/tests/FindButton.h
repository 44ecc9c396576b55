#pragma once

// The hub's tests press buttons as a user finds them: by their text.

#include <QPushButton>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace orvane::app {

// The nth (from 0) push button below `parent` that reads `text`; a test failure and
// null when there is none.
inline QPushButton* findButton(const QWidget& parent, const QString& text, int nth = 0)
{
    for (QPushButton* candidate : parent.findChildren<QPushButton*>()) {
        if (candidate->text() == text && nth-- == 0) {
            return candidate;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

} // namespace orvane::app
