/*
 * Splits a script file into lines and the break that ended each one, and joins them into bytes
 * again, so that mixed line ends survive an edit. readScriptFile refuses content it cannot hand on
 * as text and passes the rest to splitScriptText. keepLineBreaks pairs edited lines with saved
 * ones to give them their old breaks, and scriptFileBytes writes the result. Lines and breaks run
 * in parallel, one break per line, with None for the last.
 */
#include "ScriptFileText.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <QHash>
#include <QStringDecoder>

#include <orvane/appcommon/PathText.h>
#include <orvane/core/FileSystem.h>
#include <orvane/core/ProjectPath.h>

namespace orvane::editor {
namespace {

// Characters the text widget takes as its own frame marks, never as text.
constexpr char16_t kFrameStart = 0xFDD0;
constexpr char16_t kFrameEnd = 0xFDD1;

// Asked after a read has failed, to tell a file over the limit from other causes. The size counts
// only without an error, and only for a regular file inside the project.
bool tooLargeToRead(const std::filesystem::path& root, const std::filesystem::path& file)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return !error && size > kScriptFileMaxBytes && std::filesystem::is_regular_file(file, error) &&
           staysInside(file, root);
}

void appendBreak(QString& text, ScriptLineBreak lineBreak)
{
    switch (lineBreak) {
    case ScriptLineBreak::None:
        break;
    case ScriptLineBreak::Lf:
        text += QLatin1Char('\n');
        break;
    case ScriptLineBreak::CrLf:
        text += QLatin1StringView("\r\n");
        break;
    case ScriptLineBreak::Cr:
        text += QLatin1Char('\r');
        break;
    case ScriptLineBreak::ParagraphSeparator:
        text += QChar(QChar::ParagraphSeparator);
        break;
    }
}

// Pairs the lines of `lines` in [newBegin, newEnd) with those of `saved` in
// [oldBegin, oldEnd): equal lines at both ends first, the rest in order.
void pairInOrder(const QStringList& saved, const QStringList& lines, qsizetype oldBegin, qsizetype oldEnd,
                 qsizetype newBegin, qsizetype newEnd, std::vector<qsizetype>& kept)
{
    // Saved A, B, C against new A, X, Y, C: A pairs at the front and C at the back, X takes B's
    // place, and Y is left with -1.
    while (oldBegin < oldEnd && newBegin < newEnd && saved[oldBegin] == lines[newBegin]) {
        kept[static_cast<std::size_t>(newBegin++)] = oldBegin++;
    }
    while (oldBegin < oldEnd && newBegin < newEnd && saved[oldEnd - 1] == lines[newEnd - 1]) {
        kept[static_cast<std::size_t>(--newEnd)] = --oldEnd;
    }
    for (; newBegin < newEnd; ++newBegin, ++oldBegin) {
        // An altered line takes the partner standing in its place; -1 marks a line with none.
        kept[static_cast<std::size_t>(newBegin)] = oldBegin < oldEnd ? oldBegin : -1;
    }
}

// Lines found exactly once on both sides, as (new index, saved index) pairs in new
// order, thinned to the longest run whose saved indexes rise too: the lines the edit
// certainly did not touch.
std::vector<std::pair<qsizetype, qsizetype>> uniqueAnchors(const QStringList& saved, const QStringList& lines,
                                                           qsizetype oldBegin, qsizetype oldEnd, qsizetype newBegin,
                                                           qsizetype newEnd)
{
    struct Seen {
        int savedCount = 0;
        int newCount = 0;
        qsizetype savedIndex = 0;
        qsizetype newIndex = 0;
    };
    // The keys are views into the strings of both lists, so neither list may change while the map
    // is in use.
    QHash<QStringView, Seen> seen;
    seen.reserve(oldEnd - oldBegin);
    for (qsizetype i = oldBegin; i < oldEnd; ++i) {
        Seen& entry = seen[QStringView(saved[i])];
        ++entry.savedCount;
        entry.savedIndex = i;
    }
    for (qsizetype i = newBegin; i < newEnd; ++i) {
        // Uses find so that lines present only on the new side add no entries.
        const auto found = seen.find(QStringView(lines[i]));
        if (found != seen.end()) {
            ++found->newCount;
            found->newIndex = i;
        }
    }
    std::vector<std::pair<qsizetype, qsizetype>> pairs;
    for (const Seen& entry : std::as_const(seen)) {
        // Repeated lines, such as blank ones or a lone brace, are left out, as nothing tells which
        // copy matches which.
        if (entry.savedCount == 1 && entry.newCount == 1) {
            pairs.emplace_back(entry.newIndex, entry.savedIndex);
        }
    }
    // The hash yields its entries in no fixed order, so they are put in order of new index first.
    std::sort(pairs.begin(), pairs.end());

    // Longest increasing run of saved indexes (patience sorting).
    std::vector<std::size_t> tails;
    // tails[k] is the pair ending a run of length k + 1 with the smallest saved index so far;
    // previous links each pair to the one before it. Saved indexes 5, 1, 2 make 1 replace 5 and 2
    // extend the run, leaving 1, 2.
    std::vector<std::ptrdiff_t> previous(pairs.size(), -1);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto place =
            std::lower_bound(tails.begin(), tails.end(), pairs[i].second,
                             [&](std::size_t tail, qsizetype value) { return pairs[tail].second < value; });
        if (place != tails.begin()) {
            previous[i] = static_cast<std::ptrdiff_t>(*(place - 1));
        }
        if (place == tails.end()) {
            tails.push_back(i);
        } else {
            *place = i;
        }
    }
    std::vector<std::pair<qsizetype, qsizetype>> anchors(tails.size());
    // The runs are linked backwards, so the result is filled from its end. Without pairs the loop
    // does not run, and -1 is not used as an index.
    std::ptrdiff_t at = tails.empty() ? -1 : static_cast<std::ptrdiff_t>(tails.back());
    for (auto slot = anchors.rbegin(); slot != anchors.rend(); ++slot) {
        *slot = pairs[static_cast<std::size_t>(at)];
        at = previous[static_cast<std::size_t>(at)];
    }
    return anchors;
}

} // namespace

