#include "BoundedFile.h"

#include <array>
#include <cerrno>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace orvane::launcher {
namespace {

// What a new file gets before the entry's own permission bits, if any, apply.
constexpr mode_t kCreateMode = 0644;

} // namespace

Result<BoundedFile> BoundedFile::create(const QString& path, std::uint64_t limit)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kCreateMode);
    if (fd < 0) {
        return makeError("{}", std::generic_category().message(errno));
    }
    return BoundedFile(fd, limit);
}

BoundedFile::BoundedFile(BoundedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      limit_(other.limit_),
      written_(other.written_),
      overflowed_(other.overflowed_)
{
}

BoundedFile::~BoundedFile()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool BoundedFile::write(std::span<const char> chunk)
{
    if (chunk.size() > limit_ - written_) {
        overflowed_ = true;
        return false;
    }
    const char* data = chunk.data();
    std::size_t left = chunk.size();
    while (left > 0) {
        const ssize_t count = ::write(fd_, data, left);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        data += count;
        left -= static_cast<std::size_t>(count);
        written_ += static_cast<std::uint64_t>(count);
    }
    return true;
}

bool BoundedFile::setPermissions(QFileDevice::Permissions permissions)
{
    // Through the open descriptor: the path is not looked up again. Qt's owner and
    // user bits are one and the same on Unix.
    using P = QFileDevice::Permission;
    static const std::array<std::pair<QFileDevice::Permissions, mode_t>, 9> kBits{{
        {P::ReadOwner | P::ReadUser, S_IRUSR},
        {P::WriteOwner | P::WriteUser, S_IWUSR},
        {P::ExeOwner | P::ExeUser, S_IXUSR},
        {P::ReadGroup, S_IRGRP},
        {P::WriteGroup, S_IWGRP},
        {P::ExeGroup, S_IXGRP},
        {P::ReadOther, S_IROTH},
        {P::WriteOther, S_IWOTH},
        {P::ExeOther, S_IXOTH},
    }};
    mode_t mode = 0;
    for (const auto& [flags, bit] : kBits) {
        if (permissions & flags) {
            mode |= bit;
        }
    }
    return ::fchmod(fd_, mode) == 0;
}

} // namespace orvane::launcher
