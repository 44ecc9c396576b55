// The script builder's files: the generated project, new behaviours and where the
// SDK headers are.

#include <orvane/appcommon/ScriptBuilder.h>

#include <string_view>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <orvane/appcommon/PathText.h>
#include <orvane/core/FileSystem.h>
#include <orvane/core/ProjectPath.h>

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
    // A behaviour belongs to the project: never written through a linked folder.
    if (!staysInside(toPath(scriptsDir()), toPath(projectRoot_))) {
        if (error != nullptr) {
            *error = tr("%1 leads outside the project.").arg(scriptsDir());
        }
        return false;
    }
    if (!QDir().mkpath(scriptsDir())) {
        if (error != nullptr) {
            *error = tr("cannot create %1").arg(scriptsDir());
        }
        return false;
    }
    const QString target = QDir(scriptsDir()).filePath(className + QStringLiteral(".cpp"));
    // A dangling link counts as taken too: writing through it would create its target.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        if (error != nullptr) {
            *error = tr("%1 already exists.").arg(target);
        }
        return false;
    }
    const QByteArray text = scripts::behaviourText(className);
    if (const Result<void> written =
            orvane::fs::writeTextFileAtomic(toPath(target), std::string_view(text.constData(), text.size()));
        !written) {
        if (error != nullptr) {
            *error = tr("cannot write %1: %2").arg(target, QString::fromStdString(written.error().message));
        }
        return false;
    }
    return true;
}

} // namespace orvane::app
