#pragma once

// Where things added to the scene land. New entities go in front of the fly camera:
// on the ground (y = 0) where the view meets it close by, otherwise a few metres
// ahead. A drop on the viewport lands where the ray under the pointer meets the
// ground, unless that is far away or behind, then a little along the ray. Pure
// functions of the camera or ray; thread-safe.

#include <glm/vec3.hpp>

#include <orvane/editor/Export.h>

namespace orvane {
struct Ray;
}

namespace orvane::editor {

// `forward` is the camera's unit view direction; `position` its place in metres.
ORVANE_EDITOR_API glm::vec3 placementSpot(const glm::vec3& position, const glm::vec3& forward);

// The world point of a drop along `ray` (unit direction).
ORVANE_EDITOR_API glm::vec3 dropPoint(const Ray& ray);

} // namespace orvane::editor
