#pragma once

// Carrying a file's extended attributes to the file that replaces it: its access
// list, the user's own attributes ("user.*") and, where the system lets this user set
// them, the security ones, all but its capabilities ("security.capability": granted
// to the old contents, never to new ones). Without them a save would drop the users
// and groups the list lets in and widen the group's rights to the list's mask.

#include <optional>

#include <sys/types.h>

namespace orvane::platform {

// What changed hands in the replacement, so that who had access keeps it.
struct Handover {
    std::optional<uid_t> formerOwner; // set when the new file could not keep the owner
    std::optional<gid_t> formerGroup; // set when it could not keep the group
    mode_t mode = 0;                  // the new file's mode, already set
};

// Copies the attributes of the open file `from` to the open file `to` (which the
// caller owns), after its owner and mode are set: an access list sets the mode's
// permission bits itself, and a change of owner clears some attributes. A former
// owner or group gets its own entry in the list. An access list `to` took from its
// folder but `from` lacks is removed. Where the list cannot be set, `to` gets
// permission bits that give no one more than the list did; other attributes that
// cannot be set are left out. 0, or the system's error number where `from`'s
// attributes cannot be read or `to` would be left more open than `from`.
int copyAttributes(int from, int to, const Handover& handover);

} // namespace orvane::platform
