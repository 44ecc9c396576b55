/*
 * Classifies a file by its name's suffix alone, without reading its contents. The predicates
 * either compare the suffix exactly or hand a list of suffixes to suffixIn. isImportable and
 * kindIconName are built from the smaller predicates, so a suffix added to isModel, for example,
 * changes both what can be dropped and which icon is shown. The groups overlap: an "oprefab" file
 * is a prefab, text and importable at once.
 */
#include "ContentKinds.h"

#include <initializer_list>

#include <QFileInfo>

namespace orvane::editor::content {
namespace {

// Candidates are written without their dot, since QFileInfo::suffix leaves it out: "Rock.GLB"
// gives "GLB", which matches "glb".
bool suffixIn(const QFileInfo& file, std::initializer_list<const char*> suffixes)
{
    const QString suffix = file.suffix();
    for (const char* candidate : suffixes) {
        if (suffix.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

bool isScene(const QFileInfo& file)
{
    return file.suffix() == u"oscene";
}
bool isModel(const QFileInfo& file)
{
    return suffixIn(file, {"glb", "gltf"});
}
bool isPrefab(const QFileInfo& file)
{
    return suffixIn(file, {"oprefab"});
}
bool isHdrImage(const QFileInfo& file)
{
    return suffixIn(file, {"hdr"});
}
bool isMaterial(const QFileInfo& file)
{
    return suffixIn(file, {"omat"});
}
bool isTimeline(const QFileInfo& file)
{
    return file.suffix() == u"otimeline";
}
bool isGraph(const QFileInfo& file)
{
    return file.suffix() == u"ograph";
}

bool isText(const QFileInfo& file)
{
    return suffixIn(file, {"cpp", "hpp", "h", "cc", "cxx", "inl", "txt", "md", "json", "orvane", "oscene", "oprefab",
                           "lua", "oanim"});
}

bool isImportable(const QFileInfo& file)
{
    // Scenes and timelines match nothing here, and neither do plain text kinds such as "txt", "md"
    // and "json".
    return isModel(file) || isPrefab(file) || isHdrImage(file) || isMaterial(file) ||
           suffixIn(file, {"png", "jpg", "jpeg", "tga", "bmp", "wav", "flac", "mp3", "cpp", "hpp", "h", "lua", "ograph",
                           "oanim"});
}

QString kindIconName(const QFileInfo& file)
{
    // Tested before the suffixes, so a folder named "props.glb" gets "folder" and not "cube".
    if (file.isDir()) {
        return QStringLiteral("folder");
    }
    if (isScene(file)) {
        return QStringLiteral("scene");
    }
    if (isModel(file)) {
        return QStringLiteral("cube");
    }
    if (isPrefab(file)) {
        return QStringLiteral("entity");
    }
    if (isHdrImage(file)) {
        return QStringLiteral("sun");
    }
    if (isMaterial(file)) {
        return QStringLiteral("sphere");
    }
    if (suffixIn(file, {"cpp", "hpp", "h"})) {
        return QStringLiteral("console");
    }
    if (suffixIn(file, {"lua"})) {
        return QStringLiteral("code");
    }
    if (suffixIn(file, {"ograph"})) {
        return QStringLiteral("hierarchy");
    }
    if (suffixIn(file, {"oanim"})) {
        return QStringLiteral("animation");
    }
    // Importable kinds without an icon name of their own, such as "png" and "wav", end here too.
    return QStringLiteral("file");
}

} // namespace orvane::editor::content
