/*
 * Colours each block by running a language's rules over it and then making a second pass for
 * comments that cross blocks. language() builds the rules, and highlightBlock applies them in list
 * order, so a rule's place decides which colour wins. With slicing on, highlightBlock leaves the
 * blocks from firstPlain_ onward plain, while a timer runs highlightSlice, which moves that cursor
 * down and has each passed block coloured.
 */
#include "CppHighlighter.h"

#include <QBrush>
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QTextDocument>
#include <QTimer>

#include <orvane/appcommon/Theme.h>

namespace orvane::editor {
namespace {

// The word boundaries keep a listed word from matching inside a longer one: "int" is not found in
// "print". The words are joined unescaped, so they must hold no characters special to expressions.
QRegularExpression highlightWordRule(const QStringList& words)
{
    return QRegularExpression(QStringLiteral("\\b(") + words.join(QLatin1Char('|')) + QStringLiteral(")\\b"));
}

QTextCharFormat highlightRuleFormat(const QColor& colour, bool bold, bool italic)
{
    QTextCharFormat format;
    format.setForeground(QBrush(colour));
    if (bold) {
        format.setFontWeight(QFont::Bold);
    }
    format.setFontItalic(italic);
    return format;
}

// Work per turn of the event loop while colouring in slices.
constexpr qint64 kHighlightSliceMs = 8;

// An identifier followed by an opening parenthesis, which stays uncoloured.
const QString kHighlightCallPattern = QStringLiteral("\\b[A-Za-z_][A-Za-z0-9_]*(?=\\s*\\()");
// A double- or single-quoted run in which a backslash escapes the next character.
const QString kHighlightStringPattern = QStringLiteral(R"("([^"\\]|\\.)*"|'([^'\\]|\\.)*')");

} // namespace

// The order does not matter for matching: on "static_cast" the alternative "static" fails at the
// closing word boundary, as an underscore is a word character, and the longer word is tried.
QStringList cppKeywords()
{
    return {
        QStringLiteral("alignas"),   QStringLiteral("auto"),      QStringLiteral("break"),
        QStringLiteral("case"),      QStringLiteral("catch"),     QStringLiteral("class"),
        QStringLiteral("const"),     QStringLiteral("constexpr"), QStringLiteral("continue"),
        QStringLiteral("default"),   QStringLiteral("delete"),    QStringLiteral("do"),
        QStringLiteral("else"),      QStringLiteral("enum"),      QStringLiteral("explicit"),
        QStringLiteral("extern"),    QStringLiteral("false"),     QStringLiteral("final"),
        QStringLiteral("for"),       QStringLiteral("friend"),    QStringLiteral("if"),
        QStringLiteral("inline"),    QStringLiteral("mutable"),   QStringLiteral("namespace"),
        QStringLiteral("new"),       QStringLiteral("noexcept"),  QStringLiteral("nullptr"),
        QStringLiteral("operator"),  QStringLiteral("override"),  QStringLiteral("private"),
        QStringLiteral("protected"), QStringLiteral("public"),    QStringLiteral("return"),
        QStringLiteral("sizeof"),    QStringLiteral("static"),    QStringLiteral("static_cast"),
        QStringLiteral("struct"),    QStringLiteral("switch"),    QStringLiteral("template"),
        QStringLiteral("this"),      QStringLiteral("throw"),     QStringLiteral("true"),
        QStringLiteral("try"),       QStringLiteral("typename"),  QStringLiteral("using"),
        QStringLiteral("virtual"),   QStringLiteral("void"),      QStringLiteral("volatile"),
        QStringLiteral("while"),     QStringLiteral("co_await"),  QStringLiteral("co_return"),
        QStringLiteral("concept"),   QStringLiteral("requires"),
    };
}

CppHighlighter::CppHighlighter(QTextDocument* document, bool lua)
    : QSyntaxHighlighter(document),
      language_(language(lua))
{
}

// Rules for quoted text and line comments stand after those for words, numbers and calls, so a
// keyword inside a string takes the string's colour and one inside a line comment the comment's. A
// new rule has to be put in with this order in mind.
CppHighlighter::Language CppHighlighter::language(bool lua)
{
    Language result;
    result.commentFormat = highlightRuleFormat(app::theme::colour::kCodeComment, false, true);
    result.commentStart = QStringLiteral("/*");
    result.commentEnd = QStringLiteral("*/");
    std::vector<Rule>& rules = result.rules;
    const auto add = [&rules](QRegularExpression pattern, const QTextCharFormat& format) {
        // Compiled now and not at the first match, as the rules run over every block that gets
        // coloured.
        pattern.optimize();
        rules.push_back({std::move(pattern), format});
    };
    const auto regex = [](const QString& text) { return QRegularExpression(text); };
    if (!lua) {
        add(highlightWordRule(cppKeywords()), highlightRuleFormat(app::theme::colour::kCodeKeyword, true, false));
        add(highlightWordRule({"bool", "char", "double", "float", "int", "long", "short", "unsigned", "signed",
                               "size_t", "std", "string", "vector", "uint32_t", "int32_t", "uint64_t"}),
            highlightRuleFormat(app::theme::colour::kCodeType, false, false));
        add(highlightWordRule({"Behaviour", "Vec3", "Entity", "Key", "MouseButton", "RayHit", "ORVANE_BEHAVIOUR",
                               "kNoEntity", "start", "update", "onCollision"}),
            highlightRuleFormat(app::theme::colour::kCodeInterface, false, false));
        // Matches 10, 1.5f and 10UL, but not the digit in x2, where no word boundary comes before
        // it.
        add(regex(QStringLiteral("\\b[0-9]+(\\.[0-9]*)?[fFuUlL]*\\b")),
            highlightRuleFormat(app::theme::colour::kCodeNumber, false, false));
        add(regex(kHighlightCallPattern), highlightRuleFormat(app::theme::colour::kCodeCall, false, false));
        // Takes the whole line, after which the string rule recolours a quoted file name in an
        // include.
        add(regex(QStringLiteral("^\\s*#\\s*\\w+.*$")),
            highlightRuleFormat(app::theme::colour::kCodePreprocessor, false, false));
        add(regex(kHighlightStringPattern), highlightRuleFormat(app::theme::colour::kCodeString, false, false));
        add(regex(QStringLiteral("//[^\\n]*")), result.commentFormat);
        return result;
    }
    add(highlightWordRule({"and",      "break",  "do",   "else", "elseif", "end",  "false", "for",
                           "function", "goto",   "if",   "in",   "local",  "nil",  "not",   "or",
                           "repeat",   "return", "then", "true", "until",  "while"}),
        highlightRuleFormat(app::theme::colour::kCodeKeyword, true, false));
    add(highlightWordRule({"Behaviour", "vec3", "self", "extend", "start", "update", "onCollision", "print", "require",
                           "math", "string", "table", "pairs", "ipairs", "tostring", "tonumber"}),
        highlightRuleFormat(app::theme::colour::kCodeInterface, false, false));
    add(regex(QStringLiteral("\\b[0-9]+(\\.[0-9]*)?\\b")),
        highlightRuleFormat(app::theme::colour::kCodeNumber, false, false));
    add(regex(kHighlightCallPattern), highlightRuleFormat(app::theme::colour::kCodeCall, false, false));
    add(regex(kHighlightStringPattern), highlightRuleFormat(app::theme::colour::kCodeString, false, false));
    // Two hyphens not opening a block comment run to the end of the line.
    add(regex(QStringLiteral("--(?!\\[\\[)[^\\n]*")), result.commentFormat);
    // Replaces the C++ markers set at the top, which the other branch returns with.
    result.commentStart = QStringLiteral("--[[");
    result.commentEnd = QStringLiteral("]]");
    return result;
}

CppHighlighter::~CppHighlighter() = default;

// Turning slicing off only stops the timer. Blocks it had not reached are not coloured here; they
// get their colours when they are next highlighted.
void CppHighlighter::setSliced(bool sliced)
{
    if (!sliced) {
        if (sliceTimer_ != nullptr) {
            sliceTimer_->stop();
        }
        return;
    }
    if (sliceTimer_ == nullptr) {
        sliceTimer_ = new QTimer(this);
        // An interval of 0 fires once the event loop has handled its waiting events, so input and
        // painting get their turn between slices.
        sliceTimer_->setInterval(0);
        connect(sliceTimer_, &QTimer::timeout, this, &CppHighlighter::highlightSlice);
    }
    // Starts at position 0, so the whole document counts as waiting. A cursor, unlike a plain
    // number, moves along when text above it is edited.
    firstPlain_ = QTextCursor(document());
    firstPlain_.setKeepPositionOnInsert(true); // text set after this call stays behind it
    sliceTimer_->start();
}

bool CppHighlighter::slicesPending() const
{
    return sliceTimer_ != nullptr && sliceTimer_->isActive();
}

void CppHighlighter::highlightSlice()
{
    QElapsedTimer clock;
    clock.start();
    QTextBlock block = document()->findBlock(firstPlain_.position());
    // The time is checked between blocks, so a single long block can run past the limit.
    while (block.isValid() && clock.elapsed() < kHighlightSliceMs) {
        const QTextBlock next = block.next();
        // Moved on first, so the block counts as reached while it is coloured.
        if (next.isValid()) {
            firstPlain_.setPosition(next.position());
        } else {
            // At the last block there is no further position to move to; stopping the timer ends
            // the pending state, which lets highlightBlock colour this block.
            sliceTimer_->stop();
        }
        // If the block's state changes, Qt goes on to the block below, which now lies at
        // firstPlain_ and stays plain until its own turn.
        rehighlightBlock(block);
        block = next;
    }
}

void CppHighlighter::highlightBlock(const QString& text)
{
    // The block at firstPlain_ itself still counts as waiting, which is why highlightSlice moves
    // the cursor before it recolours a block.
    if (slicesPending() && currentBlock().position() >= firstPlain_.position()) {
        setCurrentBlockState(0); // plain until its slice comes; no comment carried on
        return;
    }
    for (const Rule& rule : language_.rules) {
        QRegularExpressionMatchIterator matches = rule.pattern.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            setFormat(static_cast<int>(match.capturedStart()), static_cast<int>(match.capturedLength()), rule.format);
        }
    }

    // The comment pass knows nothing of strings or line comments: a block-comment
    // opener anywhere opens one.
    setCurrentBlockState(0);
    // The first block has no predecessor and gets -1 here, so only an exact 1 means a comment runs
    // on.
    const bool continues = previousBlockState() == 1;
    qsizetype start = continues ? 0 : text.indexOf(language_.commentStart);
    while (start >= 0) {
        const qsizetype skip = (continues && start == 0) ? 0 : language_.commentStart.size();
        const qsizetype end = text.indexOf(language_.commentEnd, start + skip);
        if (end < 0) {
            // Qt highlights the next block again when this state changes, so opening or closing a
            // comment recolours the lines below it.
            setCurrentBlockState(1);
            setFormat(static_cast<int>(start), static_cast<int>(text.size() - start), language_.commentFormat);
            return;
        }
        const qsizetype length = end - start + language_.commentEnd.size();
        setFormat(static_cast<int>(start), static_cast<int>(length), language_.commentFormat);
        start = text.indexOf(language_.commentStart, start + length);
    }
}

} // namespace orvane::editor
