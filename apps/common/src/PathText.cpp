/*
 * Converts between QString and filesystem paths through the file name encoding that QFile uses,
 * and checks whether a name can stand as one path component.
 */
#include <orvane/appcommon/PathText.h>

#include <string>

#include <QByteArray>
#include <QFile>

namespace orvane::app {

std::filesystem::path toPath(const QString& text)
{
    const QByteArray bytes = QFile::encodeName(text);
    return std::filesystem::path(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QString toQString(const std::filesystem::path& path)
{
    const std::string& bytes = path.native();
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

bool isPlainFileName(const QString& name, const QString& extension)
{
    const auto dots = [](const QString& text) { return text == u"." || text == u".."; };
    // The part before the extension is tested too: with ".oscene", the name "...oscene" leaves
    // ".." and is refused.
    const QString stem = !extension.isEmpty() && name.endsWith(extension) ? name.chopped(extension.size()) : name;
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(QChar(u'\0')) && !dots(name) && !dots(stem);
}

} // namespace orvane::app
