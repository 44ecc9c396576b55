#include "platform/RegularFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::platform {
namespace {

// As many links as the system itself follows on one path.
constexpr int kMaxLinks = 40;
// How often a file swapped while it was opened is looked up again: another program
// swapping names without pause wins many rounds in a row, yet the bound keeps a
// read from being held for more than a few milliseconds.
constexpr int kMaxSwapRetries = 1000;

// The name under which /proc shows what an open descriptor leads to.
std::array<char, 32> descriptorLink(int fd)
{
    std::array<char, 32> name{};
    std::snprintf(name.data(), name.size(), "/proc/self/fd/%d", fd);
    return name;
}

// Where the open descriptor leads, as the system resolved it when it was opened;
// empty with errno ENOENT where the process has no /proc.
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

// A path resolved the way the system resolves it, one component at a time from open
// folders, so that where it leads is known without asking /proc (which a process in
// a container or a sandbox may not have): its real path, and the folder holding its
// last component, open. A component swapped for a link meanwhile is met as the link
// and followed here, never by the system behind the walk's back.
class PathWalk {
public:
    PathWalk() = default;
    ~PathWalk() { closeBelow(0); }
    PathWalk(const PathWalk&) = delete;
    PathWalk& operator=(const PathWalk&) = delete;

    // Resolves `path`; with `folder` its last component too must be a folder. False
    // (errno telling why) when a component is missing or not a folder, or links loop.
    bool walk(const std::filesystem::path& path, bool folder);

    // The real path: of the last component for a file, of the folder itself for one.
    std::string realPath() const;
    // The open folder the last component lies in (for a file).
    int folder() const { return folders_.back(); }
    // The last component's name in folder(), never a link (for a file).
    const std::string& leaf() const { return leaf_; }

private:
    // Keeps the first `count` open folders (the root is the first).
    void closeBelow(std::size_t count);
    // Counts one more link met; false (ELOOP) past the system's own bound.
    bool countLink();
    // Puts the link's target in front of the components still to walk.
    bool follow(const std::string& target, std::deque<std::string>& todo);

