#include "platform/DurableFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <orvane/core/Platform.h>

#include "platform/FileAttributes.h"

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
    uid_t owner = 0;
    gid_t group = 0;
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
        .owner = status.st_uid,
        .group = status.st_gid,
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

// Why a target is not replaced, or Done when it may be.
ReplaceOutcome checkTarget(const std::optional<Target>& target, int folder, const std::string& name,
                           NewFileRights rights)
{
    if (target && target->special) {
        return {ReplaceStep::NotRegular, 0};
    }
    if (rights == NewFileRights::LikeTarget && target && target->regular && isReadOnly(folder, name, target->mode)) {
        return {ReplaceStep::ReadOnly, 0};
    }
    return {};
}

struct OwnerKept {
    bool owner = false;
    bool group = false;
};

// Gives the new file the replaced file's owner and group. Root keeps both; another
// user keeps the group where they belong to it (the system allows no more), and the
// owner only when the file was already theirs.
OwnerKept keepOwner(int fd, const Target& target)
{
    if (::fchown(fd, target.owner, target.group) == 0) {
        return {true, true};
    }
    const bool owner = target.owner == ::geteuid();
    return {owner, ::fchown(fd, static_cast<uid_t>(-1), target.group) == 0};
}

// The replaced file's bits, less what only its owner may hold: a file that changes
// hands loses set-user-ID, and set-group-ID where it runs with the group's rights,
// as the system clears them on another user's write; a file that leaves its group
// loses set-group-ID.
mode_t keptMode(mode_t mode, OwnerKept kept)
{
    if (!kept.owner) {
        mode &= ~mode_t{S_ISUID};
        if ((mode & S_IXGRP) != 0) {
            mode &= ~mode_t{S_ISGID};
        }
    }
    if (!kept.group) {
        mode &= ~mode_t{S_ISGID};
    }
    return mode;
}

// Gives the new file `fd` the owner, group, bits and attributes of the file `target`
// at `name`: 0, or the system's error number.
int keepRights(int folder, const std::string& name, int fd, const Target& target)
{
    // Read from the file itself, opened without following a link or waiting on a FIFO
    // swapped in meanwhile; one removed meanwhile leaves nothing to keep.
    const int from = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (from < 0 && errno != ENOENT) {
        return errno;
    }
    // The bits after the owner (a change of owner clears set-user-ID) and after the
    // bytes (another user's write clears it too); the attributes last, as a change of
    // owner or a write drops some of them.
    const OwnerKept kept = keepOwner(fd, target);
    const mode_t mode = keptMode(target.mode, kept);
    int error = ::fchmod(fd, mode) == 0 ? 0 : errno;
    if (error == 0 && from >= 0) {
        error = copyAttributes(from, fd,
                               {.formerOwner = kept.owner ? std::nullopt : std::optional(target.owner),
                                .formerGroup = kept.group ? std::nullopt : std::optional(target.group),
                                .mode = mode});
    }
    if (from >= 0) {
        ::close(from);
    }
    return error;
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

// The start of the new file's name beside `name`: "<name>.tmp.", or with a prefix
// "<prefix><name>.", the name cut so that the whole stays within the system's limit.
std::string temporaryBase(const std::string& name, std::string_view prefix)
{
    if (prefix.empty()) {
        return name.substr(0, std::min(name.size(), kMaxBaseLength)) + ".tmp.";
    }
    const std::size_t room = kMaxBaseLength - std::min(prefix.size(), kMaxBaseLength);
    return std::string(prefix) + name.substr(0, std::min(name.size(), room)) + ".";
}

// A new file beside `name`, its base (temporaryBase) plus six random characters.
// O_EXCL makes the open fail rather than use anything already there, a link
// included; a taken name is simply passed over.
int createTemporary(int folder, const std::string& base, mode_t mode, std::string& temporary)
{
    static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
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

Replacement::Replacement(Replacement&& other) noexcept
    : folder_(std::exchange(other.folder_, -1)),
      fd_(std::exchange(other.fd_, -1)),
      name_(std::move(other.name_)),
      temporary_(std::exchange(other.temporary_, {})),
      rights_(other.rights_)
{
}

Replacement& Replacement::operator=(Replacement&& other) noexcept
{
    if (this != &other) {
        discard();
        folder_ = std::exchange(other.folder_, -1);
        fd_ = std::exchange(other.fd_, -1);
        name_ = std::move(other.name_);
        temporary_ = std::exchange(other.temporary_, {});
        rights_ = other.rights_;
    }
    return *this;
}

Replacement::~Replacement()
{
    discard();
}

void Replacement::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlinkat(folder_, temporary_.c_str(), 0);
        temporary_.clear();
    }
}

