#pragma once

// Relative pointer motion where the program cannot move the pointer (Wayland): while
// locked, the pointer stays put and its motion is gathered for mouse look.
//
// This build binds no relative-pointer protocol, so create() gives an empty owner on
// every platform and the viewport skips its pointer-lock steps; on native Wayland the
// look then steers by ordinary pointer motion without recentring.

#include <memory>

#include <glm/vec2.hpp>

namespace orvane::app {

class WaylandPointerLock {
public:
    // Empty when the platform offers no relative-pointer lock.
    static std::unique_ptr<WaylandPointerLock> create();
    ~WaylandPointerLock();

    WaylandPointerLock(const WaylandPointerLock&) = delete;
    WaylandPointerLock& operator=(const WaylandPointerLock&) = delete;

    // Confines the pointer and starts gathering motion; false when the compositor refuses.
    bool lock();
    void unlock();
    bool isActive() const;
    // The motion gathered since the last call, in logical pixels.
    glm::vec2 takeMotion();

private:
    struct State;
    explicit WaylandPointerLock(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
};

} // namespace orvane::app
