#pragma once

// A camera that can view the scene. Scene::primaryCamera picks the one flagged
// primary (or else the first one) in hierarchy order.

namespace orvane {

struct CameraComponent {
    float fov = 60.0f;   // field of view in degrees
    float near = 0.05f;  // near-plane distance
    bool primary = true; // marks the camera that views the scene
};

} // namespace orvane
