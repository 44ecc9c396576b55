#include "viewport/WaylandPointerLock.h"

#include <utility>

namespace orvane::app {

// What a lock keeps between calls; a protocol binding would add its objects here.
struct WaylandPointerLock::State {
    bool active = false;
    glm::vec2 motion{0.0f};
};

std::unique_ptr<WaylandPointerLock> WaylandPointerLock::create()
{
    return nullptr; // no relative-pointer protocol is bound in this build
}

WaylandPointerLock::WaylandPointerLock(std::unique_ptr<State> state) : state_(std::move(state)) {}

WaylandPointerLock::~WaylandPointerLock() = default;

bool WaylandPointerLock::lock()
{
    // Without a protocol binding there is no compositor to grant the lock.
    state_->active = false;
    return false;
}

void WaylandPointerLock::unlock()
{
    state_->active = false;
}

bool WaylandPointerLock::isActive() const
{
    return state_->active;
}

glm::vec2 WaylandPointerLock::takeMotion()
{
    return std::exchange(state_->motion, glm::vec2{0.0f});
}

} // namespace orvane::app
