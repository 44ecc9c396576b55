#pragma once

// The scene's environment settings described setting by setting, the way the
// component registry describes components: the scene files read and write the
// settings through this list and the inspector shows it, so a setting is listed
// once. Each entry names its editor group and carries a FieldDesc with the key (the
// member's name and its key in scene documents), label, kind, range, step and asset
// kind; that FieldDesc's own get and set stay empty, since the settings belong to no
// entity: the entry's get and set carry the member instead. The setter writes the
// member only from the value's alternative of the member's type and ignores any
// other; like a component setter it does not clamp to the range.
//
// Built on first use and read-only afterwards, so it may be read from any thread.

#include <functional>
#include <string>
#include <vector>

#include <orvane/scene/EnvironmentSettings.h>
#include <orvane/scene/Export.h>
#include <orvane/scene/FieldDesc.h>

namespace orvane {

struct EnvironmentFieldDesc {
    std::string group; // the group editors show it in, e.g. "Post Processing"
    FieldDesc field;
    std::function<FieldValue(const EnvironmentSettings&)> get;
    std::function<void(EnvironmentSettings&, const FieldValue&)> set;
};

// Every setting once, in the order editors show them; the settings of one group
// follow each other.
ORVANE_SCENE_API const std::vector<EnvironmentFieldDesc>& environmentFields();

} // namespace orvane
