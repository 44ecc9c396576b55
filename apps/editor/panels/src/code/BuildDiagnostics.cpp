/*
 * Splits a build log at its line feeds and tries one anchored pattern, then the other, on each
 * trimmed line that is neither empty nor a source excerpt. Both patterns number their groups
 * alike, so one block of code fills the result from whichever matched.
 */
#include "BuildDiagnostics.h"

#include <QRegularExpression>
#include <QStringView>

namespace orvane::editor {

std::vector<BuildDiagnostic> parseDiagnostics(const QString& log)
{
    // The path group is lazy but must be followed by a colon and digits, so a drive letter stays
    // in it: "C:/a.cpp:12: error: x" gives "C:/a.cpp" and 12.
    static const QRegularExpression gccForm(
        QStringLiteral(R"(^(.+?):(\d+):(?:(\d+):)?\s*(fatal error|error|warning):\s*(.*)$)"));
    static const QRegularExpression msvcForm(
        QStringLiteral(R"(^(.+?)\((\d+)(?:,(\d+))?\)\s*:\s*(fatal error|error|warning)\s*\w*:\s*(.*)$)"));
    // GCC quotes the offending source under a diagnostic as "  12 | code" and marks it
    // with "     |   ^~~"; quoted code is never a diagnostic of its own.
    static const QRegularExpression excerpt(QStringLiteral(R"(^\d*\s*\|(\s|$))"));

    std::vector<BuildDiagnostic> diagnostics;
    for (const QStringView rawLine : QStringView(log).split(QLatin1Char('\n'))) {
        // Trimming also drops the carriage return of a CRLF log.
        const QString line = rawLine.trimmed().toString();
        if (line.isEmpty() || excerpt.match(line).hasMatch()) {
            continue;
        }
        QRegularExpressionMatch match = gccForm.match(line);
        if (!match.hasMatch()) {
            match = msvcForm.match(line);
            if (!match.hasMatch()) {
                continue;
            }
        }
        BuildDiagnostic diagnostic;
        diagnostic.file = match.captured(1);
        diagnostic.line = match.captured(2).toInt(); // 0 on overflow
        diagnostic.column = match.captured(3).toInt();
        diagnostic.error = match.captured(4).contains(QStringLiteral("error"));
        diagnostic.message = match.captured(5);
        diagnostics.push_back(std::move(diagnostic));
    }
    return diagnostics;
}

} // namespace orvane::editor
