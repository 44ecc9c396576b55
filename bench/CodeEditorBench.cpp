// Measures the code editor on the engine's own sources, concatenated to a number of
// lines, offscreen:
//   - highlighting the whole file with the editor's highlighter against a textbook
//     QSyntaxHighlighter with the same rules and the classic comment loop (regular
//     expressions for the comment's ends), over the same plain-text document;
//   - one completion request at the end of the file ("fin" typed on a new last line:
//     context, candidates with the document's words, the popup's model) against a bare
//     globalMatch of the word pattern over the same text.
//   - opening files of 1, 2 and 4 MB of those sources (the last just under the largest
//     file the editor opens): the time until the text shows, and the longest turn of
//     the event loop while the highlighter colours the file in slices.
// Goals: highlighting at most 1.2 times its peer; a completion request well inside a
// frame (16 ms) at 10,000 lines; a file under the limit shows within a second, with no
// turn of the event loop above 100 ms after that.
//
// Usage: bench_code_editor [runs per comparison, default 5]

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QPlainTextDocumentLayout>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextDocument>

#include "RatioSummary.h"
#include "code/CodeEdit.h"
#include "code/CppHighlighter.h"
#include "code/ScriptFileText.h"
#include "WidgetBench.h"

namespace orvane::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLineCounts[] = {1'000, 10'000, 30'000};

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The engine's C++ sources in path order, cut at `lines` lines (repeated if short).
QString engineSources(int lines)
{
    std::vector<std::filesystem::path> files;
    for (const char* area : {"engine", "apps"}) {
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(std::filesystem::path(ORVANE_BENCH_SOURCE_DIR) / area)) {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h")) {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    std::string text;
    int count = 0;
    while (count < lines && !files.empty()) {
        for (const auto& file : files) {
            std::ifstream in(file);
            std::string line;
            while (count < lines && std::getline(in, line)) {
                text += line;
                text += '\n';
                ++count;
            }
            if (count >= lines) {
                break;
            }
        }
    }
    return QString::fromStdString(text);
}

// The highlighter as the framework's example writes it, given the same rules.
class TextbookHighlighter : public QSyntaxHighlighter {
public:
    TextbookHighlighter(QTextDocument* document, editor::CppHighlighter::Language language)
        : QSyntaxHighlighter(document),
          language_(std::move(language)),
          commentStartExpression_(QRegularExpression::escape(language_.commentStart)),
          commentEndExpression_(QRegularExpression::escape(language_.commentEnd))
    {
    }

protected:
    void highlightBlock(const QString& text) override
    {
        for (const auto& rule : language_.rules) {
            QRegularExpressionMatchIterator matches = rule.pattern.globalMatch(text);
            while (matches.hasNext()) {
                const QRegularExpressionMatch match = matches.next();
                setFormat(static_cast<int>(match.capturedStart()), static_cast<int>(match.capturedLength()),
                          rule.format);
            }
        }
        setCurrentBlockState(0);
        qsizetype startIndex = 0;
        if (previousBlockState() != 1) {
            startIndex = text.indexOf(commentStartExpression_);
        }
        while (startIndex >= 0) {
            const QRegularExpressionMatch match = commentEndExpression_.match(text, startIndex);
            const qsizetype endIndex = match.capturedStart();
            qsizetype commentLength = 0;
            if (endIndex == -1) {
                setCurrentBlockState(1);
                commentLength = text.length() - startIndex;
            } else {
                commentLength = endIndex - startIndex + match.capturedLength();
            }
            setFormat(static_cast<int>(startIndex), static_cast<int>(commentLength), language_.commentFormat);
            startIndex = text.indexOf(commentStartExpression_, startIndex + commentLength);
        }
    }

private:
    editor::CppHighlighter::Language language_;
    QRegularExpression commentStartExpression_;
    QRegularExpression commentEndExpression_;
};

// One whole-document pass of a freshly attached highlighter.
template <class Highlighter, class... Arguments>
double highlightOnce(QTextDocument& document, Arguments&&... arguments)
{
    Highlighter highlighter(&document, std::forward<Arguments>(arguments)...);
    const Clock::time_point start = Clock::now();
    highlighter.rehighlight();
    const double elapsed = millisecondsSince(start);
    highlighter.setDocument(nullptr);
    return elapsed;
}

} // namespace
} // namespace orvane::bench

