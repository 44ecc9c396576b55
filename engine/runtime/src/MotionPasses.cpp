/*
 * Moves entities in two passes that differ in what they carry from step to step. Rotators build on
 * the rotation already stored in the transform, so their result adds up call by call. Oscillators
 * compute the position afresh from simulated time and a remembered rest position, so the caller
 * must keep the same map between steps.
 */
#include "MotionPasses.h"

#include <cmath>
#include <numbers>

#include <glm/ext/quaternion_trigonometric.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <orvane/assets/EulerAngles.h>
#include <orvane/core/MathUtils.h>
#include <orvane/scene/BehaviourComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneComponents.h>
#include <orvane/scene/SceneMirror.h>

namespace orvane {

namespace {

constexpr float kMinRotatorAxisLength = 1e-6f;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

} // namespace

void runRotators(Scene& scene, float dt)
{
    scene.registry().view<const RotatorComponent, TransformComponent>().each(
        [dt](const RotatorComponent& rotator, TransformComponent& transform) {
            const float length = glm::length(rotator.axis);
            if (length < kMinRotatorAxisLength || rotator.speed == 0.0f) {
                return;
            }
            // Speed 90 at dt 1/60 turns 1.5 degrees.
            const glm::mat3 turn =
                glm::mat3_cast(glm::angleAxis(rotator.speed * dt * kRadiansPerDegree, rotator.axis / length));
            // Turning after the entity's own rotation takes the axis in its local frame.
            transform.rotation = eulerDegreesFromMatrix(eulerDegreesToMatrix(transform.rotation) * turn);
        });
}

void runOscillators(Scene& scene, OscillatorRestPositions& restPositions, double time)
{
    Registry& registry = scene.registry();
    SceneMirror<OscillatorComponent>(registry).dropStale(restPositions);
    registry.view<const OscillatorComponent, TransformComponent>().each(
        [&](Entity entity, const OscillatorComponent& oscillator, TransformComponent& transform) {
            // Later calls keep the first recorded value, so an already displaced position never
            // becomes the rest.
            const glm::vec3 rest = restPositions.try_emplace(entity, transform.position).first->second;
            // Written negated so that a NaN period stops here too.
            if (!(oscillator.period > 0.0f)) {
                return;
            }
            // Period 2, phase 0 and time 0.5 give 0.25 turns, a sine of 1 and the full offset.
            const double turns = time / static_cast<double>(oscillator.period) + static_cast<double>(oscillator.phase);
            transform.position = rest + oscillator.offset * static_cast<float>(std::sin(kTwoPi * turns));
        });
}

} // namespace orvane
