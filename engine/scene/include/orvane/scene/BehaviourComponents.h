#pragma once

// What moves an entity on its own: a script behaviour, a navigation agent and the
// two simple motions (constant rotation, oscillation). Plain records; each member
// is named after its field key, and its initialiser is the default a newly added
// component has.

#include <string>

#include <glm/vec3.hpp>

namespace orvane {

struct ScriptComponent {
    std::string behaviour;  // a C++ behaviour class name, a ".lua" script or a ".ograph" graph
    std::string parameters; // free text handed to the behaviour
};

struct NavAgentComponent {
    float speed = 3.5f;
    float acceleration = 10.0f;
    float radius = 0.4f;
    float height = 1.8f;
};

// Moves the entity back and forth along "offset".
struct OscillatorComponent {
    glm::vec3 offset{0.0f, 2.0f, 0.0f};
    float period = 4.0f; // seconds
    float phase = 0.0f;  // fraction of a period
};

// Turns the entity about "axis" in its local frame.
struct RotatorComponent {
    glm::vec3 axis{0.0f, 1.0f, 0.0f};
    float speed = 45.0f; // degrees per second
};

} // namespace orvane
