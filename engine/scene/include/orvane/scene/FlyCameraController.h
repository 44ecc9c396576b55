#pragma once

// The free-flying camera of the editor viewport and of the player when the scene
// has no camera: a position, a yaw and a pitch in degrees, moved and turned by one
// frame of input at a time.
//
// Invariants: yaw stays in (-360, 360) (a floating remainder by 360), pitch in
// [-89, 89], speed in [0.05, 500] units per second; every setter keeps them. Yaw 0
// looks down world -Z; positive pitch looks up.
//
// Right mouse button held: the mouse turns the camera, scrolling scales the speed,
// keys move it. Otherwise the middle button pans, scrolling dollies, and keys move
// it only with keyboardWithoutMouse (and LeftCtrl up). Nothing fails. A plain value
// owned by one thread.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <orvane/scene/CameraView.h>
#include <orvane/scene/Export.h>

namespace orvane {

class InputState;

class ORVANE_SCENE_API FlyCameraController {
public:
    static constexpr float kMaxPitch = 89.0f;
    static constexpr float kMinSpeed = 0.05f;
    static constexpr float kMaxSpeed = 500.0f;

    float fovDegrees = 60.0f;
    float nearPlane = 0.05f;
    float lookSensitivity = 0.15f; // degrees of turn per unit of mouse movement
    bool keyboardWithoutMouse = false;

    const glm::vec3& position() const { return position_; }
    float yaw() const { return yaw_; }
    float pitch() const { return pitch_; }
    float speed() const { return speed_; }

    // The unit view direction and the horizontal unit right vector.
    glm::vec3 forward() const;
    glm::vec3 right() const;
    // right × forward: the camera's up, tilted with the pitch.
    glm::vec3 up() const;

    // Translation to the position × rotation about Y by yaw × rotation about X by pitch.
    glm::mat4 worldMatrix() const;
    CameraView view(float aspect) const;

    void setPosition(const glm::vec3& position);
    void setRotation(float yaw, float pitch);
    void setSpeed(float speed);
    // Turns to face a world point; nothing changes for a point at the camera.
    void lookAt(const glm::vec3& target);

    // One frame of input; dt in seconds scales key movement only.
    void update(const InputState& input, float dt);

private:
    void moveFromKeys(const InputState& input, bool looking, float dt);

    glm::vec3 position_{0.0f, 2.0f, 6.0f};
    float yaw_ = 0.0f;
    float pitch_ = -10.0f;
    float speed_ = 4.0f;
};

} // namespace orvane
