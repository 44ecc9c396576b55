// The highlighter over a bare document: the colours each block's layout ends up with
// and the comment state each block leaves for the next.

#include <string>
#include <vector>

#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include "code/CppHighlighter.h"

namespace orvane::editor {
namespace {

// What one character is drawn with. An unset colour stays an invalid QColor, and two invalid ones
// compare equal, so an uncoloured character can be checked with the same comparisons as a coloured
// one.
struct Look {
    QColor colour; // invalid: no colour at all
    bool bold = false;
    bool italic = false;
};

const Look kNone{};
const Look kKeyword{QColor(198, 120, 221), true, false};
const Look kType{QColor(86, 182, 194)};
const Look kInterface{QColor(229, 192, 123)};
const Look kNumber{QColor(209, 154, 102)};
const Look kCall{QColor(97, 175, 239)};
const Look kPreprocessor{QColor(224, 108, 117)};
const Look kString{QColor(152, 195, 121)};
const Look kComment{QColor(127, 132, 142), false, true};

// Finds the first format range of the block's layout that covers the position. A range is half
// open: with start 4 and length 2 it covers positions 4 and 5, not 6. A position outside every
// range gives kNone.
Look lookAt(const QTextBlock& block, int position)
{
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        if (position >= range.start && position < range.start + range.length) {
            const QTextCharFormat& format = range.format;
            Look look;
            // A format that sets no foreground still answers color() with a valid black. The brush
            // style tells the two apart, so the colour stays invalid there and equals that of
            // kNone.
            if (format.foreground().style() != Qt::NoBrush) {
                look.colour = format.foreground().color();
            }
            look.bold = format.fontWeight() >= QFont::Bold;
            look.italic = format.fontItalic();
            return look;
        }
    }
    return kNone;
}

struct Span {
    int block;
    const char* text; // its first occurrence in the block, every character checked
    Look look;
};

// One document and what is expected of it. The states hold one value per block in order, so their
// number also fixes how many blocks the lines must give.
struct Case {
    const char* name;
    bool lua;
    std::vector<const char*> lines;
    std::vector<Span> spans;
    std::vector<int> states;
};

TEST(CppHighlighter, ColoursAndCommentStatesOfEachBlock)
{
    const std::vector<Case> cases = {
        {"calls win over keywords",
         false,
         {"if (ready) return x;", "void start()"},
         {{0, "if", kCall}, {0, "ready", kNone}, {0, "return", kKeyword}, {1, "void", kKeyword}, {1, "start", kCall}},
         {0, 0}},
        {"numbers",
         false,
         {"float a = 1.5f + 10ul + 0x1F + 3.;"},
         {{0, "float", kType},
          {0, "1.5f", kNumber},
          {0, "10ul", kNumber},
          {0, "0x1F", kNone},
          {0, "3", kNumber},
          {0, ".;", kNone}},
         {0}},
        {"strings, includes and line comments",
         false,
         {"Key k = \"return if\";", "#include \"Player.h\" // main /", "// say \"hi\" return"},
         {{0, "Key", kInterface},
          {0, "\"return if\"", kString},
          {1, "#include ", kPreprocessor},
          {1, "\"Player.h\"", kString},
          {1, "// main /", kComment},
          {2, "// say \"hi\" return", kComment}},
         {0, 0, 0}},
        {"a comment left open runs into the next block",
         false,
         {"/* a */ b /* c", "still */ int y; /* d */", "*/"},
         {{0, "/* a */", kComment},
          {0, "b", kNone},
          {0, "/* c", kComment},
          {1, "still */", kComment},
          {1, "int", kType},
          {1, "/* d */", kComment}},
         {1, 0, 0}},
        {"a lone closer ends the open comment",
         false,
         {"/*", "*/", "x"},
         {{0, "/*", kComment}, {1, "*/", kComment}, {2, "x", kNone}},
         {1, 0, 0}},
        {"lua",
         true,
         {"--[[ if start", "done ]] x = 1 -- note", "local s = 'end' -- 'q'", "float(2.5)"},
         {{0, "--[[ if start", kComment},
          {1, "done ]]", kComment},
          {1, "x", kNone},
          {1, "1", kNumber},
          {1, "-- note", kComment},
          {2, "local", kKeyword},
          {2, "'end'", kString},
          {2, "-- 'q'", kComment},
          {3, "float", kCall},
          {3, "2.5", kNumber}},
         {1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        QStringList lines;
        for (const char* line : c.lines) {
            lines << QString::fromUtf8(line);
        }
        // Each newline starts a new block, so line n of the case becomes block n. The block
        // numbers of the spans and the order of the states rest on this.
        document.setPlainText(lines.join(QLatin1Char('\n')));
        // The document becomes the highlighter's parent, which the next check confirms. It deletes
        // the highlighter at the end of each round, so there is no delete here.
        auto* highlighter = new CppHighlighter(&document, c.lua);
        EXPECT_EQ(highlighter->parent(), &document);
        // A highlighter put on a document does its first pass from the event loop, which does not
        // run here. This call colours all blocks at once, before the layouts are read.
        highlighter->rehighlight();

        for (const Span& span : c.spans) {
            const QTextBlock block = document.findBlockByNumber(span.block);
            const QString wanted = QString::fromUtf8(span.text);
            const int at = static_cast<int>(block.text().indexOf(wanted));
            // A text that is not found gives -1, and the loop below would then ask for positions
            // before the block's start.
            ASSERT_GE(at, 0) << span.text;
            for (int i = at; i < at + wanted.size(); ++i) {
                SCOPED_TRACE(std::string(span.text) + " at " + std::to_string(i - at));
                const Look look = lookAt(block, i);
                EXPECT_EQ(look.colour, span.look.colour);
                EXPECT_EQ(look.bold, span.look.bold);
                EXPECT_EQ(look.italic, span.look.italic);
            }
        }
        std::vector<int> states;
        // A block that no highlighter has given a state reports -1, so an expected 0 also shows
        // that the block was visited.
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            states.push_back(block.userState());
        }
        EXPECT_EQ(states, c.states);
    }
}

TEST(CppHighlighter, KeywordListIsFixed)
{
    // A copy of the list is needed because removeDuplicates changes the list it is called on. It
    // returns how many entries it took out, so 0 means that no keyword is listed twice.
    QStringList words = cppKeywords();
    EXPECT_EQ(words.size(), 53);
    EXPECT_EQ(words.front(), QStringLiteral("alignas"));
    EXPECT_EQ(words.back(), QStringLiteral("requires"));
    EXPECT_EQ(words.removeDuplicates(), 0);
}

} // namespace
} // namespace orvane::editor
