#include "platform/DurableFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <orvane/core/Platform.h>

namespace orvane::platform {
namespace {

// Tries this many random names before giving up: only a folder flooded with files of
// our naming scheme runs out of them.
constexpr int kNameAttempts = 64;
// Keeps the temporary's name within the system's limit of 255 bytes.
constexpr std::size_t kMaxBaseLength = 200;

// What stands at the target now, read without following a link.
struct Target {
    bool regular = false;
    bool special = false; // a FIFO, device or socket
    mode_t mode = 0;
};

std::optional<Target> targetOf(int folder, const std::string& name)
{
    struct stat status {};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return Target{
        .regular = S_ISREG(status.st_mode),
        .special = !S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode) && !S_ISDIR(status.st_mode),
        .mode = static_cast<mode_t>(status.st_mode & 07777),
    };
}

// The mode check holds for every user: a file made read-only with chmod a-w is
// honoured even by root, whom the system would let write anyway.
bool isReadOnly(int folder, const std::string& name, mode_t mode)
{
    if ((mode & 0222) == 0) {
        return true;
    }
    return ::faccessat(folder, name.c_str(), W_OK, 0) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS);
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

// A new file beside `name`, called "<name>.tmp." plus six random characters.
// O_EXCL makes the open fail rather than use anything already there, a link
// included; a taken name is simply passed over.
int createTemporary(int folder, const std::string& name, mode_t mode, std::string& temporary)
{
    static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::string base = name.substr(0, std::min(name.size(), kMaxBaseLength)) + ".tmp.";
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::array<std::byte, 6> random{};
        if (!secureRandomBytes(random)) {
            errno = EAGAIN;
            return -1;
        }
        temporary = base;
        for (const std::byte value : random) {
            temporary += kLetters[static_cast<std::size_t>(value) % kLetters.size()];
        }
        const int fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

} // namespace

ReplaceOutcome replaceInFolder(int folder, const std::string& name, std::span<const std::byte> data,
                               NewFileRights rights)
{
    const std::optional<Target> target = targetOf(folder, name);
    if (target && target->special) {
        return {ReplaceStep::NotRegular, 0};
    }
    const bool keepMode = rights == NewFileRights::LikeTarget && target && target->regular;
    if (keepMode && isReadOnly(folder, name, target->mode)) {
        return {ReplaceStep::ReadOnly, 0};
    }

    // Created no more open than it will end up (the umask may narrow it further),
    // then given exactly the replaced file's bits before any byte is written.
    const mode_t createMode = rights == NewFileRights::OwnerOnly ? 0600 : keepMode ? target->mode & 0777 : 0666;
    std::string temporary;
    const int fd = createTemporary(folder, name, createMode, temporary);
    if (fd < 0) {
        return {ReplaceStep::Create, errno};
    }
    const bool written = (!keepMode || ::fchmod(fd, target->mode) == 0) && writeAll(fd, data) && ::fsync(fd) == 0;
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        const int error = written ? errno : writeError;
        ::unlinkat(folder, temporary.c_str(), 0);
        return {ReplaceStep::Write, error};
    }
    if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(folder, temporary.c_str(), 0);
        return {ReplaceStep::Rename, error};
    }
    // Makes the rename durable; a failure here cannot undo it, so it is not reported.
    ::fsync(folder);
    return {};
}

} // namespace orvane::platform
