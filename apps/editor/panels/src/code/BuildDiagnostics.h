#pragma once

// Reads compiler errors and warnings out of a script build's output, one line at a
// time: first the GCC/Clang form "file:line[:column]: kind: message", then the MSVC
// form "file(line[,column]) : kind code: message". Lines of neither form are skipped,
// and so are GCC's source excerpts (a line number or nothing, then " | "), which
// quote code that may look like a diagnostic.

#include <vector>

#include <QString>

#include <orvane/panels/Export.h>

namespace orvane::editor {

struct BuildDiagnostic {
    QString file;    // as the compiler printed it
    int line = 0;    // 0 when it cannot be read
    int column = 0;  // 0 when the compiler gave none
    bool error = false; // "error" or "fatal error"; else a warning
    QString message;
};

ORVANE_PANELS_API std::vector<BuildDiagnostic> parseDiagnostics(const QString& log);

} // namespace orvane::editor
