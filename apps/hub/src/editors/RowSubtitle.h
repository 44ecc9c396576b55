#pragma once

// The grey second line of an editors-page row: a text (a program's path, a release's
// channel, date, size and notes) and, for installed editors, a short detail after it
// (what the editor exports games for). It never widens the page: narrowed, the text
// gives way first (elided as its mode says) while the detail stays whole, and only
// once the text is down to a few characters does the detail give way too. Each
// label keeps its whole text and shows it in its tool tip while part of it is
// hidden. GUI thread only.

#include <QString>
#include <QWidget>

namespace orvane::app {

class ElidedLabel;

class RowSubtitle : public QWidget {
public:
    RowSubtitle(const QString& text, Qt::TextElideMode mode, const QString& detail = {});

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // A part's size changed (its look arrived with the style sheet): ask the row again.
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeParts();

    ElidedLabel* text_;
    ElidedLabel* detail_; // null without a detail
};

} // namespace orvane::app
