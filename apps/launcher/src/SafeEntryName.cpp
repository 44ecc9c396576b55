/*
 * Judges a package path by its text alone, without looking at the disk.
 */
#include <orvane/launcher/SafeEntryName.h>

#include <QStringView>

namespace orvane::launcher {

bool isSafeEntryName(const QString& name)
{
    if (name.isEmpty() || name.size() > kMaxEntryNameLength || name.startsWith(u'/')) {
        return false;
    }
    for (const QChar c : name) {
        // On Windows a backslash separates folders and a colon marks a drive; a NUL would cut the
        // path short in C calls.
        if (c == u'\\' || c == u':' || c == u'\0') {
            return false;
        }
    }
    QStringView rest(name);
    // One closing slash is allowed, as folder entries have it: "a/" passes, but "a//" still leaves
    // an empty part and fails.
    if (rest.endsWith(u'/')) {
        rest.chop(1);
    }
    for (const QStringView part : rest.tokenize(u'/')) {
        if (part.isEmpty() || part == u"." || part == u"..") {
            return false;
        }
    }
    return true;
}

} // namespace orvane::launcher
