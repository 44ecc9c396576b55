/*
 * Reads, encodes and writes pictures with Qt's image classes, leaving the file access to
 * orvane::fs. A read loads the file under a byte limit and decodes it from memory. Both ways of
 * writing encode the picture in memory first, so one that cannot be encoded never touches the
 * file.
 */
#include <orvane/appcommon/PictureFiles.h>

#include <span>
#include <string>
#include <string_view>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <orvane/core/FileSystem.h>

namespace orvane::app {

Result<QImage> readProjectPicture(const std::filesystem::path& projectRoot, const std::filesystem::path& file,
                                  std::uint64_t maxBytes, QSize box, Qt::AspectRatioMode mode)
{
    Result<std::string> bytes = orvane::fs::readProjectFile(projectRoot, file, maxBytes);
    if (!bytes) {
        return std::unexpected(bytes.error());
    }
    // Decoded in place: the bytes stay alive for the whole read.
    QByteArray data = QByteArray::fromRawData(bytes->data(), static_cast<qsizetype>(bytes->size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (box.isValid()) {
        // Asked before the pixels are decoded. A format that cannot tell gives an invalid size,
        // and the picture is then read at full size.
        const QSize size = reader.size();
        if (size.isValid()) {
            // Must be set before read(). A 4000x2000 picture in a 200x200 box becomes 200x100 with
            // KeepAspectRatio and 400x200 with KeepAspectRatioByExpanding; a small one is
            // enlarged.
            reader.setScaledSize(size.scaled(box, mode));
        }
    }
    QImage picture = reader.read();
    if (picture.isNull()) {
        return makeError("'{}' is not a picture that can be read", file.string());
    }
    return picture;
}

// An empty result is the only sign of failure, for a null picture as for a writer that gave up.
QByteArray encodePicture(const QImage& picture, const char* format, int quality)
{
    QByteArray bytes;
    if (picture.isNull()) {
        return bytes;
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(picture)) {
        // The writer may have put out part of the picture before it failed.
        bytes.clear();
    }
    return bytes;
}

Result<void> writePicture(const std::filesystem::path& file, const QImage& picture, const char* format)
{
    const QByteArray bytes = encodePicture(picture, format);
    if (bytes.isEmpty()) {
        return makeError("cannot encode '{}' as {}", file.string(), format);
    }
    return orvane::fs::writeFileAtomic(file, std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                       static_cast<std::size_t>(bytes.size())));
}

Result<void> writeProjectPicture(const std::filesystem::path& projectRoot, const std::filesystem::path& file,
                                 const QImage& picture, const char* format)
{
    const QByteArray bytes = encodePicture(picture, format);
    if (bytes.isEmpty()) {
        return makeError("cannot encode '{}' as {}", file.string(), format);
    }
    return orvane::fs::writeProjectFile(projectRoot, file,
                                        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                        orvane::fs::LinkAtFile::Replace);
}

} // namespace orvane::app
