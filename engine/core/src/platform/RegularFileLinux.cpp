#include "platform/RegularFile.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::platform {
namespace {

// The name under which the system shows what an open descriptor leads to.
std::array<char, 32> descriptorLink(int fd)
{
    std::array<char, 32> name{};
    std::snprintf(name.data(), name.size(), "/proc/self/fd/%d", fd);
    return name;
}

// Where the open descriptor leads, as the system resolved it when it was opened.
std::string realPathOfDescriptor(int fd)
{
    std::array<char, PATH_MAX> path{};
    const ssize_t length = ::readlink(descriptorLink(fd).data(), path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
        errno = length < 0 ? errno : ENAMETOOLONG;
        return {};
    }
    return std::string(path.data(), static_cast<std::size_t>(length));
}

// Whether `path` names something below `root` (both real paths), by whole components.
bool liesBelow(std::string_view path, std::string_view root)
{
    if (root == "/") {
        return path.size() > 1 && path.front() == '/';
    }
    return path.size() > root.size() && path.starts_with(root) && path[root.size()] == '/';
}

} // namespace

RegularFile::RegularFile(const std::filesystem::path& file)
{
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting; the type is
    // then checked on the open descriptor, so the entry cannot be swapped in between.
    adopt(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

RegularFile::RegularFile(int folder, const std::string& name)
{
    const int reached = ::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (reached >= 0) {
        openReached(reached);
        ::close(reached);
    }
}

RegularFile RegularFile::openBelow(const std::filesystem::path& file, std::string_view realRoot, bool& outside)
{
    outside = false;
    RegularFile opened;
    // O_PATH reaches the file without opening it: no driver's open runs, no FIFO
    // waits. What was reached is then judged on the descriptor, not on the path.
    const int reached = ::open(file.c_str(), O_PATH | O_CLOEXEC);
    if (reached < 0) {
        return opened;
    }
    if (liesBelow(realPathOfDescriptor(reached), realRoot)) {
        opened.openReached(reached);
    } else {
        outside = true;
    }
    ::close(reached);
    return opened;
}

void RegularFile::openReached(int reached)
{
    struct stat status {};
    if (::fstat(reached, &status) != 0 || !S_ISREG(status.st_mode)) {
        return;
    }
    // Opened again through the descriptor: the very file that was checked.
    fd_ = ::open(descriptorLink(reached).data(), O_RDONLY | O_CLOEXEC);
    size_ = fd_ >= 0 && status.st_size >= 0 ? static_cast<std::int64_t>(status.st_size) : -1;
}

void RegularFile::adopt(int fd)
{
    if (fd < 0) {
        return;
    }
    struct stat status {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
    size_ = status.st_size >= 0 ? static_cast<std::int64_t>(status.st_size) : -1;
}

RegularFile::~RegularFile()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      size_(std::exchange(other.size_, -1))
{
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept
{
    std::swap(fd_, other.fd_);
    std::swap(size_, other.size_);
    return *this;
}

bool RegularFile::readExactly(std::span<std::byte> out)
{
    return readAt(0, out) == static_cast<std::int64_t>(out.size());
}

std::int64_t RegularFile::readAt(std::uint64_t offset, std::span<std::byte> out)
{
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

std::string realPathOf(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    std::string real = realPathOfDescriptor(fd);
    const int error = errno;
    ::close(fd);
    errno = error;
    return real;
}

} // namespace orvane::platform
