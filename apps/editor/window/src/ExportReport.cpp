/*
 * Builds the closing text of an export from platform ids, which are matched by their start and by
 * case: "linux-x64" reads as Linux, while "Windows-x64" is returned as it is.
 */
#include "ExportReport.h"

#include <QCoreApplication>

namespace orvane::editor {

QString exportPlatformLabel(const QString& platform)
{
    if (platform.startsWith(QLatin1String("windows"))) {
        return QStringLiteral("Windows");
    }
    if (platform.startsWith(QLatin1String("linux"))) {
        return QStringLiteral("Linux");
    }
    return platform;
}

QString exportReport(const QString& host, const QString& target, const QString& startScript, const QStringList& notes)
{
    QString report = QCoreApplication::translate("EditorWindow", "Exported for %1. Start the game with %2.")
                         .arg(exportPlatformLabel(target), startScript);
    // Only this pairing needs the hint: a Linux game exported on Linux gets none.
    if (target.startsWith(QLatin1String("linux")) && host.startsWith(QLatin1String("windows"))) {
        report += QCoreApplication::translate(
            "EditorWindow",
            "\n\nOn Linux, start it with \"sh run.sh\" the first time (Windows drops the executable flag).");
    }
    // An empty list adds nothing, and each note starts after a blank line.
    for (const QString& note : notes) {
        report += QStringLiteral("\n\n") + note;
    }
    return report;
}

} // namespace orvane::editor
