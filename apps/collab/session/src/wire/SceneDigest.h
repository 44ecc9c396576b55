#pragma once

// A short fingerprint of a scene document that host and participants compute on
// their own copies to notice drift: the first 20 lower-case hexadecimal digits of the
// SHA-1 of the document's compact text with every object's members in ascending byte
// order of their keys. It detects accidental differences, not tampering. Pure;
// thread-safe.
//
// Pass a nlohmann::json (whose objects keep their keys sorted), never an ordered_json.

#include <QString>
#include <nlohmann/json_fwd.hpp>

#include <orvane/collab/Export.h>

namespace orvane::collab {

ORVANE_COLLAB_API QString sceneDigest(const nlohmann::json& scene);

} // namespace orvane::collab
