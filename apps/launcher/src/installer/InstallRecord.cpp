#include "installer/InstallRecord.h"

#include <string_view>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <orvane/core/JsonText.h>
#include <orvane/launcher/Version.h>

#include "InstalledEditorOrder.h"
#include "JsonMembers.h"
#include "zip/InsideRoot.h"

namespace orvane::launcher {
namespace {

constexpr qint64 kMaxRecordBytes = 65536;

std::optional<QByteArray> readSmallFile(const QString& path)
{
    // A regular file only: a pipe or device in its place would block or never end.
    if (!QFileInfo(path).isFile()) {
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxRecordBytes) {
        return std::nullopt;
    }
    QByteArray bytes = file.read(kMaxRecordBytes + 1);
    if (bytes.size() > kMaxRecordBytes || file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return bytes;
}

// The executable the record names, when it is a relative path to an existing file
// whose real location (links followed) lies inside the folder. An edited record
// must not make the hub start a program from elsewhere.
std::optional<QString> executableInside(const QString& folder, const QString& relative)
{
    if (relative.isEmpty() || relative.contains(u"..") || !QDir::isRelativePath(relative)) {
        return std::nullopt;
    }
    const QString path = QDir::cleanPath(folder + u'/' + relative);
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    if (!QFileInfo(path).isFile() || realFolder.isEmpty() || !isInsideRoot(realFolder, path)) {
        return std::nullopt;
    }
    return path;
}

} // namespace

std::optional<InstalledEditor> readInstallRecord(const QString& folder)
{
    const auto bytes = readSmallFile(folder + QStringLiteral("/orvane-install.json"));
    if (!bytes) {
        return std::nullopt;
    }
    const auto document = parseJson(std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())));
    if (!document || !document->is_object()) {
        return std::nullopt;
    }
    const auto version = textMember(*document, "version");
    const auto executable = textMember(*document, "executable");
    const auto source = textMember(*document, "source");
    const auto installedAt = textMember(*document, "installedAt");
    if (!version || !executable || !source || !installedAt || !isValidVersion(*version)) {
        return std::nullopt;
    }
    InstalledEditor editor;
    editor.folder = QFileInfo(folder).absoluteFilePath();
    const auto path = executableInside(editor.folder, *executable);
    if (!path) {
        return std::nullopt;
    }
    editor.version = *version;
    editor.executable = *path;
    editor.source = *source;
    editor.installedAt = QDateTime::fromString(*installedAt, Qt::ISODate);
    return editor;
}

std::vector<InstalledEditor> installedEditors(const QString& root)
{
    std::vector<InstalledEditor> editors;
    const QDir dir(root);
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (name.startsWith(u'.')) {
            continue; // .downloads and the staging folders
        }
        auto editor = readInstallRecord(dir.filePath(name));
        if (editor && editor->version == name) {
            editors.push_back(std::move(*editor));
        }
    }
    sortNewestFirst(editors);
    return editors;
}

std::optional<InstalledEditor> findInstalledEditor(const QString& root, const QString& version)
{
    if (!isValidVersion(version)) {
        return std::nullopt;
    }
    auto editor = readInstallRecord(QDir(root).filePath(version));
    if (!editor || editor->version != version) {
        return std::nullopt;
    }
    return editor;
}

} // namespace orvane::launcher
