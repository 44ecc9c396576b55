#include "FileHash.h"

#include <array>
#include <cerrno>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <QFile>

#include "FileDescriptor.h"

namespace orvane::launcher {
namespace {

constexpr std::size_t kReadChunk = 1024 * 1024;

struct DigestFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

} // namespace

std::expected<QByteArray, FileHashFailure> sha256OfFile(const QString& path)
{
    const FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (file.fd < 0) {
        return std::unexpected(FileHashFailure::CannotOpen);
    }
    return sha256OfStream(file.fd, [](std::span<const char>) { return true; });
}

std::expected<QByteArray, FileHashFailure> sha256OfStream(int fd, FunctionRef<bool(std::span<const char>)> sink)
{
    const std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        return std::unexpected(FileHashFailure::CannotRead);
    }
    std::vector<char> buffer(kReadChunk);
    for (;;) {
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return std::unexpected(FileHashFailure::CannotRead);
        }
        if (count == 0) {
            break;
        }
        const std::span<const char> chunk(buffer.data(), static_cast<std::size_t>(count));
        if (EVP_DigestUpdate(context.get(), chunk.data(), chunk.size()) != 1) {
            return std::unexpected(FileHashFailure::CannotRead);
        }
        if (!sink(chunk)) {
            return std::unexpected(FileHashFailure::Refused);
        }
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) {
        return std::unexpected(FileHashFailure::CannotRead);
    }
    return QByteArray(reinterpret_cast<const char*>(digest.data()), static_cast<qsizetype>(length)).toHex();
}

} // namespace orvane::launcher
