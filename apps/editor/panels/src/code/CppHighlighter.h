#pragma once

// Colours a code editor's text block by block: an ordered list of expression rules
// (a later rule overwrites the formats of an earlier one where matches overlap), then
// a pass for comments that span blocks. A block's state is 1 when it ends inside an
// unfinished multi-line comment, else 0. C++ or Lua is chosen once at construction.
//
// A large document can be coloured in slices: its blocks stay plain until a timer on
// the event loop reaches them, a few milliseconds of work at a time from the top, so
// the text shows and the window answers at once.

#include <vector>

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QTextCursor>

#include <orvane/panels/Export.h>

class QTextDocument;
class QTimer;

namespace orvane::editor {

// The C++ keywords, in a fixed order; keyword completion offers the same words.
ORVANE_PANELS_API QStringList cppKeywords();

class ORVANE_PANELS_API CppHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    struct Rule {
        QRegularExpression pattern;
        QTextCharFormat format;
    };

    // One language: its rules in the order they apply, and its multi-line comment.
    struct Language {
        std::vector<Rule> rules;
        QTextCharFormat commentFormat;
        QString commentStart;
        QString commentEnd;
    };

    // Attaches to the document, which becomes the parent.
    CppHighlighter(QTextDocument* document, bool lua);
    ~CppHighlighter() override;

    // The rules of C++ or Lua, compiled.
    static Language language(bool lua);

    // On: from now on blocks are coloured in slices from the top (call it before
    // setting a large text). Off: every block is coloured as it changes.
    void setSliced(bool sliced);
    // Whether blocks are still waiting for their slice.
    bool slicesPending() const;

protected:
    void highlightBlock(const QString& text) override;

private:
    void highlightSlice();

    Language language_;
    QTimer* sliceTimer_ = nullptr;
    QTextCursor firstPlain_; // the first block not yet coloured, while slices are pending
};

} // namespace orvane::editor