ScriptFileText readScriptFile(const QString& projectRoot, const QString& path)
{
    ScriptFileText result;
    const std::filesystem::path root = app::toPath(projectRoot);
    const std::filesystem::path file = app::toPath(path);
    // Taken before the bytes are read, so a write landing in between can still show up as a
    // difference from this stamp.
    result.stamp = fs::stampOf(file);
    std::error_code error;
    // Looks at a link itself, so a link whose target is missing goes on to the read. A path with
    // nothing there returns with only the stamp filled in.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) {
        return result;
    }
    const Result<std::string> bytes = fs::readProjectFile(root, file, kScriptFileMaxBytes);
    if (!bytes) {
        result.refusal =
            tooLargeToRead(root, file) ? ScriptFileText::Refusal::TooLarge : ScriptFileText::Refusal::Unreadable;
        result.error = QString::fromStdString(bytes.error().message);
        return result;
    }
    if (bytes->find('\0') != std::string::npos) {
        result.refusal = ScriptFileText::Refusal::Binary;
        return result;
    }
    // A byte order mark stays in the text, so it is written back.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(QByteArrayView(bytes->data(), static_cast<qsizetype>(bytes->size())));
    // The stateless decoder also counts a sequence cut off at the end as an error. Text with
    // decoding errors would not be written back as it was.
    if (decoder.hasError() || text.contains(QChar(kFrameStart)) || text.contains(QChar(kFrameEnd))) {
        result.refusal = ScriptFileText::Refusal::Binary;
        return result;
    }
    result.lines = splitScriptText(text);
    for (const QString& line : std::as_const(result.lines.lines)) {
        // The length counts UTF-16 units, so a character outside the basic plane counts twice.
        if (line.size() > kScriptLineMaxChars) {
            result.refusal = ScriptFileText::Refusal::LineTooLong;
            // A refused file hands out no text. This empties the list being walked, so the loop
            // must end at once.
            result.lines = {};
            break;
        }
    }
    return result;
}

