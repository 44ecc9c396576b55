/*
 * Walks the text once with a depth counter and two string-state flags, and stops at the first
 * opening bracket past the limit.
 */
#include "wire/JsonNesting.h"

namespace orvane::collab {

bool jsonNestingWithin(const QByteArray& text, int maxDepth)
{
    bool inString = false;
    bool escaped = false;
    long long depth = 0;
    for (const char c : text) {
        if (inString) {
            // In "a\"[" the backslash sets this flag, so the quote after it does not end the
            // string and the bracket stays uncounted.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > maxDepth) {
                return false;
            }
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

} // namespace orvane::collab
