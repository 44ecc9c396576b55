/*
 * Does file work inside one folder that is held open as a descriptor, so that later changes to the
 * path leading there do not matter. ConfinedFolder::open walks from the root to the folder one
 * part at a time, and the other methods then pass the descriptor and a name to the system or to
 * the platform's replacement code; the path kept beside it words the messages. Content is written
 * either in one call or piece by piece through a PendingReplacement, which has its own descriptor
 * and ends with its first failure or commit. Failures come back as error results that name the
 * path concerned.
 */
#include <orvane/core/ConfinedFolder.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DurableFile.h"
#include "platform/RegularFile.h"
#include "ReplaceFailure.h"
#include "WholeFile.h"

namespace orvane::fs {
namespace {

// O_NOFOLLOW guards only the last part of a path, which is why folders are opened one part at a
// time with these flags.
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
    // Hands the descriptor to the caller, who must close it; the guard is left with -1 and closes
    // nothing.
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd)
    {
        // `old` closes the former descriptor when this scope ends, after the new one is in place.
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
        // EEXIST is no failure here: another process made the entry first, and the second open
        // decides whether it is a folder. The umask narrows 0777.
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

// Whether any entry, a link or FIFO included, stands at `name` (never followed or opened).
bool entryExists(int folder, const std::string& name)
{
    struct stat status {};
    return ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

// A new file's failure: a taken name in words of its own, else the replacement's.
Error newFileFailure(const platform::ReplaceOutcome& outcome, const std::filesystem::path& file)
{
    if (outcome.step == platform::ReplaceStep::Rename && outcome.error == EEXIST) {
        return makeError("'{}' already exists", file.string()).error();
    }
    return replaceFailure(outcome, file);
}

} // namespace

ConfinedFolder::ConfinedFolder(int handle, std::filesystem::path path) : handle_(handle), path_(std::move(path)) {}

ConfinedFolder::ConfinedFolder(ConfinedFolder&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      path_(std::move(other.path_))
{
}

// Swapping leaves this object's former descriptor in `other`, whose destructor closes it;
// assigning an object to itself changes nothing.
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
    // Resolved as text, before the disk is touched: "a/../b" becomes "b", while "a/../../b"
    // becomes "../b" and is refused below. An absolute path is refused too, as appending it would
    // replace the root.
    const std::filesystem::path normal = relative.lexically_normal();
    std::vector<std::filesystem::path> parts;
    for (const std::filesystem::path& part : normal) {
        if (part == ".." || normal.has_root_path()) {
            return makeError("'{}' climbs out of '{}'", (root / relative).string(), root.string());
        }
        // A trailing slash yields an empty part and "a/.." yields "."; neither names a child. With
        // no parts left, the root itself is the result.
        if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
    }
    // The root is the caller's choice and may be a link, hence no O_NOFOLLOW; the rule against
    // links starts below it.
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
        // The parent is closed only now, as the child had to be opened relative to it.
        folder.reset(*child);
    }
    return ConfinedFolder(folder.release(), std::move(shown));
}

bool ConfinedFolder::holds(std::string_view name, std::span<const std::byte> data) const
{
    // The cap is the expected size, so a longer file is turned down before its content is read. A
    // file that cannot be read counts as not holding the data.
    const Result<std::string> content = readFile(name, data.size());
    return content && content->size() == data.size() && std::memcmp(content->data(), data.data(), data.size()) == 0;
}

Result<void> ConfinedFolder::replaceFile(std::string_view name, std::span<const std::byte> data) const
{
    // A string_view need not end in a zero byte, and the system's calls need one; the other
    // methods copy their names for the same reason.
    const std::string file(name);
    const platform::ReplaceOutcome replaced =
        platform::replaceInFolder(handle_, file, data, platform::NewFileRights::LikeTarget);
    if (replaced.done()) {
        return {};
    }
    return std::unexpected(replaceFailure(replaced, path_ / file));
}

struct PendingReplacement::Impl {
    Impl(int folderHandle, std::filesystem::path target) : folder(folderHandle), path(std::move(target)) {}
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    // The replacement ends (its unfinished file removed) while the folder is open.
    ~Impl()
    {
        // Members are destroyed after this body, so without this assignment the unfinished file
        // would be unlinked relative to a descriptor already closed.
        replacement = platform::Replacement();
        ::close(folder);
    }

