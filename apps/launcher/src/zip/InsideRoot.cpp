#include "InsideRoot.h"

#include <QFileInfo>

namespace orvane::launcher {

bool isInsideRoot(const QString& root, const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty()) {
        return false;
    }
    if (canonical == root) {
        return true;
    }
    const qsizetype prefix = root.endsWith(u'/') ? root.size() - 1 : root.size(); // the root may be "/"
    return canonical.size() > prefix && canonical.startsWith(QStringView(root).left(prefix)) &&
           canonical.at(prefix) == u'/';
}

} // namespace orvane::launcher
