/*
 * Decides by text alone whether a path may be used for an asset transfer.
 */
#include "assets/AssetPath.h"

#include <QList>
#include <QStringView>

namespace orvane::collab {

bool isSafeAssetPath(const QString& path)
{
    if (path.isEmpty() || path.size() > kLongestAssetPath) {
        return false;
    }
    if (!path.startsWith(QLatin1String("Content/"), Qt::CaseSensitive)) {
        return false;
    }
    if (path.contains(u'\\') || path.contains(u':') || path.contains(QChar(u'\0'))) {
        return false;
    }
    // Empty parts are kept so that they can be refused: "Content//a" and "Content/" both fail
    // here, as does "Content/../a".
    for (const QStringView part : QStringView(path).split(u'/', Qt::KeepEmptyParts)) {
        if (part.isEmpty() || part == u"." || part == u".." ||
            part.endsWith(QLatin1String(".part"), Qt::CaseSensitive) ||
            part.startsWith(QLatin1String(kDownloadPrefix), Qt::CaseSensitive)) {
            return false;
        }
    }
    return true;
}

} // namespace orvane::collab