    // A handle of its own: the replacement may outlive the ConfinedFolder.
    int folder;
    platform::Replacement replacement;
    std::filesystem::path path;
    // Set by a failed write and by any commit, successful or not; from then on write and finish
    // refuse.
    bool over = false;
    // Set only when commitNew fails because the name is taken.
    bool targetTaken = false;
};

Result<PendingReplacement> ConfinedFolder::beginReplace(std::string_view name, std::string_view temporaryPrefix) const
{
    const std::string file(name);
    const int handle = ::fcntl(handle_, F_DUPFD_CLOEXEC, 0);
    if (handle < 0) {
        return makeError("cannot create a file beside '{}': {}", (path_ / file).string(), systemText(errno));
    }
    // Owns the duplicated descriptor from here on, so the failed begin below closes it on return.
    auto impl = std::make_unique<PendingReplacement::Impl>(handle, path_ / file);
    const platform::ReplaceOutcome begun =
        impl->replacement.begin(impl->folder, file, platform::NewFileRights::LikeTarget, temporaryPrefix);
    if (!begun.done()) {
        return std::unexpected(replaceFailure(begun, impl->path));
    }
    return PendingReplacement(std::move(impl));
}

Result<std::string> ConfinedFolder::readFile(std::string_view name, std::uint64_t maxBytes) const
{
    const std::string file(name);
    platform::RegularFile stream(handle_, file);
    return readWholeFile<std::string>(stream, path_ / file, maxBytes);
}

// An existing file at `to` is replaced without notice, unlike in moveTo.
Result<void> ConfinedFolder::renameFile(std::string_view from, std::string_view to) const
{
    const std::string source(from);
    const std::string target(to);
    if (::renameat(handle_, source.c_str(), handle_, target.c_str()) != 0) {
        return makeError("cannot rename '{}' to '{}': {}", (path_ / source).string(), target, systemText(errno));
    }
    return {};
}

Result<void> ConfinedFolder::createFile(std::string_view name, std::span<const std::byte> data) const
{
    const std::string file(name);
    platform::Replacement replacement;
    // Looked up before begin, which would refuse a FIFO or a read-only file for reasons of its
    // own: an existing 0444 file is thus reported as already existing. AtTarget::Keep repeats the
    // check at commit for a name taken while the data was written.
    platform::ReplaceOutcome outcome = entryExists(handle_, file)
                                           ? platform::ReplaceOutcome{platform::ReplaceStep::Rename, EEXIST}
                                           : replacement.begin(handle_, file, platform::NewFileRights::LikeTarget);
    if (outcome.done()) {
        outcome = replacement.write(data);
    }
    if (outcome.done()) {
        outcome = replacement.commit(platform::AtTarget::Keep);
    }
    return outcome.done() ? Result<void>() : std::unexpected(newFileFailure(outcome, path_ / file));
}

Result<void> ConfinedFolder::moveTo(std::string_view name, const ConfinedFolder& destination,
                                    std::string_view newName) const
{
    const std::string from(name);
    const std::string to(newName);
    // The error number is the return value; errno is not consulted, as a fallback inside may have
    // changed it.
    const int error = platform::renameWithoutReplacing(handle_, from, destination.handle_, to);
    if (error == EEXIST) {
        return makeError("'{}' already exists", (destination.path_ / to).string());
    }
    if (error != 0) {
        return makeError("cannot move '{}' to '{}': {}", (path_ / from).string(), (destination.path_ / to).string(),
                         systemText(error));
    }
    return {};
}

Result<void> ConfinedFolder::remove(std::string_view name) const
{
    const std::string entry(name);
    // A folder answers the plain unlink with EISDIR and is then removed as a folder, which works
    // only when it is empty. A link is removed itself, not what it points to, and a missing name
    // is an error.
    if (::unlinkat(handle_, entry.c_str(), 0) != 0 &&
        (errno != EISDIR || ::unlinkat(handle_, entry.c_str(), AT_REMOVEDIR) != 0)) {
        return makeError("cannot remove '{}': {}", (path_ / entry).string(), systemText(errno));
    }
    return {};
}

PendingReplacement::PendingReplacement(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PendingReplacement::PendingReplacement(PendingReplacement&& other) noexcept = default;
PendingReplacement& PendingReplacement::operator=(PendingReplacement&& other) noexcept = default;
PendingReplacement::~PendingReplacement() = default;

Result<void> PendingReplacement::write(std::span<const std::byte> data)
{
    if (impl_->over) {
        return makeError("failed writing '{}': the replacement is over", impl_->path.string());
    }
    const platform::ReplaceOutcome written = impl_->replacement.write(data);
    if (!written.done()) {
        // Part of the data may be missing from the new file, so no later write or commit may go on
        // with it.
        impl_->over = true;
        return std::unexpected(replaceFailure(written, impl_->path));
    }
    return {};
}

Result<void> PendingReplacement::commit()
{
    return finish(false);
}

const std::filesystem::path& PendingReplacement::path() const
{
    return impl_->path;
}

Result<void> PendingReplacement::commitNew()
{
    return finish(true);
}

bool PendingReplacement::targetTaken() const
{
    return impl_->targetTaken;
}

Result<void> PendingReplacement::finish(bool keepTarget)
{
    if (impl_->over) {
        return makeError("failed writing '{}': the replacement is over", impl_->path.string());
    }
    // Set before the commit, so a second call is refused whatever the outcome of the first.
    impl_->over = true;
    const platform::ReplaceOutcome committed =
        impl_->replacement.commit(keepTarget ? platform::AtTarget::Keep : platform::AtTarget::Replace);
    if (committed.done()) {
        return {};
    }
    if (!keepTarget) {
        return std::unexpected(replaceFailure(committed, impl_->path));
    }
    // Lets a caller tell a taken name, where another name may work, from other failures without
    // reading the message.
    impl_->targetTaken = committed.step == platform::ReplaceStep::Rename && committed.error == EEXIST;
    return std::unexpected(newFileFailure(committed, impl_->path));
}

} // namespace orvane::fs
