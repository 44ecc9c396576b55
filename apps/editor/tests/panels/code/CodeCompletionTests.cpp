// What completion offers, without a widget: the context read left of the cursor, the
// candidates of each context in the popup's order, the document's words and where
// a chosen candidate leaves the cursor.

#include <string>
#include <vector>

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include "code/CodeCompletion.h"

namespace orvane::editor {
namespace {

// Checks completion as plain functions over text. completionContext reads what stands left of the
// cursor and tells whether to offer anything, from which scope and for which prefix.
// completionCandidates turns that context and the document into an ordered list, and
// completionCursorInside picks the cursor's place from a candidate's inserted and display texts.
// Offer folds the context's flags into one value that a table row can name.
enum class Offer { Nothing, General, Key, MouseButton, Member };

Offer offerOf(const CompletionContext& context)
{
    // Has to come first, so that the scope flags are not consulted when nothing is offered. Member
    // is what remains when no other flag is set.
    if (!context.offered) {
        return Offer::Nothing;
    }
    if (context.general) {
        return Offer::General;
    }
    if (context.keyScope) {
        return Offer::Key;
    }
    return context.mouseButtonScope ? Offer::MouseButton : Offer::Member;
}

TEST(CodeCompletion, ReadsTheContextLeftOfTheCursor)
{
    struct Case {
        const char* left;
        bool forced;
        Offer offer;
        const char* prefix;
    };
    // Unforced, "fi" offers nothing and "fin" does, while a scope or a member access needs no
    // letters at all. Asking by force lifts the length limit but not the ban inside comments. One
    // quote mark left of the cursor means inside a string, two mean outside.
    const Case cases[] = {
        {"fi", false, Offer::Nothing, ""},
        {"fi", true, Offer::General, "fi"},
        {"    fin", false, Offer::General, "fin"},
        {"", false, Offer::Nothing, ""},
        {"", true, Offer::General, ""},
        {"x = 3.", false, Offer::Nothing, ""},
        {"if (input(Key::", false, Offer::Key, ""},
        {"Key::Spa", false, Offer::Key, "Spa"},
        {"MouseButton::Le", false, Offer::MouseButton, "Le"},
        {"v.", false, Offer::Member, ""},
        {"hit->no", false, Offer::Member, "no"},
        {"obj().", false, Offer::Member, ""},
        {"a[0].", false, Offer::Member, ""},
        {"// fin", false, Offer::Nothing, ""},
        {"x(); // Key::", true, Offer::Nothing, ""},
        {"print(\"fin", false, Offer::Nothing, ""},
        {"print(\"a\" + fin", false, Offer::General, "fin"},
        {"s = \"//\" + fin", false, Offer::General, "fin"}, // the "//" is inside a string
        {"s = \"a\\\" + fin", false, Offer::General, "fin"}, // only quotes are counted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.left) + (c.forced ? " (forced)" : ""));
        const CompletionContext context = completionContext(QString::fromUtf8(c.left), c.forced);
        EXPECT_EQ(offerOf(context), c.offer);
        // The prefix of a context that offers nothing is left unchecked; the empty text in those
        // rows is only a filler.
        if (context.offered) {
            EXPECT_EQ(context.prefix, QString::fromUtf8(c.prefix));
        }
    }
}

QStringList namesOf(const std::vector<CompletionCandidate>& candidates)
{
    QStringList names;
    for (const CompletionCandidate& candidate : candidates) {
        names << candidate.name;
    }
    return names;
}

TEST(CodeCompletion, OffersEachScopeItsRowsInDisplayOrder)
{
    // The list below lacks "fin", which is the typed prefix itself, and "9fine", which starts with
    // a digit. "final" is both a keyword and a word of this text, yet is listed once.
    const QString document = QStringLiteral("void finish() { finale = fin + Finder + fin2x + 9fine; final; }\n");
    const auto fin = completionCandidates(completionContext(u"fin", false), document);
    // Display texts are signatures, which start with return types.
    EXPECT_EQ(namesOf(fin),
              (QStringList{"find", "Finder", "fin2x", "final", "finale", "finish", "findAll", "findPath"}));
    EXPECT_EQ(fin[0].display, QStringLiteral("Entity find(name)    \u2014 First entity with this name, or kNoEntity"));
    EXPECT_FALSE(fin[0].doc.isEmpty());
    // Unlike "find", which has a signature and a description, this candidate shows its bare name
    // and has no documentation.
    EXPECT_EQ(fin[3].display, QStringLiteral("final"));
    EXPECT_TRUE(fin[3].doc.isEmpty());

    struct Case {
        const char* left;
        int count;
    };
    // Scoped lists do not take in the document's words, so the counts hold whatever the text
    // contains. The prefix "l" narrows the eight members to one.
    const Case cases[] = {{"Key::", 48}, {"MouseButton::", 3}, {"v.", 8}, {"obj().", 8}, {"a[0].l", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        EXPECT_EQ(completionCandidates(completionContext(QString::fromUtf8(c.left), false), document).size(),
                  static_cast<std::size_t>(c.count));
    }
    // Everything of the general list once: the table, the 53 keywords, the words.
    const auto all = completionCandidates(completionContext(u"", true), QStringLiteral("alpha alpha beta"));
    EXPECT_EQ(namesOf(all).count("alpha"), 1);
    EXPECT_TRUE(namesOf(all).contains("while"));
    EXPECT_TRUE(namesOf(all).contains("ORVANE_BEHAVIOUR"));
    // Key names belong to the Key:: scope and stay out of the general list.
    EXPECT_FALSE(namesOf(all).contains("Space"));
}

TEST(CodeCompletion, HarvestsTheWordsThePatternFinds)
{
    // The scanner stands in for "\b[A-Za-z_]\w{2,}\b" over the whole text.
    const QString text = QStringLiteral(
        "café _ab a1b 9abc ab x_y_z über αβγ abc\nfoo.bar->baz(qux) __ a__ Key::Space 12ab_cd δabc abcδ _9");
    QStringList expected;
    // Without the Unicode option, \w and \b know only ASCII letters, so "café" yields "caf" and
    // "δabc" yields "abc". "9abc" yields nothing, as there is no word boundary after the digit.
    static const QRegularExpression pattern(QStringLiteral(R"(\b[A-Za-z_]\w{2,}\b)"));
    for (auto matches = pattern.globalMatch(text); matches.hasNext();) {
        expected << matches.next().captured(0);
    }
    QStringList found;
    for (const QStringView word : harvestWords(text)) {
        found << word.toString();
    }
    EXPECT_EQ(found, expected);
    // Two empty lists would also be equal, so this makes sure that the comparison covered some
    // words.
    EXPECT_FALSE(found.isEmpty());
}

TEST(CodeCompletion, FunctionsGetParenthesesAndTheCursorGoesInsideOnlyForArguments)
{
    struct Case {
        const char* left;
        const char* name;
        const char* insert;
        bool inside;
    };
    // The cursor stops between the parentheses of "find()", which takes a name, but goes behind
    // those of "entity()" and "length()". Candidates inserted without parentheses leave it at
    // their end.
    const Case cases[] = {
        {"fin", "find", "find()", true},        {"enti", "entity", "entity()", false},
        {"sta", "start", "start", false},        // written as a definition
        {"upd", "update", "update", false},     {"ORV", "ORVANE_BEHAVIOUR", "ORVANE_BEHAVIOUR()", true},
        {"v.len", "length", "length()", false}, {"hit.no", "normal", "normal", false},
        {"Key::Spa", "Space", "Space", false},  {"whi", "while", "while", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With an empty document, a match can only come from the built-in candidates.
        const auto candidates = completionCandidates(completionContext(QString::fromUtf8(c.left), false), u"");
        const auto found = std::find_if(candidates.begin(), candidates.end(),
                                        [&](const CompletionCandidate& candidate) { return candidate.name == c.name; });
        ASSERT_NE(found, candidates.end());
        EXPECT_EQ(found->insert, QString::fromUtf8(c.insert));
        // "find()" and "entity()" both end in empty parentheses, so the inserted text alone cannot
        // tell them apart; the signature in the display text can.
        EXPECT_EQ(completionCursorInside(found->insert, found->display), c.inside);
    }
}

} // namespace
} // namespace orvane::editor
