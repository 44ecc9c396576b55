// Local builds: editors the user built and registered by their executable, kept in
// the "hub/localEditors" setting as "<version>|<absolute path>" texts.

#include <orvane/launcher/EditorRegistry.h>

#include <QFileInfo>
#include <QProcess>
#include <QSettings>

#include <orvane/launcher/EditorExecutable.h>
#include <orvane/launcher/Version.h>

#include "InstalledEditorOrder.h"

namespace orvane::launcher {
namespace {

const QString kLocalEditorsKey = QStringLiteral("hub/localEditors");
constexpr int kVersionAnswerMs = 15000;

struct LocalEntry {
    QString version;
    QString path; // everything after the first "|", further ones included
};

LocalEntry splitEntry(const QString& entry)
{
    const qsizetype bar = entry.indexOf(u'|');
    if (bar < 0) {
        return {entry, {}};
    }
    return {entry.first(bar), entry.sliced(bar + 1)};
}

QStringList storedEntries()
{
    return QSettings().value(kLocalEditorsKey).toStringList();
}

void storeEntries(const QStringList& entries)
{
    QSettings().setValue(kLocalEditorsKey, entries);
}

InstalledEditor localEditor(const QString& version, const QString& executable)
{
    InstalledEditor editor;
    editor.version = version;
    editor.folder = QFileInfo(executable).absolutePath();
    editor.executable = executable;
    editor.source = QStringLiteral("local");
    return editor;
}

// What the program prints to its standard output when asked for its version;
// nothing when it cannot be started or has not finished within the limit.
std::optional<QByteArray> versionAnswer(const QString& program)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice()); // a program that reads input gets none
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, {QStringLiteral("--version")}); // no shell between us and the program
    if (!process.waitForFinished(kVersionAnswerMs)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

} // namespace

std::vector<InstalledEditor> EditorRegistry::localBuilds() const
{
    std::vector<InstalledEditor> builds;
    for (const QString& entry : storedEntries()) {
        const LocalEntry local = splitEntry(entry);
        if (isValidVersion(local.version) && QFileInfo(local.path).isFile()) {
            builds.push_back(localEditor(local.version, local.path));
        }
    }
    sortNewestFirst(builds);
    return builds;
}

Result<InstalledEditor> EditorRegistry::addLocalBuild(const QString& path)
{
    const QFileInfo file(path);
    if (!file.isFile() || !file.isExecutable()) {
        return makeError("{} is not an executable", path.toStdString());
    }
    const QString absolute = file.absoluteFilePath();
    const auto answer = versionAnswer(absolute);
    if (!answer) {
        return makeError("{} did not answer --version", path.toStdString());
    }
    const auto version = versionFromBanner(QString::fromUtf8(*answer));
    if (!version) {
        return makeError("{} is not a Orvane editor", path.toStdString());
    }

    QStringList entries = storedEntries();
    entries.removeIf([&](const QString& entry) { return splitEntry(entry).path == absolute; });
    entries.append(*version + u'|' + absolute);
    storeEntries(entries);
    return localEditor(*version, absolute);
}

void EditorRegistry::removeLocalBuild(const QString& path)
{
    QStringList entries = storedEntries();
    entries.removeIf([&](const QString& entry) { return splitEntry(entry).path == path; });
    storeEntries(entries);
}

} // namespace orvane::launcher
