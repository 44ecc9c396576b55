#pragma once

// The subsequence match score of quick open and of the add-component menu's search.
// The query's characters (spaces skipped) must occur in the label in order, ignoring
// case; each takes the first possible place after the previous one. A character
// scores 1, or 6 right after the previous match; 8 more at the start of a word or a
// camel-case hump; 3 more in the part after the label's last "/" (a file's name).
// The result is the sum times 100 minus the label's length, so of two labels with
// the same matches the shorter ranks first; -1 when the label does not match, 0 for
// an empty query. Exported for the tests.

#include <QString>

#include <orvane/panels/Export.h>

namespace orvane::editor {

ORVANE_PANELS_API int fuzzyScore(const QString& query, const QString& label);

} // namespace orvane::editor
