#pragma once

// Puts the application's look back when it goes: its style, palette, font and style
// sheet as they were when it was made. A test that gives the application the
// product's look (theme::apply) holds one, so the tests after it in the same process
// start from the look they expect. Main thread only.

#include <QFont>
#include <QPalette>
#include <QString>

namespace orvane::test {

class ScopedApplicationLook {
public:
    ScopedApplicationLook();
    ~ScopedApplicationLook();
    ScopedApplicationLook(const ScopedApplicationLook&) = delete;
    ScopedApplicationLook& operator=(const ScopedApplicationLook&) = delete;

private:
    QString style_; // empty when the style has no name to make it again by
    QPalette palette_;
    QFont font_;
    QString styleSheet_;
};

} // namespace orvane::test