int main(int argc, char** argv)
{
    using namespace orvane;
    using namespace orvane::bench;
    preferOffscreenPlatform();
    QApplication application(argc, argv);
    const int runs = runsArgument(argc, argv, 5);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("orvane-code-editor-bench-" + std::to_string(QCoreApplication::applicationPid()));
    std::filesystem::create_directories(folder);

    std::vector<RatioLine> lines;
    for (const int count : kLineCounts) {
        const QString text = engineSources(count);

        QTextDocument document;
        document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
        document.setPlainText(text);
        TurnTimes highlight = timeInTurns(
            std::to_string(count) + " lines: highlighter / textbook QSyntaxHighlighter", runs,
            [&] { return highlightOnce<editor::CppHighlighter>(document, false); },
            [&] { return highlightOnce<TextbookHighlighter>(document, editor::CppHighlighter::language(false)); });
        std::printf("%d lines: highlighting %.1f ms, textbook %.1f ms (medians)\n", count, medianOf(highlight.ours),
                    medianOf(highlight.peer));
        lines.push_back(std::move(highlight.line));

        const std::filesystem::path file = folder / ("Sources" + std::to_string(count) + ".cpp");
        std::ofstream(file) << text.toStdString() << "fin";
        editor::CodeEdit edit(QString::fromStdString(file.string()), QString::fromStdString(folder.string()));
        edit.resize(800, 600);
        edit.show();
        edit.moveCursor(QTextCursor::End);
        const QString shown = edit.toPlainText();
        static const QRegularExpression words(QStringLiteral(R"(\b[A-Za-z_]\w{2,}\b)"));
        TurnTimes completion = timeInTurns(
            std::to_string(count) + " lines: completion request / globalMatch of the word pattern", runs,
            [&] {
                const Clock::time_point start = Clock::now();
                edit.showCompletions(false);
                const double elapsed = millisecondsSince(start);
                edit.completer()->popup()->hide();
                return elapsed;
            },
            [&] {
                const Clock::time_point start = Clock::now();
                qsizetype found = 0;
                for (QRegularExpressionMatchIterator matches = words.globalMatch(shown); matches.hasNext();) {
                    found += matches.next().capturedLength();
                }
                const double elapsed = millisecondsSince(start);
                if (found == 0) {
                    std::printf("no words found\n");
                }
                return elapsed;
            });
        std::printf("%d lines: completion request %.2f ms, globalMatch %.2f ms (medians)\n", count,
                    medianOf(completion.ours), medianOf(completion.peer));
        lines.push_back(std::move(completion.line));
    }

    for (const std::uint64_t megabytes : {1, 2, 4}) {
        // About 40 bytes a line; cut just under the size so the largest still opens.
        const std::uint64_t bytes = std::min(megabytes << 20, editor::kScriptFileMaxBytes) - 1024;
        std::string text = engineSources(static_cast<int>(bytes / 30)).toStdString();
        text.resize(static_cast<std::size_t>(bytes));
        const std::filesystem::path file = folder / ("Open" + std::to_string(megabytes) + ".cpp");
        std::ofstream(file) << text;
        std::vector<double> shown;
        std::vector<double> longestTurns;
        for (int run = 0; run < runs; ++run) {
            const Clock::time_point start = Clock::now();
            editor::CodeEdit edit(QString::fromStdString(file.string()), QString::fromStdString(folder.string()));
            edit.resize(800, 600);
            edit.show();
            QApplication::processEvents();
            shown.push_back(millisecondsSince(start));
            auto* highlighter = edit.document()->findChild<editor::CppHighlighter*>();
            double longest = 0.0;
            while (highlighter != nullptr && highlighter->slicesPending()) {
                const Clock::time_point turn = Clock::now();
                QApplication::processEvents();
                longest = std::max(longest, millisecondsSince(turn));
            }
            longestTurns.push_back(longest);
        }
        std::printf("%llu MB file: shown after %.1f ms, longest turn while colouring %.1f ms (medians)\n",
                    static_cast<unsigned long long>(megabytes), medianOf(shown), medianOf(longestTurns));
    }
    std::filesystem::remove_all(folder);

    printRatioSummary(stdout, "code editor time / peer time per run (below 1: ours is faster):", lines);
    return 0;
}
