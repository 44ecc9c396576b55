// Descriptions of the components that move an entity on its own: script,
// navigation agent, oscillator and rotator.

#include <orvane/scene/BehaviourComponents.h>

#include "BuiltinDescriptions.h"

namespace orvane {

namespace {
using R = ComponentRegistry;
} // namespace

// Both rows are free text: no range, option list or asset kind narrows what they hold.
ComponentDesc describeScript()
{
    using C = ScriptComponent;
    ComponentDesc desc = R::describe<C>("Script", "Script");
    desc.fields = {
        R::field(&C::behaviour, "behaviour", "Behaviour", FieldKind::Text),
        R::field(&C::parameters, "parameters", "Parameters", FieldKind::Text),
    };
    return desc;
}

// Speed may be 0, which leaves an agent standing, but acceleration, radius and height all have
// limits that start above zero.
ComponentDesc describeNavAgent()
{
    using C = NavAgentComponent;
    ComponentDesc desc = R::describe<C>("NavAgent", "Nav Agent");
    desc.fields = {
        withRange(R::field(&C::speed, "speed", "Speed", FieldKind::Float), 0.0f, 100.0f, 0.1f),
        withRange(R::field(&C::acceleration, "acceleration", "Acceleration", FieldKind::Float), 0.1f, 1000.0f, 0.1f),
        withRange(R::field(&C::radius, "radius", "Radius", FieldKind::Float), 0.05f, 10.0f, 0.01f),
        withRange(R::field(&C::height, "height", "Height", FieldKind::Float), 0.1f, 20.0f, 0.05f),
    };
    return desc;
}

// The period is in seconds and its range starts at 0.05, so zero is excluded. The phase spans 0 to
// 1 and is not in seconds. The offset has no limits on its components.
ComponentDesc describeOscillator()
{
    using C = OscillatorComponent;
    ComponentDesc desc = R::describe<C>("Oscillator", "Oscillator");
    desc.fields = {
        R::field(&C::offset, "offset", "Offset", FieldKind::Vec3),
        withRange(R::field(&C::period, "period", "Period (s)", FieldKind::Float), 0.05f, 600.0f, 0.1f),
        withRange(R::field(&C::phase, "phase", "Phase", FieldKind::Float), 0.0f, 1.0f, 0.01f),
    };
    return desc;
}

// The axis has no range and is not normalised here. Speed is signed, so either direction is in
// range; the limit of 3600 degrees per second is ten turns per second.
ComponentDesc describeRotator()
{
    using C = RotatorComponent;
    ComponentDesc desc = R::describe<C>("Rotator", "Rotator");
    desc.fields = {
        R::field(&C::axis, "axis", "Axis", FieldKind::Vec3),
        withRange(R::field(&C::speed, "speed", "Speed (deg/s)", FieldKind::Float), -3600.0f, 3600.0f, 1.0f),
    };
    return desc;
}

} // namespace orvane