ReplaceOutcome Replacement::fail(ReplaceStep step, int error)
{
    discard();
    return {step, error};
}

ReplaceOutcome Replacement::begin(int folder, std::string name, NewFileRights rights, std::string_view prefix)
{
    discard();
    folder_ = folder;
    name_ = std::move(name);
    rights_ = rights;
    const std::optional<Target> target = targetOf(folder_, name_);
    if (const ReplaceOutcome refused = checkTarget(target, folder_, name_, rights_); !refused.done()) {
        return refused;
    }
    // Created no more open than it will end up (the umask may narrow it further), and
    // handed to the replaced file's owner and group before any byte is written. A
    // replaced file's group and others get their rights at commit, with its access
    // list: its group bits may be the list's mask, wider than the group's own rights.
    const bool likeTarget = rights_ == NewFileRights::LikeTarget && target && target->regular;
    const mode_t createMode = rights_ == NewFileRights::OwnerOnly ? 0600 : likeTarget ? target->mode & 0700 : 0666;
    fd_ = createTemporary(folder_, temporaryBase(name_, prefix), createMode, temporary_);
    if (fd_ < 0) {
        const int error = errno;
        temporary_.clear();
        return fail(ReplaceStep::Create, error);
    }
    if (likeTarget) {
        keepOwner(fd_, *target);
    }
    return {};
}

ReplaceOutcome Replacement::write(std::span<const std::byte> data)
{
    if (fd_ < 0) {
        return {ReplaceStep::Write, EBADF};
    }
    if (!writeAll(fd_, data)) {
        return fail(ReplaceStep::Write, errno);
    }
    return {};
}

ReplaceOutcome Replacement::commit(AtTarget atTarget)
{
    if (fd_ < 0) {
        return {ReplaceStep::Write, EBADF};
    }
    // Looked at again: a stream may have taken a while, and the target's owner, rights
    // or kind may have changed meanwhile.
    const std::optional<Target> target = targetOf(folder_, name_);
    if (atTarget == AtTarget::Keep && target) {
        return fail(ReplaceStep::Rename, EEXIST);
    }
    if (const ReplaceOutcome refused = checkTarget(target, folder_, name_, rights_); !refused.done()) {
        discard();
        return refused;
    }
    if (rights_ == NewFileRights::LikeTarget && target && target->regular) {
        if (const int error = keepRights(folder_, name_, fd_, *target); error != 0) {
            return fail(ReplaceStep::KeepRights, error);
        }
    }
    if (::fsync(fd_) != 0) {
        return fail(ReplaceStep::Write, errno);
    }
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) {
        return fail(ReplaceStep::Write, errno);
    }
    if (atTarget == AtTarget::Keep) {
        if (const int error = renameWithoutReplacing(folder_, temporary_, folder_, name_); error != 0) {
            return fail(ReplaceStep::Rename, error);
        }
    } else if (::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0) {
        return fail(ReplaceStep::Rename, errno);
    }
    temporary_.clear();
    // Makes the rename durable; a failure here cannot undo it, so it is not reported.
    ::fsync(folder_);
    return {};
}

int renameWithoutReplacing(int fromFolder, const std::string& from, int toFolder, const std::string& to)
{
    if (::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    const int refused = errno;
    if (refused != EINVAL && refused != ENOSYS) {
        return refused;
    }
    // Without the flag (some network file systems), a link and an unlink move a file
    // without replacing anything. Links take no folders, so a folder keeps the
    // rename's own answer, as does one moved into itself.
    struct stat status {};
    if (::fstatat(fromFolder, from.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(status.st_mode)) {
        return refused;
    }
    if (::linkat(fromFolder, from.c_str(), toFolder, to.c_str(), 0) != 0) {
        return errno;
    }
    if (::unlinkat(fromFolder, from.c_str(), 0) != 0) {
        // Moved is only what stands in one place.
        const int error = errno;
        ::unlinkat(toFolder, to.c_str(), 0);
        return error;
    }
    return 0;
}

ReplaceOutcome replaceInFolder(int folder, const std::string& name, std::span<const std::byte> data,
                               NewFileRights rights)
{
    Replacement replacement;
    if (ReplaceOutcome begun = replacement.begin(folder, name, rights); !begun.done()) {
        return begun;
    }
    if (ReplaceOutcome written = replacement.write(data); !written.done()) {
        return written;
    }
    return replacement.commit();
}

} // namespace orvane::platform
