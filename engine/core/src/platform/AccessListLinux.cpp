/*
 * Turns the raw bytes of an access list into entries and back, and works out what the entries must
 * become when a file changes hands or has to make do with plain permission bits. Parsing and
 * encoding share one fixed layout, so a list that was parsed and left alone encodes to the same
 * bytes. keepFormerHolder edits the entries in place between those two steps, while narrowestMode
 * only reads them. Nothing here touches a file.
 */
#include "platform/AccessList.h"

#include <algorithm>
#include <tuple>

namespace orvane::platform {
namespace {

constexpr std::uint32_t kVersion = 2;
constexpr std::size_t kHeaderSize = 4;
// Two bytes of tag, two of rights, four of id.
constexpr std::size_t kEntrySize = 8;
constexpr std::uint32_t kNoId = 0xffffffff;
constexpr std::uint16_t kAllRights = 07;

// Little-endian, whatever the machine.
std::uint32_t readLittle(std::span<const std::byte> bytes)
{
    std::uint32_t value = 0;
    // Runs from the last byte, the highest, down to the first: 02 00 00 00 gives 2.
    for (std::size_t i = bytes.size(); i > 0; --i) {
        value = (value << 8) | std::to_integer<std::uint32_t>(bytes[i - 1]);
    }
    return value;
}

void appendLittle(std::vector<std::byte>& out, std::uint32_t value, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(static_cast<std::byte>((value >> (8 * i)) & 0xff));
    }
}

// The first entry with `tag`, or null. The pointer is into `entries` and dies when a vector behind
// them grows.
const AccessEntry* findEntry(std::span<const AccessEntry> entries, std::uint16_t tag)
{
    const auto found = std::ranges::find(entries, tag, &AccessEntry::tag);
    return found == entries.end() ? nullptr : &*found;
}

} // namespace

std::optional<std::vector<AccessEntry>> parseAccessList(std::span<const std::byte> value)
{
    // The size is tested first because first() needs its four bytes to be there. A 28-byte value
    // holds 24 / 8 = 3 entries; a bare header gives an empty list, not nothing.
    if (value.size() < kHeaderSize || (value.size() - kHeaderSize) % kEntrySize != 0 ||
        readLittle(value.first(kHeaderSize)) != kVersion) {
        return std::nullopt;
    }
    std::vector<AccessEntry> entries;
    for (std::size_t at = kHeaderSize; at < value.size(); at += kEntrySize) {
        const std::span<const std::byte> entry = value.subspan(at, kEntrySize);
        entries.push_back({.tag = static_cast<std::uint16_t>(readLittle(entry.first(2))),
                           .rights = static_cast<std::uint16_t>(readLittle(entry.subspan(2, 2))),
                           .id = readLittle(entry.subspan(4, 4))});
    }
    return entries;
}

std::vector<std::byte> encodeAccessList(std::span<const AccessEntry> entries)
{
    std::vector<std::byte> out;
    out.reserve(kHeaderSize + entries.size() * kEntrySize);
    appendLittle(out, kVersion, 4);
    for (const AccessEntry& entry : entries) {
        appendLittle(out, entry.tag, 2);
        appendLittle(out, entry.rights, 2);
        appendLittle(out, entry.id, 4);
    }
    return out;
}

void keepFormerHolder(std::vector<AccessEntry>& entries, AccessEntry::Tag tag, std::uint32_t id)
{
    const AccessEntry* own =
        findEntry(entries, tag == AccessEntry::User ? AccessEntry::Owner : AccessEntry::OwningGroup);
    const bool named = std::ranges::any_of(entries, [&](const AccessEntry& e) { return e.tag == tag && e.id == id; });
    if (own == nullptr || named) {
        return;
    }
    // Copied now: the push_back calls below may move the entries and leave `own` dangling.
    const std::uint16_t rights = own->rights;
    // A list with named entries needs a mask; the group's own rights keep the group
    // where it was.
    if (findEntry(entries, AccessEntry::Mask) == nullptr) {
        if (const AccessEntry* group = findEntry(entries, AccessEntry::OwningGroup)) {
            entries.push_back({.tag = AccessEntry::Mask, .rights = group->rights, .id = kNoId});
        }
    }
    // With Owner 6, OwningGroup 4, Other 4 and former owner 1000, the list gains Mask 4 and User
    // 1000 with 6, of which the mask lets 4 through.
    entries.push_back({.tag = tag, .rights = rights, .id = id});
    std::ranges::sort(entries, {}, [](const AccessEntry& e) { return std::tuple(e.tag, e.id); });
}

mode_t narrowestMode(std::span<const AccessEntry> entries)
{
    const auto rightsOf = [&](std::uint16_t tag) {
        const AccessEntry* entry = findEntry(entries, tag);
        return entry == nullptr ? std::uint16_t{0} : entry->rights;
    };
    const AccessEntry* mask = findEntry(entries, AccessEntry::Mask);
    const std::uint16_t limit = mask == nullptr ? kAllRights : mask->rights;
    std::uint16_t group = rightsOf(AccessEntry::OwningGroup) & limit;
    std::uint16_t other = rightsOf(AccessEntry::Other);
    // Named users narrow both classes, named groups only others: a member of the owning group had
    // that entry's rights whatever a named group gave. Owner 6, User 0, OwningGroup 4, Mask 4,
    // Other 4 comes out as 0600.
    for (const AccessEntry& entry : entries) {
        if (entry.tag == AccessEntry::User) {
            group &= entry.rights & limit;
        }
        if (entry.tag == AccessEntry::User || entry.tag == AccessEntry::Group) {
            other &= entry.rights & limit;
        }
    }
    // Each class is cut to three bits so that a stray higher bit cannot spill into the class
    // beside it.
    return static_cast<mode_t>(((rightsOf(AccessEntry::Owner) & kAllRights) << 6) | ((group & kAllRights) << 3) |
                               (other & kAllRights));
}

} // namespace orvane::platform
