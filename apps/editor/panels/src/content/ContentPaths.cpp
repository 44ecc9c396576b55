/*
 * Turns paths into forms that can be compared as text, and opens project folders for file
 * operations. isInside compares strings only, so callers normalise both paths first.
 */
#include "ContentPaths.h"

#include <QDir>
#include <QFileInfo>

#include <orvane/appcommon/PathText.h>

namespace orvane::editor::content {

QString normalisedPath(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

QString locatedPath(const QString& path)
{
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    return QDir(normalisedPath(info.path())).filePath(info.fileName());
}

bool isInside(const QString& path, const QString& folder)
{
    // The added slash keeps a sibling out: "/p/Art2" starts with "/p/Art" but not with "/p/Art/".
    return path == folder || path.startsWith(folder + u'/');
}

Result<fs::ConfinedFolder> openProjectFolder(const QString& project, const QString& folder, bool create)
{
    // ConfinedFolder takes the folder relative to the project.
    return fs::ConfinedFolder::open(app::toPath(project), app::toPath(QDir(project).relativeFilePath(folder)), create);
}

bool isLaunchable(const QFileInfo& file)
{
    return file.isExecutable() || file.suffix().compare(u"desktop", Qt::CaseInsensitive) == 0;
}

} // namespace orvane::editor::content
