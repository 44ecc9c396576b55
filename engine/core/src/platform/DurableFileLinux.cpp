#include "platform/DurableFile.h"

#include <cerrno>
#include <optional>
#include <string>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::platform {
namespace {

int openNoFollow(const std::filesystem::path& file, mode_t mode)
{
    return ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
}

// The permission bits of an existing file, or none.
std::optional<mode_t> modeOf(const std::filesystem::path& file)
{
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return status.st_mode & 07777;
}

bool writeAll(int fd, std::span<const std::byte> data)
{
    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool writeAllDurably(int descriptor, std::span<const std::byte> data)
{
    return writeAll(descriptor, data) && ::fsync(descriptor) == 0;
}

DurableWriteStatus writeFileDurably(const std::filesystem::path& file, std::span<const std::byte> data,
                                    const std::filesystem::path& replacing)
{
    // Created no more open than the file it replaces (the umask may narrow it
    // further), then given exactly that file's bits before any byte is written.
    const std::optional<mode_t> kept = modeOf(replacing);
    const mode_t createMode = kept ? *kept & 0777 : 0666;
    int fd = openNoFollow(file, createMode);
    if (fd < 0 && errno == ELOOP) {
        // A link planted at our temporary name must not redirect the write elsewhere.
        if (::unlink(file.c_str()) == 0) {
            fd = openNoFollow(file, createMode);
        }
    }
    if (fd < 0) {
        return DurableWriteStatus::OpenFailed;
    }
    // A stale temporary file keeps its old bits through O_TRUNC, so they are set either way.
    if (kept && ::fchmod(fd, *kept) != 0) {
        ::close(fd);
        return DurableWriteStatus::WriteFailed;
    }
    const bool ok = writeAllDurably(fd, data);
    const bool closed = ::close(fd) == 0;
    return ok && closed ? DurableWriteStatus::Ok : DurableWriteStatus::WriteFailed;
}

std::filesystem::path writePrivateFileDurably(const std::filesystem::path& prefix, std::span<const std::byte> data)
{
    // mkostemp opens with O_CREAT | O_EXCL (so no existing file or link is ever used)
    // and mode 0600, so the bytes are never readable by others, whatever the umask.
    std::string name = prefix.string() + "XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    const bool ok = writeAllDurably(fd, data);
    const bool closed = ::close(fd) == 0;
    if (!ok || !closed) {
        ::unlink(name.c_str());
        return {};
    }
    return name;
}

void syncFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace orvane::platform
