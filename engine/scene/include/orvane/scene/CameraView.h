#pragma once

// What everything that draws or picks a scene looks through: a view matrix, a
// reverse-Z projection and the camera's parameters, as one plain value.
//
// The projection convention of the whole engine lives here: right-handed world with
// Y up, cameras looking down their local -Z, a perspective whose depth is 1 on the
// near plane and falls towards 0 at infinity (no far plane), and clip-space Y
// pointing down. Matrices are column-major and apply to column vectors.
//
// The makers clamp their inputs rather than fail: a field of view outside [1, 179]
// degrees, a near plane below 0.0001 and an aspect of 0 or less are brought into
// range. Pure functions of their arguments (sceneCameraView reads the scene);
// callable from any thread that may read the scene.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <orvane/scene/Export.h>
#include <orvane/scene/Fwd.h>

namespace orvane {

struct CameraView {
    glm::mat4 view{1.0f};       // world to camera space
    glm::mat4 projection{1.0f}; // camera to clip space
    glm::vec3 position{0.0f};   // camera position in world space
    float fovY = 1.0f;          // vertical field of view in radians
    float nearPlane = 0.05f;
    float aspect = 1.0f;        // width over height
};

// Reverse-Z perspective with an infinitely distant far plane and Y flipped: clip w
// is minus the camera-space z and clip z the near distance, so depth = near / distance.
ORVANE_SCENE_API glm::mat4 perspectiveReverseZ(float fovY, float aspect, float nearPlane);

// The view through a world matrix. Scale in the matrix never reaches the view: its
// axes are normalised first. A matrix with a zero-length or non-finite axis (an
// entity scaled by 0) has no orientation; its view keeps the position and looks down
// world -Z.
ORVANE_SCENE_API CameraView makeCameraView(const glm::mat4& world, float fovDegrees, float nearPlane, float aspect);

// Through the scene's primary camera (its world matrix computed now from the
// transform chain), or, in a scene without cameras, from (0, 3, 8) towards
// (0, 0.5, 0) with a field of view of 60 degrees and a near plane of 0.05.
ORVANE_SCENE_API CameraView sceneCameraView(const Scene& scene, float aspect);

} // namespace orvane
