#include "FilePermissions.h"

#include <array>
#include <utility>

namespace orvane::launcher {

QFileDevice::Permissions permissionsFromMode(std::uint32_t mode)
{
    using P = QFileDevice::Permission;
    static const std::array<std::pair<std::uint32_t, QFileDevice::Permissions>, 9> kBits{{
        {0400, P::ReadOwner | P::ReadUser},
        {0200, P::WriteOwner | P::WriteUser},
        {0100, P::ExeOwner | P::ExeUser},
        {0040, P::ReadGroup},
        {0020, P::WriteGroup},
        {0010, P::ExeGroup},
        {0004, P::ReadOther},
        {0002, P::WriteOther},
        {0001, P::ExeOther},
    }};
    QFileDevice::Permissions permissions;
    for (const auto& [bit, flags] : kBits) {
        if ((mode & bit) != 0) {
            permissions |= flags;
        }
    }
    return permissions;
}

} // namespace orvane::launcher
