#include "ZipArchive.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <QFile>

namespace orvane::launcher {
namespace {

constexpr std::size_t kEntryReadChunk = 256 * 1024;
constexpr std::uint8_t kUnixHost = 3; // ZIP_OPSYS_UNIX, the high byte of "version made by"
constexpr std::uint32_t kDosFolderAttribute = 0x10;

struct ZipError {
    ZipError() { zip_error_init(&error); }
    ~ZipError() { zip_error_fini(&error); }
    ZipError(const ZipError&) = delete;
    ZipError& operator=(const ZipError&) = delete;

    std::string text() { return zip_error_strerror(&error); }

    zip_error_t error;
};

} // namespace

void ZipArchive::Closer::operator()(zip* archive) const
{
    zip_discard(archive); // read-only: nothing to write back
}

ZipArchive::ZipArchive(zip* archive) : archive_(archive), buffer_(kEntryReadChunk) {}

Result<ZipArchive> ZipArchive::open(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return makeError("cannot open {}: {}", path.toStdString(), std::generic_category().message(errno));
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        return makeError("cannot open {}: {}", path.toStdString(), std::generic_category().message(error));
    }
    ZipError error;
    zip_source_t* source = zip_source_filep_create(file, 0, -1, &error.error);
    if (source == nullptr) {
        std::fclose(file);
        return makeError("{} is not a valid ZIP archive ({})", path.toStdString(), error.text());
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error.error);
    if (archive == nullptr) {
        zip_source_free(source); // closes the file
        return makeError("{} is not a valid ZIP archive ({})", path.toStdString(), error.text());
    }
    return ZipArchive(archive);
}

std::uint64_t ZipArchive::entryCount() const
{
    const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
    return count < 0 ? 0 : static_cast<std::uint64_t>(count);
}

std::optional<ZipEntry> ZipArchive::entry(std::uint64_t index) const
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    // Raw names: libzip would otherwise take names without the UTF-8 flag for CP437.
    if (zip_stat_index(archive_.get(), index, ZIP_FL_ENC_RAW, &stat) != 0) {
        return std::nullopt;
    }
    constexpr zip_uint64_t kNeeded = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD;
    if ((stat.valid & kNeeded) != kNeeded) {
        return std::nullopt;
    }
    zip_uint8_t host = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive_.get(), index, 0, &host, &attributes) != 0) {
        return std::nullopt;
    }

    ZipEntry entry;
    entry.name = QString::fromUtf8(stat.name);
    entry.size = stat.size;
    const bool encrypted = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) == 0 || stat.encryption_method != ZIP_EM_NONE;
    entry.supported = !encrypted && (stat.comp_method == ZIP_CM_STORE || stat.comp_method == ZIP_CM_DEFLATE);
    entry.mode = host == kUnixHost ? attributes >> 16 : 0;
    entry.folder = entry.name.endsWith(u'/') || (entry.mode & kFileTypeMask) == kFolderType ||
                   (attributes & kDosFolderAttribute) != 0;
    return entry;
}

bool ZipArchive::read(std::uint64_t index, FunctionRef<bool(std::span<const char>)> sink)
{
    zip_file_t* file = zip_fopen_index(archive_.get(), index, 0);
    if (file == nullptr) {
        return false;
    }
    bool ok = true;
    for (;;) {
        const zip_int64_t count = zip_fread(file, buffer_.data(), buffer_.size());
        if (count < 0) {
            ok = false;
            break;
        }
        if (count == 0) {
            break;
        }
        if (!sink(std::span<const char>(buffer_.data(), static_cast<std::size_t>(count)))) {
            ok = false;
            break;
        }
    }
    // Closing reports a CRC mismatch found at the end of the data.
    return zip_fclose(file) == 0 && ok;
}

} // namespace orvane::launcher
