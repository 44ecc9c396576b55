#pragma once

// Unix permission bits of an archive entry as Qt file permissions. The owner bits
// go to both the owner and the current user, as Qt distinguishes them. Pure
// function, thread-safe.

#include <cstdint>

#include <QFileDevice>

namespace orvane::launcher {

// What an extracted file may be given: owner bits as stored, read and execute for
// group and others, never write for them (an installed program must not be
// writable by other users).
inline constexpr std::uint32_t kExtractedPermissionMask = 0755;

QFileDevice::Permissions permissionsFromMode(std::uint32_t mode);

} // namespace orvane::launcher
