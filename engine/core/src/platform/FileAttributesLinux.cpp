#include "platform/FileAttributes.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <sys/xattr.h>

#include "platform/AccessList.h"

namespace orvane::platform {
namespace {

// Attributes may be added while they are read; past this many tries the file is
// changing faster than a save can follow.
constexpr int kReadAttempts = 8;

// Capabilities granted to the replaced file's contents: the new contents must earn
// their own (the system drops them on any write for the same reason).
constexpr std::string_view kCapabilities = "security.capability";

bool unsupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP;
}

// What `query` gives, asked first for its size (`query(nullptr, 0)`), then filled
// (`query(data, size)`); asked again when it grew in between. Nothing with errno set
// where it cannot be read.
template <class T, class Query>
std::optional<std::vector<T>> readSized(const Query& query)
{
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        const ssize_t size = query(nullptr, 0);
        if (size < 0) {
            return std::nullopt;
        }
        std::vector<T> value(static_cast<std::size_t>(size));
        const ssize_t read = query(value.data(), value.size());
        if (read >= 0) {
            value.resize(static_cast<std::size_t>(read));
            return value;
        }
        if (errno != ERANGE) {
            return std::nullopt;
        }
    }
    errno = ERANGE;
    return std::nullopt;
}

// The names of `fd`'s attributes, one after the other, each ending in a zero byte.
std::optional<std::vector<char>> attributeNames(int fd)
{
    std::optional<std::vector<char>> names =
        readSized<char>([fd](char* data, std::size_t size) { return ::flistxattr(fd, data, size); });
    if (!names && unsupported(errno)) {
        return std::vector<char>{};
    }
    return names;
}

// The value of `name`; nothing with errno set where it cannot be read (ENODATA for
// one removed meanwhile).
std::optional<std::vector<std::byte>> attributeValue(int fd, const char* name)
{
    return readSized<std::byte>(
        [fd, name](std::byte* data, std::size_t size) { return ::fgetxattr(fd, name, data, size); });
}

// Sets the access list, with an entry for whoever the file leaves; where the system
// refuses it (ids this system cannot name, no room), narrows the bits instead.
int copyAccessList(int to, std::span<const std::byte> value, const Handover& handover)
{
    std::optional<std::vector<AccessEntry>> entries = parseAccessList(value);
    std::vector<std::byte> kept(value.begin(), value.end());
    if (entries) {
        if (handover.formerOwner) {
            keepFormerHolder(*entries, AccessEntry::User, *handover.formerOwner);
        }
        if (handover.formerGroup) {
            keepFormerHolder(*entries, AccessEntry::Group, *handover.formerGroup);
        }
        kept = encodeAccessList(*entries);
    }
    if (::fsetxattr(to, kAccessListAttribute, kept.data(), kept.size(), 0) == 0) {
        return 0;
    }
    if (!entries) {
        return errno;
    }
    return ::fchmod(to, (handover.mode & ~mode_t{0777}) | narrowestMode(*entries)) == 0 ? 0 : errno;
}

} // namespace

int copyAttributes(int from, int to, const Handover& handover)
{
    const std::optional<std::vector<char>> names = attributeNames(from);
    if (!names) {
        return errno;
    }
    bool hasAccessList = false;
    for (std::size_t at = 0; at < names->size(); at += std::strlen(names->data() + at) + 1) {
        const char* name = names->data() + at;
        if (name == kCapabilities) {
            continue;
        }
        const std::optional<std::vector<std::byte>> value = attributeValue(from, name);
        const bool accessList = std::string_view(name) == kAccessListAttribute;
        if (!value) {
            // One removed meanwhile is simply gone; an unreadable access list leaves
            // the rights unknown.
            if (accessList && errno != ENODATA) {
                return errno;
            }
            continue;
        }
        if (accessList) {
            hasAccessList = true;
            if (const int error = copyAccessList(to, *value, handover); error != 0) {
                return error;
            }
        } else {
            // Labels this user may not set, or attributes the file system has no room
            // for, give no one access: they are left out.
            ::fsetxattr(to, name, value->data(), value->size(), 0);
        }
    }
    // An access list the new file took from its folder's default list would let in
    // whom the replaced file did not.
    if (!hasAccessList && ::fremovexattr(to, kAccessListAttribute) != 0 && errno != ENODATA && !unsupported(errno)) {
        return errno;
    }
    return 0;
}

} // namespace orvane::platform