    std::vector<int> folders_;
    std::vector<std::string> names_;
    std::string leaf_;
    int links_ = 0;
};

void PathWalk::closeBelow(std::size_t count)
{
    const int error = errno;
    while (folders_.size() > count) {
        ::close(folders_.back());
        folders_.pop_back();
    }
    names_.resize(count > 0 ? count - 1 : 0);
    errno = error;
}

std::deque<std::string> componentsOf(const std::filesystem::path& path)
{
    std::deque<std::string> parts;
    for (const std::filesystem::path& part : path.relative_path()) {
        if (!part.empty() && part != ".") {
            parts.push_back(part.string());
        }
    }
    return parts;
}

// The target of the link `name` in `folder` (an empty name: the O_PATH descriptor
// `folder` of a link itself); false with errno set (EINVAL: not a link).
bool readLink(int folder, const char* name, std::string& target)
{
    std::array<char, PATH_MAX> text{};
    const ssize_t length = ::readlinkat(folder, name, text.data(), text.size());
    if (length < 0) {
        return false;
    }
    if (length == 0 || static_cast<std::size_t>(length) >= text.size()) {
        errno = ENAMETOOLONG;
        return false;
    }
    target.assign(text.data(), static_cast<std::size_t>(length));
    return true;
}

bool PathWalk::countLink()
{
    if (++links_ > kMaxLinks) {
        errno = ELOOP;
        return false;
    }
    return true;
}

bool PathWalk::follow(const std::string& target, std::deque<std::string>& todo)
{
    if (!countLink()) {
        return false;
    }
    const std::filesystem::path to(target);
    if (to.is_absolute()) {
        closeBelow(1);
    }
    std::deque<std::string> parts = componentsOf(to);
    todo.insert(todo.begin(), parts.begin(), parts.end());
    return true;
}

bool PathWalk::walk(const std::filesystem::path& path, bool folder)
{
    std::filesystem::path absolute = path;
    if (!path.is_absolute()) {
        std::array<char, PATH_MAX> cwd{};
        if (::getcwd(cwd.data(), cwd.size()) == nullptr) {
            return false;
        }
        absolute = std::filesystem::path(cwd.data()) / path;
    }
    closeBelow(0);
    const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        return false;
    }
    folders_.push_back(root);
    std::deque<std::string> todo = componentsOf(absolute);
    while (!todo.empty()) {
        const std::string part = std::move(todo.front());
        todo.pop_front();
        if (part == "..") {
            closeBelow(std::max<std::size_t>(folders_.size() - 1, 1));
            continue;
        }
        if (todo.empty() && !folder) {
            // The file itself is only looked at here; the caller opens it.
            struct stat status {};
            if (::fstatat(folders_.back(), part.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
                return false;
            }
            if (!S_ISLNK(status.st_mode)) {
                leaf_ = part;
                return true;
            }
            std::string target;
            if (!readLink(folders_.back(), part.c_str(), target)) {
                if (errno != EINVAL) {
                    return false;
                }
                // No longer a link: looked at again, counted like a link so a swap
                // that never ends cannot hold the walk.
                todo.push_front(part);
                if (!countLink()) {
                    return false;
                }
                continue;
            }
            if (!follow(target, todo)) {
                return false;
            }
            continue;
        }
        // O_PATH reaches a link itself (O_NOFOLLOW) and a folder without opening either.
        const int reached = ::openat(folders_.back(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (reached < 0) {
            return false;
        }
        struct stat status {};
        if (::fstat(reached, &status) != 0) {
            ::close(reached);
            return false;
        }
        if (S_ISDIR(status.st_mode)) {
            folders_.push_back(reached);
            names_.push_back(part);
            continue;
        }
        std::string target;
        const bool link = S_ISLNK(status.st_mode) && readLink(reached, "", target);
        const int error = S_ISLNK(status.st_mode) ? errno : ENOTDIR;
        ::close(reached);
        if (!link) {
            errno = error;
            return false;
        }
        if (!follow(target, todo)) {
            return false;
        }
    }
    if (!folder) {
        errno = EISDIR;
        return false;
    }
    return true;
}

std::string PathWalk::realPath() const
{
    std::string real;
    for (const std::string& name : names_) {
        real += '/';
        real += name;
    }
    if (!leaf_.empty()) {
        real += '/';
        real += leaf_;
    }
    return real.empty() ? "/" : real;
}

// Whether the entry `name` of the open folder is now a link or a regular file: after
// a failed open, a sign that it was swapped while it was opened.
bool isLinkOrFile(int folder, const std::string& name)
{
    struct stat status {};
    return ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           (S_ISLNK(status.st_mode) || S_ISREG(status.st_mode));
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
    // The entry is looked at first, so a FIFO, device or socket is never opened at
    // all (a device's open may act); the open then takes no link, never waits, and
    // must reach that same file, checked again on the open descriptor.
    struct stat entry {};
    if (::fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        openError_ = errno == ENOENT ? 0 : errno;
        return;
    }
    if (!S_ISREG(entry.st_mode)) {
        return;
    }
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A link swapped in meanwhile is refused like one found there.
        openError_ = errno == ELOOP || errno == ENOENT ? 0 : errno;
        return;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || opened.st_dev != entry.st_dev || opened.st_ino != entry.st_ino) {
        ::close(fd);
        return;
    }
    adopt(fd);
}

RegularFile RegularFile::openBelow(const std::filesystem::path& file, std::string_view realRoot, bool& outside)
{
    outside = false;
    // Where /proc shows open descriptors, the system resolves the path in one call and
    // the place it reached is read back; the walk below, many calls a component, is
    // for processes without /proc.
    const int reached = ::open(file.c_str(), O_PATH | O_CLOEXEC);
    if (reached < 0) {
        return {};
    }
    const std::string real = realPathOfDescriptor(reached);
    if (!real.empty()) {
        RegularFile opened;
        if (liesBelow(real, realRoot)) {
            opened.openReached(reached);
        } else {
            outside = true;
        }
        ::close(reached);
        return opened;
    }
    ::close(reached);
    return walkAndOpenBelow(file, realRoot, outside);
}

void RegularFile::openReached(int reached)
{
    struct stat status {};
    if (::fstat(reached, &status) != 0 || !S_ISREG(status.st_mode)) {
        return;
    }
    // Opened again through the descriptor: the very file that was checked.
    fd_ = ::open(descriptorLink(reached).data(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        openError_ = errno;
        return;
    }
    size_ = status.st_size >= 0 ? static_cast<std::int64_t>(status.st_size) : -1;
}

RegularFile RegularFile::walkAndOpenBelow(const std::filesystem::path& file, std::string_view realRoot, bool& outside)
{
    // A file swapped for a link between the walk and the open (or back) is walked
    // again, so the link is judged like one found there.
    for (int attempt = 0; attempt < kMaxSwapRetries; ++attempt) {
        PathWalk walk;
        if (!walk.walk(file, /*folder=*/false)) {
            return {};
        }
        if (!liesBelow(walk.realPath(), realRoot)) {
            outside = true;
            return {};
        }
        RegularFile opened(walk.folder(), walk.leaf());
        if (opened.isOpen() || opened.openError() != 0 || !isLinkOrFile(walk.folder(), walk.leaf())) {
            return opened;
        }
    }
    return {};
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
      size_(std::exchange(other.size_, -1)),
      openError_(std::exchange(other.openError_, 0))
{
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept
{
    std::swap(fd_, other.fd_);
    std::swap(size_, other.size_);
    std::swap(openError_, other.openError_);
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
    ::close(fd);
    if (!real.empty()) {
        return real;
    }
    PathWalk walk;
    return walk.walk(folder.empty() ? std::filesystem::path(".") : folder, /*folder=*/true) ? walk.realPath()
                                                                                            : std::string();
}

} // namespace orvane::platform
