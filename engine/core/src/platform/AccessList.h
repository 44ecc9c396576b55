#pragma once

// A file's access list in the form the kernel gives and takes as the value of the
// attribute "system.posix_acl_access": a version, then one entry per class (the
// owner, each named user, the owning group, each named group, the mask, others).
// A save copies it as it stands; these pieces read it only where the list has to
// change or cannot be set.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <sys/types.h>

namespace orvane::platform {

inline constexpr const char* kAccessListAttribute = "system.posix_acl_access";

struct AccessEntry {
    // The kernel's tags, in the order its entries must keep.
    enum Tag : std::uint16_t { Owner = 0x01, User = 0x02, OwningGroup = 0x04, Group = 0x08, Mask = 0x10, Other = 0x20 };

    std::uint16_t tag = 0;
    std::uint16_t rights = 0; // read 4, write 2, execute 1
    std::uint32_t id = 0;     // the user or group a User or Group entry names
};

// The entries of an attribute's value; nothing for a value of another version or size.
std::optional<std::vector<AccessEntry>> parseAccessList(std::span<const std::byte> value);

std::vector<std::byte> encodeAccessList(std::span<const AccessEntry> entries);

// For a file that leaves its owner (tag User) or its group (tag Group): gives the one
// it leaves, `id`, an entry with the rights its Owner or OwningGroup entry gave,
// unless the list names `id` already. The mask stays, so no one else gains.
void keepFormerHolder(std::vector<AccessEntry>& entries, AccessEntry::Tag tag, std::uint32_t id);

// Permission bits (0777) that give no one more than the list did, for a file that
// cannot carry the list: the group keeps its entry's rights within the mask (not the
// mask itself), and the group and others keep only what every named entry allowed,
// since a named user or group falls to one of them.
mode_t narrowestMode(std::span<const AccessEntry> entries);

} // namespace orvane::platform
