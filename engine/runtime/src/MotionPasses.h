#pragma once

// The two motions a scene describes without code: rotators turn their entity about
// an axis of its own frame, oscillators move it back and forth along an offset around
// the position it had when the pass first saw it. Both walk only the entities that
// carry the motion and a transform, and write the local transform.

#include <unordered_map>

#include <glm/vec3.hpp>

#include <orvane/scene/Entity.h>
#include <orvane/scene/Fwd.h>

namespace orvane {

// Rest positions of the oscillating entities, keyed by entity.
using OscillatorRestPositions = std::unordered_map<Entity, glm::vec3>;

// Turns every rotator's entity by speed x dt degrees about its axis, taken in the
// entity's local frame. A zero axis or speed leaves the entity alone.
void runRotators(Scene& scene, float dt);

// Forgets the rest positions of entities that are gone or lost their oscillator,
// records the position of every oscillator not seen before, and places each entity
// at rest + offset x sin(2 pi (time / period + phase)). `time` is the simulated time
// at the end of the step; a period that is not positive leaves the entity at rest.
void runOscillators(Scene& scene, OscillatorRestPositions& restPositions, double time);

} // namespace orvane
