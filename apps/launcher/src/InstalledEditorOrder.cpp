/*
 * Sorts a list of editors in place by version.
 */
#include "InstalledEditorOrder.h"

#include <algorithm>

#include <orvane/launcher/Version.h>

namespace orvane::launcher {

void sortNewestFirst(std::vector<InstalledEditor>& editors)
{
    // The comparison must stay strict (> 0): with >= 0, equal versions would break the ordering
    // that std::stable_sort requires.
    std::stable_sort(editors.begin(), editors.end(), [](const InstalledEditor& a, const InstalledEditor& b) {
        return compareVersions(a.version, b.version) > 0;
    });
}

} // namespace orvane::launcher
