// Descriptions of the physics components: rigid body, collider, character
// controller, joint, ragdoll and vehicle.

#include <orvane/scene/PhysicsComponents.h>

#include "BuiltinDescriptions.h"

namespace orvane {

namespace {
using R = ComponentRegistry;
} // namespace

// The key given to R::describe and to each field is what documents store and what applyComponent
// looks up. After a key is renamed, the old key in a saved document is skipped without a warning
// and the field keeps the value it had. Display labels are not written to documents, so they can
// change without affecting saved data.
ComponentDesc describeRigidBody()
{
    using C = RigidBodyComponent;
    ComponentDesc desc = R::describe<C>("RigidBody", "Rigid Body");
    // Ranges also govern loading: applyComponent replaces a value outside them with the field's
    // default and does not clamp it. A saved mass of 0 lies below 0.001, so the body gets the
    // default mass and a warning. Narrowing a range therefore changes how existing documents load.
    // Motion is stored as an integer, not as its label.
    desc.fields = {
        withOptions(R::field(&C::motion, "motion", "Motion", FieldKind::Enum), {"Static", "Kinematic", "Dynamic"}),
        withRange(R::field(&C::mass, "mass", "Mass (kg)", FieldKind::Float), 0.001f, 1000000.0f, 0.1f),
        withRange(R::field(&C::friction, "friction", "Friction", FieldKind::Float), 0.0f, 1.0f, 0.01f),
        withRange(R::field(&C::restitution, "restitution", "Bounciness", FieldKind::Float), 0.0f, 1.0f, 0.01f),
        withRange(R::field(&C::linearDamping, "linearDamping", "Linear Damping", FieldKind::Float), 0.0f, 10.0f, 0.01f),
        withRange(R::field(&C::angularDamping, "angularDamping", "Angular Damping", FieldKind::Float), 0.0f, 10.0f,
                  0.01f),
        withRange(R::field(&C::gravityFactor, "gravityFactor", "Gravity Factor", FieldKind::Float), -10.0f, 10.0f,
                  0.05f),
    };
    return desc;
}

ComponentDesc describeCollider()
{
    using C = ColliderComponent;
    ComponentDesc desc = R::describe<C>("Collider", "Collider");
    // Size, radius and height are all described whatever shape is chosen, so documents carry the
    // three together. Height may be 0, while size and radius start at 0.001. Offset is given no
    // range, only the Vec3 form of three numbers.
    desc.fields = {
        withOptions(R::field(&C::shape, "shape", "Shape", FieldKind::Enum), {"Box", "Sphere", "Capsule"}),
        withRange(R::field(&C::size, "size", "Box Size", FieldKind::Vec3), 0.001f, 100000.0f, 0.05f),
        withRange(R::field(&C::radius, "radius", "Radius", FieldKind::Float), 0.001f, 100000.0f, 0.01f),
        withRange(R::field(&C::height, "height", "Height", FieldKind::Float), 0.0f, 100000.0f, 0.05f),
        R::field(&C::offset, "offset", "Offset", FieldKind::Vec3),
        R::field(&C::isTrigger, "isTrigger", "Is Trigger", FieldKind::Bool),
    };
    return desc;
}

ComponentDesc describeCharacterController()
{
    using C = CharacterControllerComponent;
    ComponentDesc desc = R::describe<C>("CharacterController", "Character Controller");
    // Each range covers one field alone and says nothing about how height and radius relate. Max
    // slope ends at 89, so 90 in a document brings back the default.
    desc.fields = {
        withRange(R::field(&C::height, "height", "Height", FieldKind::Float), 0.2f, 20.0f, 0.05f),
        withRange(R::field(&C::radius, "radius", "Radius", FieldKind::Float), 0.05f, 5.0f, 0.01f),
        withRange(R::field(&C::maxSlope, "maxSlope", "Max Slope (deg)", FieldKind::Float), 0.0f, 89.0f, 1.0f),
        withRange(R::field(&C::stepHeight, "stepHeight", "Step Height", FieldKind::Float), 0.0f, 2.0f, 0.01f),
        withRange(R::field(&C::gravityFactor, "gravityFactor", "Gravity Factor", FieldKind::Float), -10.0f, 10.0f,
                  0.05f),
    };
    return desc;
}

ComponentDesc describeJoint()
{
    using C = JointComponent;
    ComponentDesc desc = R::describe<C>("Joint", "Joint");
    // The fields of all joint types share one list, and documents store them whichever type is
    // selected. connectedTo is Text, so a document must give a JSON string; a number there is
    // warned about and skipped, leaving the field as it was.
    desc.fields = {
        withOptions(R::field(&C::type, "type", "Type", FieldKind::Enum),
                    {"Fixed", "Hinge", "Ball", "Slider", "Distance"}),
        R::field(&C::connectedTo, "connectedTo", "Connected To", FieldKind::Text),
        R::field(&C::anchor, "anchor", "Anchor", FieldKind::Vec3),
        R::field(&C::axis, "axis", "Axis", FieldKind::Vec3),
        R::field(&C::limits, "limits", "Limits", FieldKind::Bool),
        withRange(R::field(&C::minLimit, "minLimit", "Min Limit", FieldKind::Float), -180.0f, 180.0f, 0.5f),
        withRange(R::field(&C::maxLimit, "maxLimit", "Max Limit", FieldKind::Float), -180.0f, 180.0f, 0.5f),
        withRange(R::field(&C::minDistance, "minDistance", "Min Distance", FieldKind::Float), 0.0f, 1000.0f, 0.05f),
        withRange(R::field(&C::maxDistance, "maxDistance", "Max Distance", FieldKind::Float), 0.0f, 1000.0f, 0.05f),
        withRange(R::field(&C::spring, "spring", "Spring (Hz)", FieldKind::Float), 0.0f, 100.0f, 0.1f),
        withRange(R::field(&C::motorSpeed, "motorSpeed", "Motor Speed", FieldKind::Float), -10000.0f, 10000.0f, 1.0f),
        withRange(R::field(&C::motorForce, "motorForce", "Motor Force", FieldKind::Float), 0.0f, 10000000.0f, 1.0f),
    };
    return desc;
}

ComponentDesc describeRagdoll()
{
    using C = RagdollComponent;
    ComponentDesc desc = R::describe<C>("Ragdoll", "Ragdoll");
    // The mass floor is higher than a rigid body's: 0.05 is kept there but falls back to the
    // default here.
    desc.fields = {
        R::field(&C::active, "active", "Active", FieldKind::Bool),
        withRange(R::field(&C::mass, "mass", "Mass (kg)", FieldKind::Float), 0.1f, 10000.0f, 0.5f),
    };
    return desc;
}

ComponentDesc describeVehicle()
{
    using C = VehicleComponent;
    ComponentDesc desc = R::describe<C>("Vehicle", "Vehicle");
    // Wheel radius and width must be above zero, while suspension, torque and steering may be 0. A
    // saved steering value of 85 loads as the default, not as the upper bound of 80.
    desc.fields = {
        withRange(R::field(&C::wheelRadius, "wheelRadius", "Wheel Radius", FieldKind::Float), 0.05f, 5.0f, 0.01f),
        withRange(R::field(&C::wheelWidth, "wheelWidth", "Wheel Width", FieldKind::Float), 0.02f, 3.0f, 0.01f),
        withRange(R::field(&C::suspensionLength, "suspensionLength", "Suspension", FieldKind::Float), 0.0f, 3.0f,
                  0.01f),
        withRange(R::field(&C::engineTorque, "engineTorque", "Engine Torque", FieldKind::Float), 0.0f, 100000.0f,
                  10.0f),
        withRange(R::field(&C::maxSteer, "maxSteer", "Max Steer", FieldKind::Float), 0.0f, 80.0f, 0.5f),
    };
    return desc;
}

} // namespace orvane
