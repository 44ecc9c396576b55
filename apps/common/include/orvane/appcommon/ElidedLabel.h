#pragma once

// A one-line label of plain text that never asks for its text's width: a layout may
// narrow it to a few characters, and it then shows what fits with an ellipsis where
// the rest was (at the end, in the middle or at the start). Its text stays whole:
// text() returns it, and while part of it is hidden the label's tool tip shows it all,
// as plain text too (unless the label was given a tool tip of its own). Width-hungry
// texts (paths, file names, status lines) use it so that they cannot widen the window
// that holds them.
//
// GUI thread only.

#include <QLabel>
#include <QString>

#include <orvane/appcommon/Export.h>

namespace orvane::app {

class ORVANE_APPCOMMON_API ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(const QString& text = {}, Qt::TextElideMode mode = Qt::ElideRight, QWidget* parent = nullptr);

    // The text as painted at the label's present width.
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }

    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textArea() const;

    Qt::TextElideMode mode_;
};

} // namespace orvane::app
