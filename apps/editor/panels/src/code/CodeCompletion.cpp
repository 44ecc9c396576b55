/*
 * Decides what a completion popup may show, by plain text matching rather than parsing.
 * completionContext() turns the text left of the cursor into a prefix and one kind of context, and
 * completionCandidates() uses that to pick interface rows, then keywords, then words that
 * harvestWords() finds in the document. A set of names already taken joins these sources, so their
 * order decides which one describes a name that occurs in several. completionCursorInside() later
 * works from two strings of the chosen candidate alone.
 */
#include "CodeCompletion.h"

#include <algorithm>

#include <QRegularExpression>
#include <QSet>

#include "CppHighlighter.h"
#include "ScriptApi.h"

namespace orvane::editor {
namespace {

using Scope = ScriptApiEntry::Scope;

constexpr qsizetype kCompletionMinimumTyped = 3;

// The identifier characters of the word harvest: ASCII only, as "\w" of a pattern
// without Unicode properties.
bool completionWordCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

bool completionOffersScope(const CompletionContext& context, Scope scope)
{
    switch (scope) {
    case Scope::Behaviour:
    case Scope::Type:
        return context.general;
    case Scope::Key:
        return context.keyScope;
    case Scope::MouseButton:
        return context.mouseButtonScope;
    case Scope::Member:
        return context.memberScope;
    }
    return false;
}

// Functions get their parentheses; the three overridable hooks are written as
// definitions, so they keep their bare names.
QString completionInsertText(const ScriptApiEntry& entry, const QString& signature)
{
    const QString name = QString::fromLatin1(entry.name);
    // A Member row counts as a function when its signature ends in ")"; a data member stays a bare
    // name.
    const bool function =
        entry.scope == Scope::Behaviour || (entry.scope == Scope::Member && signature.endsWith(QLatin1Char(')')));
    const bool call = function && !signature.contains(QLatin1String("override"));
    if (call || (entry.scope == Scope::Type && name == QLatin1String("ORVANE_BEHAVIOUR"))) {
        return name + QStringLiteral("()");
    }
    return name;
}

} // namespace

CompletionContext completionContext(QStringView left, bool forced)
{
    // Only "//" and double quotes are looked at, in Lua files too.
    const qsizetype comment = left.indexOf(QLatin1String("//"));
    // An even number of quotes before "//" puts it outside a string. In "a//b" one quote precedes
    // the slashes, so they are text, and completion works again after the closing quote.
    if (comment >= 0 && left.first(comment).count(QLatin1Char('"')) % 2 == 0) {
        return {};
    }
    if (left.count(QLatin1Char('"')) % 2 == 1) {
        return {};
    }

    // Tried before the plain identifier, which would also match the "Sp" of "Key::Sp" and lose the
    // scope.
    static const QRegularExpression qualified(QStringLiteral(R"(\b(Key|MouseButton)::(\w*)$)"));
    // The name before the dot cannot start with a digit, so "2." opens no member list, while "a.",
    // "f()." and "v[0]->" do.
    static const QRegularExpression member(QStringLiteral(R"((?:\b[A-Za-z_]\w*|\)|\])(?:\.|->)(\w*)$)"));
    static const QRegularExpression identifier(QStringLiteral(R"(\b([A-Za-z_]\w*)$)"));

    CompletionContext context;
    if (const QRegularExpressionMatch match = qualified.match(left); match.hasMatch()) {
        context.offered = true;
        context.prefix = match.captured(2);
        context.keyScope = match.capturedView(1) == QLatin1String("Key");
        context.mouseButtonScope = !context.keyScope;
        return context;
    }
    if (const QRegularExpressionMatch match = member.match(left); match.hasMatch()) {
        context.offered = true;
        context.prefix = match.captured(1);
        context.memberScope = true;
        return context;
    }
    const QRegularExpressionMatch match = identifier.match(left);
    if (!match.hasMatch() && !forced) {
        return {};
    }
    // Without a match, possible here on a forced request alone, the capture is empty, and an empty
    // prefix lets names of any spelling through.
    context.prefix = match.captured(1);
    if (!forced && context.prefix.size() < kCompletionMinimumTyped) {
        return {};
    }
    context.offered = true;
    context.general = true;
    return context;
}

// The views point into `text`, so they must not outlive it.
std::vector<QStringView> harvestWords(QStringView text)
{
    std::vector<QStringView> words;
    const qsizetype size = text.size();
    qsizetype at = 0;
    while (at < size) {
        if (!completionWordCharacter(text[at])) {
            ++at;
            continue;
        }
        const qsizetype start = at;
        // The whole run is taken before it is judged: "3abc" is dropped as one word rather than
        // yielding "abc".
        while (at < size && completionWordCharacter(text[at])) {
            ++at;
        }
        const QChar first = text[start];
        if (at - start >= kCompletionMinimumTyped && !first.isDigit()) {
            words.push_back(text.sliced(start, at - start));
        }
    }
    return words;
}

std::vector<CompletionCandidate> completionCandidates(const CompletionContext& context, QStringView documentText)
{
    std::vector<CompletionCandidate> candidates;
    if (!context.offered) {
        return candidates;
    }
    // The popup filters by the prefix the same way; leaving the others out here keeps
    // a request on a long file to the few rows that can show.
    const auto matches = [&](QStringView name) { return name.startsWith(context.prefix, Qt::CaseInsensitive); };
    QSet<QString> names;
    const auto firstOf = [&](const QString& name) {
        const qsizetype before = names.size();
        names.insert(name);
        return names.size() != before;
    };

    for (const ScriptApiEntry& entry : scriptApi()) {
        const QString name = QString::fromLatin1(entry.name);
        // firstOf() records the name and so has to come last: run earlier, a row of a scope not
        // offered would block a keyword or document word of the same name.
        if (!completionOffersScope(context, entry.scope) || !matches(name) || !firstOf(name)) {
            continue;
        }
        const QString signature = QString::fromUtf8(entry.signature);
        const QString doc = QString::fromUtf8(entry.doc);
        CompletionCandidate candidate;
        candidate.name = name;
        candidate.display = doc.isEmpty() ? signature : signature + QStringLiteral("    \u2014 ") + doc;
        candidate.insert = completionInsertText(entry, signature);
        candidate.doc = doc;
        candidates.push_back(std::move(candidate));
    }
    if (context.general) {
        const auto addWord = [&](const QString& word) {
            if (matches(word) && firstOf(word)) {
                candidates.push_back({word, word, word, {}});
            }
        };
        for (const QString& keyword : cppKeywords()) {
            addWord(keyword);
        }
        for (const QStringView word : harvestWords(documentText)) {
            // The word being typed is in the document too; it is not a suggestion.
            if (word != context.prefix && matches(word)) {
                // The view was tested against the prefix first, so text is copied just for words
                // that pass.
                addWord(word.toString());
            }
        }
    }
    // QString's < compares code units, which puts capitals ahead of lower-case letters.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const CompletionCandidate& a, const CompletionCandidate& b) { return a.display < b.display; });
    return candidates;
}

bool completionCursorInside(const QString& insert, const QString& display)
{
    // "f()" shown as "f(int n)" puts the cursor inside the parentheses, shown as "f()" after them.
    return insert.endsWith(QLatin1String("()")) && !display.contains(QLatin1String("()"));
}

} // namespace orvane::editor
