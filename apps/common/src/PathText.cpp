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

} // namespace orvane::app
