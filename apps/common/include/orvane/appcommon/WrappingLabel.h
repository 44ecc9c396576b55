#pragma once

// A word-wrapped label of plain text that also breaks inside a word too long for its
// width: a path's folder name, a hash, a URL. It breaks between words (after a space,
// a slash or a hyphen) where it can and inside a word only where it must, so however
// long its words it never asks for more than a few characters' width, and it shows
// the whole text at any width by taking more lines. Texts that hold paths use it so
// that they cannot widen the window that holds them.
//
// Its text stays the caller's text: text() returns it as given, with no break marks.
// A copyable label (setCopyable) puts that whole text on the clipboard through a Copy
// action in its context menu, also reached with the copy keys once the label is
// clicked; mouse selection is not offered, since the label draws its own lines.
//
// GUI thread only.

#include <QLabel>
#include <QString>
#include <QStringList>

#include <orvane/appcommon/Export.h>

class QAction;
class QTextLayout;

namespace orvane::app {

class ORVANE_APPCOMMON_API WrappingLabel : public QLabel {
public:
    explicit WrappingLabel(const QString& text = {}, QWidget* parent = nullptr);

    // The lines as painted at the label's present width.
    QStringList shownLines() const;

    // Whether the context menu and the copy keys offer the text.
    void setCopyable(bool copyable);
    bool isCopyable() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textArea() const;
    // What the frame, the style's padding and the margin add around the text.
    QSize chrome() const;
    // Lays the text out in lines of `width` pixels; returns the height they take.
    int layOut(QTextLayout& layout, int width) const;

    QAction* copy_ = nullptr;
};

} // namespace orvane::app
