#include <orvane/launcher/EditorExecutable.h>

#include <QRegularExpression>

#include <orvane/launcher/Platforms.h>
#include <orvane/launcher/Version.h>

namespace orvane::launcher {

QString editorExecutable(const QString& platform)
{
    return platform.startsWith(u"windows") ? QStringLiteral("bin/orvane-editor.exe")
                                           : QStringLiteral("bin/orvane-editor");
}

QString editorExecutable()
{
    return editorExecutable(currentPlatform());
}

std::optional<QString> versionFromBanner(const QString& text)
{
    // Without Unicode properties \d and \s are ASCII only, as versions are.
    static const QRegularExpression banner(QStringLiteral(R"(Orvane(?:\s+Engine)?\s+(\d+\.\d+\.\d+\S*))"));
    const QRegularExpressionMatch match = banner.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    QString version = match.captured(1);
    if (!isValidVersion(version)) {
        return std::nullopt;
    }
    return version;
}

} // namespace orvane::launcher
