#pragma once

// Ids for tests that act, as root, as other users of a shared project: no account of
// the test machine needs to have them.

#include <sys/types.h>

namespace orvane::test {

inline constexpr uid_t kOtherUser = 4242;
inline constexpr gid_t kTeamGroup = 4343;
inline constexpr uid_t kTeamMember = 4344;
inline constexpr gid_t kMembersOwnGroup = 4345;
inline constexpr gid_t kForeignGroup = 4346;

} // namespace orvane::test
