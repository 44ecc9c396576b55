#pragma once

// A script file's text as the code editor reads and writes it, byte for byte. The
// text widget starts a new line at LF, CRLF, a lone CR and U+2029, so the file is cut
// into lines at exactly those breaks and each line remembers the break that ended
// it; the widget gets the lines joined by LF. Writing puts every line the user did
// not change back with its own break, so a lone CR inside a Lua string or a file with
// mixed line ends keeps its bytes; a line the user added gets the file's usual break
// (CRLF when its first break is CRLF, else LF). U+2028, a byte order mark and every
// other character stay inside their line as they are.
//
// Only text the editor can lay out promptly opens: a file holding a zero byte or
// bytes that are not UTF-8 is refused as binary, one above kScriptFileMaxBytes as too
// large (before anything is read), one with a line longer than kScriptLineMaxChars as
// such, and anything that is not a regular file of the
// project (a FIFO, a device, a link leading out of the project) as unreadable, all
// without blocking. A missing file reads as empty (saving creates it).
// Plain functions; any thread.

#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <orvane/core/FileStamp.h>
#include <orvane/panels/Export.h>

namespace orvane::editor {

// A few megabytes of code lay out in well under a second; beyond that the window
// would stop answering while the text widget lays the file out. One line costs far
// more than many short ones (a 1 MB line takes seconds), so lines are bounded too.
inline constexpr std::uint64_t kScriptFileMaxBytes = std::uint64_t{4} << 20;
inline constexpr qsizetype kScriptLineMaxChars = qsizetype{256} << 10;

enum class ScriptLineBreak : std::uint8_t { None, Lf, CrLf, Cr, ParagraphSeparator };

// Lines and the break after each: as many breaks as lines, None after the last line
// only.
struct ScriptLines {
    QStringList lines{QString()};
    std::vector<ScriptLineBreak> breaks{ScriptLineBreak::None};
    ScriptLineBreak newLine = ScriptLineBreak::Lf; // for lines the user adds
};

struct ScriptFileText {
    enum class Refusal : std::uint8_t { None, Unreadable, TooLarge, LineTooLong, Binary };

    ScriptLines lines;
    Refusal refusal = Refusal::None;
    QString error;       // the reader's reason when unreadable
    orvane::fs::FileStamp stamp; // the file as it was just before the read
};

// Reads `path`, which must lead to a regular file inside `projectRoot`.
ORVANE_PANELS_API ScriptFileText readScriptFile(const QString& projectRoot, const QString& path);

// The text cut at the widget's line breaks.
ORVANE_PANELS_API ScriptLines splitScriptText(const QString& text);

// `lines` (the editor's lines now) with the breaks they had in `saved`: lines the
// user left alone keep theirs, found around the edited ones by matching unchanged
// lines; an edited line keeps the break of the line it replaced; a line added beyond
// those gets saved.newLine. Linear in the number of lines, up to sorting.
ORVANE_PANELS_API ScriptLines keepLineBreaks(const ScriptLines& saved, QStringList lines);

// The file's bytes: UTF-8, each line followed by its break.
ORVANE_PANELS_API QByteArray scriptFileBytes(const ScriptLines& lines);

} // namespace orvane::editor
