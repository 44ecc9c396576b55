#pragma once

// What code completion offers at a cursor, without a widget: the context read from
// the text left of the cursor (after "Key::", after a member access, or an
// identifier), and the candidates of that context: rows of the scripting interface
// table, C++ keywords and words of the document, each name once (the first source
// wins), only those whose name starts with the prefix (any case), sorted by the text
// the popup shows. The editor fills its popup from these.

#include <vector>

#include <QString>
#include <QStringView>

#include <orvane/panels/Export.h>

namespace orvane::editor {

struct CompletionContext {
    bool offered = false; // false: nothing is offered here, the popup hides
    QString prefix;       // the part of a name already typed
    bool keyScope = false;
    bool mouseButtonScope = false;
    bool memberScope = false;
    bool general = false; // behaviour functions, types, keywords and document words
};

struct CompletionCandidate {
    QString name;    // matched against the prefix
    QString display; // signature, then "    — " and the description when there is one
    QString insert;  // what choosing it writes over the prefix
    QString doc;     // the tooltip; empty for keywords and document words
};

// `left`: the cursor's line up to the cursor. `forced`: asked for by Ctrl+Space, which
// also offers the general list where fewer than three characters were typed. Nothing
// is offered in a line comment or inside an open double-quoted string.
ORVANE_PANELS_API CompletionContext completionContext(QStringView left, bool forced);

// The candidates of `context` over the whole document text, sorted by display text.
ORVANE_PANELS_API std::vector<CompletionCandidate> completionCandidates(const CompletionContext& context,
                                                                        QStringView documentText);

// The document's words that completion offers: ASCII identifiers of three or more
// characters that do not start with a digit, in document order, repeats included.
ORVANE_PANELS_API std::vector<QStringView> harvestWords(QStringView text);

// Whether choosing a candidate leaves the cursor between the parentheses it inserted
// (the function takes arguments) rather than after them.
ORVANE_PANELS_API bool completionCursorInside(const QString& insert, const QString& display);

} // namespace orvane::editor
