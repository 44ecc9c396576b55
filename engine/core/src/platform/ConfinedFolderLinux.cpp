#include <orvane/core/ConfinedFolder.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DurableFile.h"

namespace orvane::fs {
namespace {

constexpr int kConfinedFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string systemText(int error)
{
    return std::strerror(error);
}

// Closes the descriptor unless released.
class DescriptorGuard {
public:
    explicit DescriptorGuard(int fd) : fd_(fd) {}
    ~DescriptorGuard()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    DescriptorGuard(const DescriptorGuard&) = delete;
    DescriptorGuard& operator=(const DescriptorGuard&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd)
    {
        DescriptorGuard old(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// The child folder `name` of the open folder, never through a link; created when
// missing and `create` is set (another process may create it in between: whatever
// stands there then is opened, still without following a link).
Result<int> openChild(int parent, const std::filesystem::path& name, const std::filesystem::path& shown, bool create)
{
    int fd = ::openat(parent, name.c_str(), kConfinedFolderFlags);
    if (fd < 0 && errno == ENOENT && create) {
        if (::mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST) {
            return makeError("cannot create '{}': {}", shown.string(), systemText(errno));
        }
        fd = ::openat(parent, name.c_str(), kConfinedFolderFlags);
    }
    if (fd >= 0) {
        return fd;
    }
    // O_NOFOLLOW on a link fails with ELOOP; O_DIRECTORY on anything else with ENOTDIR.
    if (errno == ELOOP || errno == ENOTDIR) {
        return makeError("'{}' is a link or not a folder", shown.string());
    }
    return makeError("cannot open '{}': {}", shown.string(), systemText(errno));
}

} // namespace

ConfinedFolder::ConfinedFolder(int handle, std::filesystem::path path) : handle_(handle), path_(std::move(path)) {}

ConfinedFolder::ConfinedFolder(ConfinedFolder&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      path_(std::move(other.path_))
{
}

ConfinedFolder& ConfinedFolder::operator=(ConfinedFolder&& other) noexcept
{
    std::swap(handle_, other.handle_);
    std::swap(path_, other.path_);
    return *this;
}

ConfinedFolder::~ConfinedFolder()
{
    if (handle_ >= 0) {
        ::close(handle_);
    }
}

Result<ConfinedFolder> ConfinedFolder::open(const std::filesystem::path& root, const std::filesystem::path& relative,
                                            bool create)
{
    const std::filesystem::path normal = relative.lexically_normal();
    std::vector<std::filesystem::path> parts;
    for (const std::filesystem::path& part : normal) {
        if (part == ".." || normal.has_root_path()) {
            return makeError("'{}' climbs out of '{}'", (root / relative).string(), root.string());
        }
        if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
    }
    DescriptorGuard folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) {
        return makeError("cannot open '{}': {}", root.string(), systemText(errno));
    }
    std::filesystem::path shown = root;
    for (const std::filesystem::path& part : parts) {
        shown /= part;
        Result<int> child = openChild(folder.get(), part, shown, create);
        if (!child) {
            return std::unexpected(std::move(child.error()));
        }
        folder.reset(*child);
    }
    return ConfinedFolder(folder.release(), std::move(shown));
}

bool ConfinedFolder::holds(std::string_view name, std::span<const std::byte> data) const
{
    const std::string file(name);
    DescriptorGuard fd(::openat(handle_, file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uint64_t>(status.st_size) != data.size()) {
        return false;
    }
    std::vector<std::byte> content(data.size());
    std::size_t read = 0;
    while (read < content.size()) {
        const ssize_t n = ::read(fd.get(), content.data() + read, content.size() - read);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        read += static_cast<std::size_t>(n);
    }
    return std::memcmp(content.data(), data.data(), data.size()) == 0;
}

Result<void> ConfinedFolder::replaceFile(std::string_view name, std::span<const std::byte> data) const
{
    const std::string file(name);
    const platform::ReplaceOutcome replaced =
        platform::replaceInFolder(handle_, file, data, platform::NewFileRights::LikeTarget);
    switch (replaced.step) {
    case platform::ReplaceStep::Done:
        return {};
    case platform::ReplaceStep::NotRegular:
        return makeError("'{}' is not a regular file", (path_ / file).string());
    case platform::ReplaceStep::ReadOnly:
        return makeError("'{}' is read-only", (path_ / file).string());
    case platform::ReplaceStep::Create:
    case platform::ReplaceStep::Write:
    case platform::ReplaceStep::Rename:
        break;
    }
    return makeError("{}", systemText(replaced.error));
}

} // namespace orvane::fs
