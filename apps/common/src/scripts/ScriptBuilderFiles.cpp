// The script builder's files: the generated project, new behaviours and where the
// SDK headers are.

#include <orvane/appcommon/ScriptBuilder.h>

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <orvane/appcommon/PathText.h>
#include <orvane/core/ConfinedFolder.h>

#include "scripts/BuildFolder.h"
#include "scripts/GeneratedProject.h"

namespace orvane::app {

QString ScriptBuilder::sdkIncludeDir()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QStringList candidates = {
        QDir(programFolder).filePath(QStringLiteral("../include")),
        QDir(programFolder).filePath(QStringLiteral("include")),
        QStringLiteral(ORVANE_SDK_SOURCE_INCLUDE_DIR),
    };
    for (const QString& candidate : candidates) {
        if (QFileInfo(QDir(candidate).filePath(QStringLiteral("orvane/Script.hpp"))).isFile()) {
            return QDir(candidate).absolutePath();
        }
    }
    return {};
}

bool ScriptBuilder::prepareSources(QString* error)
{
    if (sdkIncludeDir().isEmpty()) {
        if (error != nullptr) {
            *error = tr("The Orvane SDK headers (include/orvane/Script.hpp) are missing next to the editor.");
        }
        return false;
    }
    return scripts::writeGeneratedProject(projectRoot_, error);
}

bool ScriptBuilder::createBehaviour(const QString& className, QString* error)
{
    if (!scripts::isValidClassName(className)) {
        if (error != nullptr) {
            *error = tr("'%1' is not a valid C++ class name.").arg(className);
        }
        return false;
    }
    const QString target = QDir(scriptsDir()).filePath(className + QStringLiteral(".cpp"));
    // A behaviour belongs to the project: the folder is opened from the project root
    // without following links, and the file is made new there, so a link at its name
    // (even one whose target does not exist yet) is never written through and a file
    // made meanwhile is never replaced.
    const auto folder = orvane::fs::ConfinedFolder::open(toPath(projectRoot_), "Scripts", /*create=*/true);
    if (!folder) {
        if (error != nullptr) {
            *error = tr("cannot create %1: %2").arg(target, QString::fromStdString(folder.error().message));
        }
        return false;
    }
    std::error_code ignored;
    if (std::filesystem::symlink_status(toPath(target), ignored).type() != std::filesystem::file_type::not_found) {
        if (error != nullptr) {
            *error = tr("%1 already exists.").arg(target);
        }
        return false;
    }
    const QByteArray text = scripts::behaviourText(className);
    const std::string name = (className + QStringLiteral(".cpp")).toStdString();
    if (const Result<void> written =
            folder->createFile(name, std::as_bytes(std::span(text.constData(), static_cast<std::size_t>(text.size()))));
        !written) {
        if (error != nullptr) {
            *error = tr("cannot write %1: %2").arg(target, QString::fromStdString(written.error().message));
        }
        return false;
    }
    return true;
}

} // namespace orvane::app
