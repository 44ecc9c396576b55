/*
 * Walks query and label together in a single forward pass, adding up a bonus for each matched
 * character.
 */
#include "FuzzyScore.h"

namespace orvane::editor {

int fuzzyScore(const QString& query, const QString& label)
{
    if (query.isEmpty()) {
        return 0;
    }
    const qsizetype slash = label.lastIndexOf(QLatin1Char('/'));
    int score = 0;
    qsizetype position = 0;
    // Starts at -2 so that a match at position 0 doesn't count as following a previous one.
    qsizetype previous = -2;
    for (const QChar character : query) {
        if (character.isSpace()) {
            continue;
        }
        const QChar wanted = character.toLower();
        while (position < label.size() && label[position].toLower() != wanted) {
            ++position;
        }
        if (position == label.size()) {
            return -1;
        }
        int bonus = position == previous + 1 ? 6 : 1;
        const QChar before = position == 0 ? QLatin1Char('/') : label[position - 1];
        if (!before.isLetterOrNumber()) {
            bonus += 8;
        } else if (label[position].isUpper() && before.isLower()) {
            bonus += 8;
        }
        if (position > slash) {
            bonus += 3;
        }
        score += bonus;
        previous = position;
        ++position;
    }
    // "rb" on "Rigid Body": R and B each get 1 + 8 + 3 = 12, so the result is 24 * 100 - 10 =
    // 2390.
    return score * 100 - static_cast<int>(label.size());
}

} // namespace orvane::editor
