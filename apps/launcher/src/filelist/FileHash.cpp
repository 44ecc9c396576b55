/*
 * Hashes a file or an open descriptor chunk by chunk, so memory use does not grow with the file.
 * sha256OfFile opens the path and runs sha256OfStream with a sink that accepts everything. The
 * stream version starts at the descriptor's current position and leaves closing it to the caller.
 */
#include "FileHash.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>

#include <openssl/crypto.h>

#include <orvane/launcher/Sha256.h>

#include "FileDescriptor.h"

namespace orvane::launcher {
namespace {

constexpr std::size_t kReadChunk = 1024 * 1024;

} // namespace

std::expected<QByteArray, FileHashFailure> sha256OfFile(const QString& path)
{
    // O_NOFOLLOW makes a link at the last path component fail as CannotOpen; links among the
    // parent folders are still followed.
    const FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (file.fd < 0) {
        return std::unexpected(FileHashFailure::CannotOpen);
    }
    return sha256OfStream(file.fd, [](std::span<const char>) { return true; });
}

std::expected<QByteArray, FileHashFailure> sha256OfStream(int fd, FunctionRef<bool(std::span<const char>)> sink)
{
    Sha256 hash;
    std::vector<char> buffer(kReadChunk);
    for (;;) {
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        // A signal interrupted the read before any data came; trying again loses nothing.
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
        hash.add(QByteArrayView(chunk.data(), static_cast<qsizetype>(chunk.size())));
        if (!sink(chunk)) {
            return std::unexpected(FileHashFailure::Refused);
        }
    }
    QByteArray digest = hash.hexDigest();
    // An empty digest means the hashing itself failed, which is reported like a failed read.
    if (digest.isEmpty()) {
        return std::unexpected(FileHashFailure::CannotRead);
    }
    return digest;
}

void releaseHashingThreadState()
{
    OPENSSL_thread_stop();
}

} // namespace orvane::launcher
