#pragma once

// How much of a body's collision shape lies below a water plane, and where the centre
// of that part is. Jolt computes this per shape; Bullet has nothing like it, so this
// is our own: exact for spheres (a spherical cap) and boxes, and for capsules exact on
// a fine tessellation (which the total volume uses too, so their ratio stays right).
// Other shapes count as their bounding box. The volume below a plane is summed from
// the shape's surface triangles clipped to the plane, as tetrahedra with their apex on
// the plane, so the water-line cap adds nothing and needs no building.
// Pure functions: thread-safe, never fail.

#include <glm/vec3.hpp>

class btCollisionShape;

namespace orvane::physics {

struct SubmergedVolume {
    float total = 0.0f;              // volume of the whole shape
    float submerged = 0.0f;          // of the part below the plane
    glm::vec3 centre{0.0f, 0.0f, 0.0f}; // of the part below the plane
};

// In the shape's own frame: the plane passes through `point` with the unit normal
// `up`; "below" is the side `up` points away from.
SubmergedVolume submergedVolume(const btCollisionShape& shape, const glm::vec3& point, const glm::vec3& up);

} // namespace orvane::physics
