#include "platform/DurableFile.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace orvane::platform {
namespace {

int openNoFollow(const std::filesystem::path& file)
{
    return ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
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

DurableWriteStatus writeFileDurably(const std::filesystem::path& file, std::span<const std::byte> data)
{
    int fd = openNoFollow(file);
    if (fd < 0 && errno == ELOOP) {
        // A link planted at our temporary name must not redirect the write elsewhere.
        if (::unlink(file.c_str()) == 0) {
            fd = openNoFollow(file);
        }
    }
    if (fd < 0) {
        return DurableWriteStatus::OpenFailed;
    }
    const bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    return ok && closed ? DurableWriteStatus::Ok : DurableWriteStatus::WriteFailed;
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