// "a\r\nb\n" gives the lines "a", "b" and an empty one, with the breaks CrLf, Lf and None. An
// empty text gives one empty line.
ScriptLines splitScriptText(const QString& text)
{
    ScriptLines result;
    result.lines.clear();
    result.breaks.clear();
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        ScriptLineBreak lineBreak = ScriptLineBreak::None;
        qsizetype length = 1;
        if (c == u'\n') {
            lineBreak = ScriptLineBreak::Lf;
        } else if (c == u'\r') {
            const bool pair = i + 1 < text.size() && text[i + 1] == QLatin1Char('\n');
            lineBreak = pair ? ScriptLineBreak::CrLf : ScriptLineBreak::Cr;
            length = pair ? 2 : 1;
        } else if (c == QChar::ParagraphSeparator) {
            lineBreak = ScriptLineBreak::ParagraphSeparator;
        } else {
            continue;
        }
        // The first break alone decides the style for added lines; CrLf further down does not
        // change it.
        if (result.breaks.empty() && lineBreak == ScriptLineBreak::CrLf) {
            result.newLine = ScriptLineBreak::CrLf;
        }
        result.lines.push_back(text.mid(start, i - start));
        result.breaks.push_back(lineBreak);
        // Steps over the second character of a pair; the loop's own increment covers the first.
        i += length - 1;
        start = i + 1;
    }
    result.lines.push_back(text.mid(start));
    result.breaks.push_back(ScriptLineBreak::None);
    return result;
}

// Matches from the surest evidence to the weakest: equal lines at both ends, then lines unique on
// both sides, then plain order in the gaps between those.
ScriptLines keepLineBreaks(const ScriptLines& saved, QStringList lines)
{
    const QStringList& old = saved.lines;
    const qsizetype newCount = lines.size();
    const qsizetype oldCount = old.size();
    std::vector<qsizetype> kept(static_cast<std::size_t>(newCount), -1);
    qsizetype prefix = 0;
    while (prefix < newCount && prefix < oldCount && lines[prefix] == old[prefix]) {
        kept[static_cast<std::size_t>(prefix)] = prefix;
        ++prefix;
    }
    qsizetype suffix = 0;
    // The limits leave out the prefix, so no line is paired twice: with saved A, A and new A the
    // prefix takes the only new line and the suffix stays 0.
    while (suffix < newCount - prefix && suffix < oldCount - prefix &&
           lines[newCount - 1 - suffix] == old[oldCount - 1 - suffix]) {
        kept[static_cast<std::size_t>(newCount - 1 - suffix)] = oldCount - 1 - suffix;
        ++suffix;
    }
    qsizetype oldAt = prefix;
    qsizetype newAt = prefix;
    // The anchors rise in both indexes, so the gaps between them follow one another and can be
    // paired separately.
    for (const auto& [newIndex, oldIndex] :
         uniqueAnchors(old, lines, prefix, oldCount - suffix, prefix, newCount - suffix)) {
        pairInOrder(old, lines, oldAt, oldIndex, newAt, newIndex, kept);
        kept[static_cast<std::size_t>(newIndex)] = oldIndex;
        oldAt = oldIndex + 1;
        newAt = newIndex + 1;
    }
    // Covers the gap after the last anchor, or the whole middle when there is none.
    pairInOrder(old, lines, oldAt, oldCount - suffix, newAt, newCount - suffix, kept);

    ScriptLines result;
    result.newLine = saved.newLine;
    result.breaks.resize(static_cast<std::size_t>(newCount), ScriptLineBreak::None);
    for (qsizetype i = 0; i + 1 < newCount; ++i) {
        const qsizetype from = kept[static_cast<std::size_t>(i)];
        const ScriptLineBreak lineBreak =
            from >= 0 ? saved.breaks[static_cast<std::size_t>(from)] : ScriptLineBreak::None;
        // The saved last line has no break. With "a\r\nb" and a line added below, b is no longer
        // last and takes the file's CrLf.
        result.breaks[static_cast<std::size_t>(i)] = lineBreak != ScriptLineBreak::None ? lineBreak : saved.newLine;
    }
    result.lines = std::move(lines);
    return result;
}

QByteArray scriptFileBytes(const ScriptLines& lines)
{
    QString text;
    for (qsizetype i = 0; i < lines.lines.size(); ++i) {
        text += lines.lines[i];
        // Needs a break entry for every line; the None of the last one adds nothing, so no line
        // end is appended to a file that had none.
        appendBreak(text, lines.breaks[static_cast<std::size_t>(i)]);
    }
    return text.toUtf8();
}

} // namespace orvane::editor
