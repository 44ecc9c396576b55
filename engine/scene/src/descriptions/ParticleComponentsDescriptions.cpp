// Description of the particle emitter.

#include <orvane/scene/ParticleComponents.h>

#include "BuiltinDescriptions.h"

namespace orvane {

namespace {
using R = ComponentRegistry;
} // namespace

// Each range limits its row alone, not the combination: a rate of 100000 with a lifetime of 120
// seconds would mean 12 million live particles, far above the largest maxParticles of 100000.
ComponentDesc describeParticleEmitter()
{
    using C = ParticleEmitterComponent;
    ComponentDesc desc = R::describe<C>("ParticleEmitter", "Particle Emitter");
    // Rate and burst may be 0, but maxParticles starts at 1 and lifetime at 0.01, so zero is out
    // of range for those two. Both variations run from 0 to 1, not in the units of the value they
    // vary. Gravity accepts either sign. Colour and alpha are separate rows, so a fade changes the
    // alpha pair without touching the colours. The shape and blend names follow the order of their
    // enum values, so a new name has to take the position of its value.
    desc.fields = {
        R::field(&C::playing, "playing", "Playing", FieldKind::Bool),
        withRange(R::field(&C::rate, "rate", "Rate (/s)", FieldKind::Float), 0.0f, 100000.0f, 1.0f),
        withRange(R::field(&C::burst, "burst", "Burst", FieldKind::Int), 0.0f, 100000.0f, 1.0f),
        withRange(R::field(&C::maxParticles, "maxParticles", "Max Particles", FieldKind::Int), 1.0f, 100000.0f, 10.0f),
        withRange(R::field(&C::lifetime, "lifetime", "Lifetime (s)", FieldKind::Float), 0.01f, 120.0f, 0.05f),
        withRange(R::field(&C::lifetimeVariation, "lifetimeVariation", "Lifetime Variation", FieldKind::Float), 0.0f,
                  1.0f, 0.01f),
        withRange(R::field(&C::speed, "speed", "Speed", FieldKind::Float), 0.0f, 1000.0f, 0.05f),
        withRange(R::field(&C::speedVariation, "speedVariation", "Speed Variation", FieldKind::Float), 0.0f, 1.0f,
                  0.01f),
        withRange(R::field(&C::spread, "spread", "Spread", FieldKind::Float), 0.0f, 180.0f, 0.5f),
        withOptions(R::field(&C::shape, "shape", "Shape", FieldKind::Enum), {"Point", "Sphere", "Box"}),
        withRange(R::field(&C::shapeSize, "shapeSize", "Shape Size", FieldKind::Float), 0.0f, 1000.0f, 0.01f),
        withRange(R::field(&C::gravity, "gravity", "Gravity", FieldKind::Float), -10.0f, 10.0f, 0.01f),
        withRange(R::field(&C::drag, "drag", "Drag", FieldKind::Float), 0.0f, 100.0f, 0.01f),
        withRange(R::field(&C::startSize, "startSize", "Start Size", FieldKind::Float), 0.0f, 1000.0f, 0.01f),
        withRange(R::field(&C::endSize, "endSize", "End Size", FieldKind::Float), 0.0f, 1000.0f, 0.01f),
        R::field(&C::startColor, "startColor", "Start Color", FieldKind::Color),
        R::field(&C::endColor, "endColor", "End Color", FieldKind::Color),
        withRange(R::field(&C::startAlpha, "startAlpha", "Start Alpha", FieldKind::Float), 0.0f, 1.0f, 0.01f),
        withRange(R::field(&C::endAlpha, "endAlpha", "End Alpha", FieldKind::Float), 0.0f, 1.0f, 0.01f),
        withRange(R::field(&C::intensity, "intensity", "Intensity", FieldKind::Float), 0.0f, 1000.0f, 0.05f),
        withOptions(R::field(&C::blend, "blend", "Blend", FieldKind::Enum), {"Alpha", "Additive"}),
        R::field(&C::worldSpace, "worldSpace", "World Space", FieldKind::Bool),
    };
    return desc;
}

} // namespace orvane
