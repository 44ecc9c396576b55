#pragma once

// What the physics world builds bodies from: rigid bodies, collision shapes,
// character controllers, joints, ragdolls and vehicles. Plain records; each member
// is named after its field key, and its initialiser is the default a newly added
// component has.

#include <cstdint>
#include <string>

#include <glm/vec3.hpp>

namespace orvane {

enum class BodyMotion : std::int32_t {
    Static = 0,
    Kinematic = 1,
    Dynamic = 2,
};

enum class ColliderShape : std::int32_t {
    Box = 0,
    Sphere = 1,
    Capsule = 2,
};

enum class JointType : std::int32_t {
    Fixed = 0,
    Hinge = 1,
    Ball = 2,
    Slider = 3,
    Distance = 4,
};

struct RigidBodyComponent {
    BodyMotion motion = BodyMotion::Dynamic;
    float mass = 1.0f; // kilograms
    float friction = 0.5f;
    float restitution = 0.1f;
    float linearDamping = 0.05f;
    float angularDamping = 0.05f;
    float gravityFactor = 1.0f;
};

// "size" serves the box (full size), "radius" and "height" the sphere and capsule;
// "offset" moves the shape from the entity's origin.
struct ColliderComponent {
    ColliderShape shape = ColliderShape::Box;
    glm::vec3 size{1.0f, 1.0f, 1.0f};
    float radius = 0.5f;
    float height = 1.0f;
    glm::vec3 offset{0.0f, 0.0f, 0.0f};
    bool isTrigger = false;
};

struct CharacterControllerComponent {
    float height = 1.8f;
    float radius = 0.3f;
    float maxSlope = 50.0f; // degrees
    float stepHeight = 0.35f;
    float gravityFactor = 1.0f;
};

struct JointComponent {
    JointType type = JointType::Hinge;
    std::string connectedTo; // name of the entity whose body the joint connects to
    glm::vec3 anchor{0.0f, 0.0f, 0.0f};
    glm::vec3 axis{0.0f, 1.0f, 0.0f};
    bool limits = false;
    float minLimit = -45.0f;
    float maxLimit = 45.0f;
    float minDistance = 0.0f;
    float maxDistance = 1.0f;
    float spring = 0.0f; // hertz
    float motorSpeed = 0.0f;
    float motorForce = 0.0f;
};

struct RagdollComponent {
    bool active = false;
    float mass = 70.0f; // kilograms, whole body
};

struct VehicleComponent {
    float wheelRadius = 0.35f;
    float wheelWidth = 0.25f;
    float suspensionLength = 0.3f;
    float engineTorque = 500.0f;
    float maxSteer = 30.0f; // degrees
};

} // namespace orvane
