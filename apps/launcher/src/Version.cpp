/*
 * Validates version texts and orders them. The two entry points are independent: isValidVersion
 * walks the text once and is strict, while compareVersions splits any text at its first dash and
 * compares the numbers, then the pre-release identifiers, reading what it cannot parse as 0 or as
 * a word.
 */
#include <orvane/launcher/Version.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include <QList>

namespace orvane::launcher {
namespace {

constexpr qsizetype kMaxVersionLength = 64;
constexpr qsizetype kMaxNumberDigits = 6;

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isAsciiAlphanumeric(QChar c)
{
    return isAsciiDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The text as an unsigned 64-bit decimal number: ASCII digits only, at least one,
// no overflow.
std::optional<std::uint64_t> readNumber(QStringView text)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const QChar c : text) {
        if (!isAsciiDigit(c)) {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c.unicode() - u'0');
        // Tests for overflow before it happens. With value 1844674407370955161, a digit 5 gives
        // exactly UINT64_MAX and passes; for a digit 6 the bound drops to 1844674407370955160 and
        // the text is refused.
        if (value > (UINT64_MAX - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

// Sign of a comparison as -1, 0 or 1.
template <typename T>
int order(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareIdentifiers(QStringView a, QStringView b)
{
    const auto numberA = readNumber(a);
    const auto numberB = readNumber(b);
    if (numberA && numberB) {
        return order(*numberA, *numberB);
    }
    // An identifier of digits too large for 64 bits did not parse, so it counts as a word here.
    if (numberA || numberB) {
        return numberA ? -1 : 1; // numbers sort below words
    }
    // compare promises only the sign of its result, so clamp brings it to -1, 0 or 1.
    return std::clamp(a.compare(b, Qt::CaseSensitive), -1, 1);
}

} // namespace

bool isValidVersion(const QString& text)
{
    if (text.size() > kMaxVersionLength) {
        return false;
    }
    qsizetype at = 0;
    const qsizetype end = text.size();
    // Exactly three parts: "1.2" fails at the missing second dot.
    for (int part = 0; part < 3; ++part) {
        if (part > 0) {
            if (at == end || text[at] != u'.') {
                return false;
            }
            ++at;
        }
        const qsizetype start = at;
        while (at < end && isAsciiDigit(text[at])) {
            ++at;
        }
        // Leading zeros are accepted ("01.0.0"); only the count of digits is limited.
        if (at == start || at - start > kMaxNumberDigits) {
            return false;
        }
    }
    if (at == end) {
        return true;
    }
    if (text[at] != u'-') {
        return false;
    }
    // Dot-separated identifiers, none empty.
    bool identifierEmpty = true;
    // A dot may only follow a non-empty identifier: "1.0.0-a..b" fails at the second dot. For
    // "1.0.0-" the loop never runs, and the final return refuses it.
    for (++at; at < end; ++at) {
        if (text[at] == u'.') {
            if (identifierEmpty) {
                return false;
            }
            identifierEmpty = true;
        } else if (isAsciiAlphanumeric(text[at])) {
            identifierEmpty = false;
        } else {
            return false;
        }
    }
    return !identifierEmpty;
}

int compareVersions(const QString& a, const QString& b)
{
    // Only the first dash separates; later ones stay in the pre-release text.
    const qsizetype dashA = a.indexOf(u'-');
    const qsizetype dashB = b.indexOf(u'-');
    const QStringView coreA = QStringView(a).first(dashA < 0 ? a.size() : dashA);
    const QStringView coreB = QStringView(b).first(dashB < 0 ? b.size() : dashB);

    const QList<QStringView> partsA = coreA.split(u'.');
    const QList<QStringView> partsB = coreB.split(u'.');
    // Runs to the longer list, with 0 for missing parts: "2.0" against "2.0.1" compares 0 with 1
    // at the third and gives -1.
    for (qsizetype i = 0; i < std::max(partsA.size(), partsB.size()); ++i) {
        const std::uint64_t numberA = i < partsA.size() ? readNumber(partsA[i]).value_or(0) : 0;
        const std::uint64_t numberB = i < partsB.size() ? readNumber(partsB[i]).value_or(0) : 0;
        if (const int result = order(numberA, numberB); result != 0) {
            return result;
        }
    }

    const QStringView preA = dashA < 0 ? QStringView() : QStringView(a).sliced(dashA + 1);
    const QStringView preB = dashB < 0 ? QStringView() : QStringView(b).sliced(dashB + 1);
    // Covers both sides being releases as well: true against true gives 0, a release against a
    // pre-release gives 1.
    if (preA.isEmpty() || preB.isEmpty()) {
        // A release is newer than any of its pre-releases.
        return order(preA.isEmpty(), preB.isEmpty());
    }
    const QList<QStringView> identifiersA = preA.split(u'.');
    const QList<QStringView> identifiersB = preB.split(u'.');
    for (qsizetype i = 0; i < std::min(identifiersA.size(), identifiersB.size()); ++i) {
        if (const int result = compareIdentifiers(identifiersA[i], identifiersB[i]); result != 0) {
            return result;
        }
    }
    // Reached only when all shared identifiers are equal: "beta" against "beta.1" compares the
    // counts 1 and 2 and gives -1.
    return order(identifiersA.size(), identifiersB.size());
}

} // namespace orvane::launcher
