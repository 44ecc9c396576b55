/*
 * Runs a Simulation over small scenes and checks what its fixed steps do to components, to the HUD
 * and debug lists and to scripted behaviours. The table-driven timing and motion tests build a new
 * scene and simulation for each row, so no clock or leftover time passes from one row to the next.
 * They step the simulation, then read the result back from the scene's registry, since the
 * simulation writes straight into the components. The script tests use a SimulationProject
 * instead, and setScripts decides whether a script runner exists at all.
 */
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glm/ext/matrix_relational.hpp>
#include <glm/ext/quaternion_trigonometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

#include <orvane/assets/EulerAngles.h>
#include <orvane/runtime/DebugDraw.h>
#include <orvane/runtime/HudCanvas.h>
#include <orvane/runtime/Simulation.h>
#include <orvane/scene/BehaviourComponents.h>

#include "SimulationFixture.h"
#include "scripting/ScriptScenes.h"
#include "scripting/TestBehaviours.h"

namespace orvane::test {
namespace {

// A step length is taken as given only when it is a finite number above zero.
TEST(Simulation, StepLengthIsTheGivenOneOrASixtieth)
{
    struct Case {
        const char* name;
        double step;
        double expected;
    };
    // NaN and infinity each need a row: a test for `step <= 0` lets NaN through because every
    // comparison with it is false, and a test for `step > 0` lets infinity through.
    const Case cases[] = {
        {"zero", 0.0, kSixtieth},
        {"negative", -1.0, kSixtieth},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), kSixtieth},
        {"infinite", std::numeric_limits<double>::infinity(), kSixtieth},
        {"fiftieth", 0.02, 0.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene("step");
        const Simulation simulation(scene, c.step);
        EXPECT_EQ(simulation.fixedStep(), c.expected);
    }
}

// advance collects elapsed time and returns how many whole steps it ran. A jump of one second is
// worth sixty steps, but eight run and the next call with 0.0 runs none, so the other 52 are
// dropped rather than queued. A fraction of a step is kept: half a step plus eight steps runs
// eight, and another half then completes one more.
TEST(Simulation, AdvanceRunsWhatTheElapsedTimeAllowsAtMostEightSteps)
{
    struct Call {
        double elapsed;
        int steps;
    };
    struct Case {
        const char* name;
        std::vector<Call> calls;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Three thirds of a step can add up to slightly less than a step in binary floating point, so
    // the comparison inside advance needs a small tolerance for the third call to return 1.
    const std::vector<Case> cases = {
        {"nothing", {{0.0, 0}}},
        {"one step", {{kSixtieth, 1}, {0.0, 0}}},
        {"a second is capped to eight steps", {{1.0, 8}, {0.0, 0}}},
        {"negative and NaN add nothing", {{-1.0, 0}, {nan, 0}, {kSixtieth, 1}}},
        {"thirds add up despite rounding", {{kSixtieth / 3.0, 0}, {kSixtieth / 3.0, 0}, {kSixtieth / 3.0, 1}}},
        {"the capped remainder runs later", {{kSixtieth / 2.0, 0}, {8.0 * kSixtieth, 8}, {kSixtieth / 2.0, 1}}},
        {"a backlog runs eight at a time", {{8.0 * kSixtieth, 8}, {8.0 * kSixtieth, 8}, {0.0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene("advance");
        Simulation simulation(scene, kSixtieth);
        int total = 0;
        for (const Call& call : c.calls) {
            EXPECT_EQ(simulation.advance(call.elapsed), call.steps) << "elapsed " << call.elapsed;
            total += call.steps;
        }
        // Simulated time follows the steps that ran, not the time passed in: the one-second row
        // ends at 8/60, about 0.133 seconds. The tolerance allows for rounding when the clock is
        // built up by addition.
        EXPECT_NEAR(simulation.simulatedSeconds(), total * kSixtieth, 1e-12);
    }
}

// The rotation a rotator of `speed` degrees per second about the local axis should
// give after one step from `start`.
glm::mat3 turnedLocally(const glm::vec3& start, const glm::vec3& axis, float degrees)
{
    // Multiplying on the right applies the turn before the start rotation, which makes the axis a
    // local one; the other order would turn about the world's axis. angleAxis expects a unit axis,
    // hence the normalize.
    return eulerDegreesToMatrix(start) * glm::mat3_cast(glm::angleAxis(glm::radians(degrees), glm::normalize(axis)));
}

// Compares rotation matrices rather than angles, because different Euler triples can describe the
// same rotation.
TEST(Simulation, RotatorsTurnAboutTheirAxisInTheEntitysOwnFrame)
{
    // 90 degrees per second over sixty steps is 1.5 degrees for each step.
    constexpr float kDegreesPerStep = 90.0f / 60.0f;
    struct Case {
        const char* name;
        glm::vec3 start;
        RotatorComponent rotator;
        glm::mat3 expected;
    };
    // Pitched by 30 degrees, the entity's own y axis no longer matches the world's, so turning
    // about the wrong one gives a different matrix. From an unrotated start both would agree.
    const glm::vec3 pitched{30.0f, 0.0f, 0.0f};
    // A zero axis has no direction and normalising it would give NaN, so that row expects the
    // start rotation unchanged.
    const Case cases[] = {
        {"90 degrees per second about y", {}, {{0, 1, 0}, 90.0f}, turnedLocally({}, {0, 1, 0}, kDegreesPerStep)},
        {"a long axis counts as its direction", {}, {{0, 3, 0}, 90.0f}, turnedLocally({}, {0, 1, 0}, kDegreesPerStep)},
        {"pitched: the axis is the entity's own y",
         pitched,
         {{0, 1, 0}, 90.0f},
         turnedLocally(pitched, {0, 1, 0}, kDegreesPerStep)},
        {"zero axis", pitched, {{0, 0, 0}, 90.0f}, eulerDegreesToMatrix(pitched)},
        {"zero speed", pitched, {{0, 1, 0}, 0.0f}, eulerDegreesToMatrix(pitched)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene("rotators");
        const Entity entity = scene.createEntity("spinner");
        transformOf(scene, entity).rotation = c.start;
        transformOf(scene, entity).position = {1.0f, 2.0f, 3.0f};
        scene.registry().emplace<RotatorComponent>(entity, c.rotator);
        Simulation simulation(scene, kSixtieth);
        simulation.step();
        const TransformComponent& transform = transformOf(scene, entity);
        EXPECT_TRUE(glm::all(glm::equal(eulerDegreesToMatrix(transform.rotation), c.expected, 1e-5f)));
        EXPECT_EQ(transform.position, glm::vec3(1.0f, 2.0f, 3.0f));
    }
    // The plain case in angles: y grows by 1.5 degrees a step.
    Scene scene("rotators");
    const Entity entity = scene.createEntity("spinner");
    scene.registry().emplace<RotatorComponent>(entity, RotatorComponent{{0, 1, 0}, 90.0f});
    Simulation simulation(scene, kSixtieth);
    // Four steps of 1.5 degrees add up to the 6.0 expected for y.
    stepTimes(simulation, 4);
    EXPECT_NEAR(transformOf(scene, entity).rotation.y, 6.0f, 1e-4f);
    EXPECT_NEAR(transformOf(scene, entity).rotation.x, 0.0f, 1e-5f);
    EXPECT_NEAR(transformOf(scene, entity).rotation.z, 0.0f, 1e-5f);
}

// The offset along the axis is sin(2 pi (t / period + phase)), where t already includes the step
// being run: the first step uses 1/60, not 0. With period 1 and phase 0, step 15 has t = 0.25, so
// the sine is 1 and y reaches 3.0.
TEST(Simulation, OscillatorsSwingAroundTheirRestPositionWithTheCurrentStepCounted)
{
    struct Case {
        const char* name;
        OscillatorComponent oscillator;
        double (*wave)(double t);
    };
    // A phase of 0.25 starts near the top of the swing, so the first step already moves the entity
    // by almost 1. A period of zero cannot be divided by and must leave the entity at rest, even
    // though its phase alone would give an offset of 1.
    const Case cases[] = {
        {"period 1, phase 0", {{0, 1, 0}, 1.0f, 0.0f}, [](double t) { return std::sin(2.0 * std::numbers::pi * t); }},
        {"period 2, quarter phase",
         {{0, 1, 0}, 2.0f, 0.25f},
         [](double t) { return std::sin(2.0 * std::numbers::pi * (t / 2.0 + 0.25)); }},
        {"period 0 stays at rest", {{0, 1, 0}, 0.0f, 0.25f}, [](double) { return 0.0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene("oscillators");
        const Entity entity = scene.createEntity("bob");
        transformOf(scene, entity).position = {1.0f, 2.0f, 3.0f};
        scene.registry().emplace<OscillatorComponent>(entity, c.oscillator);
        Simulation simulation(scene, kSixtieth);
        for (int step = 1; step <= 20; ++step) {
            simulation.step();
            const glm::vec3 position = transformOf(scene, entity).position;
            // The position is stored as float while the wave is computed in double, hence the
            // tolerance. The axis has no x or z part, so those two must stay exactly equal.
            EXPECT_NEAR(position.y, 2.0 + c.wave(step * kSixtieth), 1e-5) << "step " << step;
            EXPECT_EQ(position.x, 1.0f);
            EXPECT_EQ(position.z, 3.0f);
        }
    }
}

// The rest position belongs to one stay of the component on the entity, so removing and adding it
// again must take the position found then.
TEST(Simulation, AnOscillatorAddedAgainRecordsItsRestPositionAgain)
{
    Scene scene("oscillators");
    const Entity entity = scene.createEntity("bob");
    const OscillatorComponent oscillator{{0, 1, 0}, 1.0f, 0.0f};
    scene.registry().emplace<OscillatorComponent>(entity, oscillator);
    Simulation simulation(scene, kSixtieth);
    stepTimes(simulation, 10);

    scene.registry().remove<OscillatorComponent>(entity);
    // This is step 11, run while the component is absent. The entity is then moved, so that a rest
    // position left over from the first ten steps would show.
    simulation.step();
    transformOf(scene, entity).position = {5.0f, 10.0f, 0.0f};
    scene.registry().emplace<OscillatorComponent>(entity, oscillator);
    simulation.step();
    // The wave uses the simulation's clock, which did not restart with the component: at step 12
    // the sine of 72 degrees gives y of about 10.951. A clock restarted for the component would
    // give about 10.105.
    EXPECT_NEAR(transformOf(scene, entity).position.y, 10.0 + std::sin(2.0 * std::numbers::pi * 12.0 * kSixtieth),
                1e-5);
    EXPECT_EQ(transformOf(scene, entity).position.x, 5.0f);
}

TEST(Simulation, WithoutARunnerTheHudAndDebugListsStayAndNothingIsAsked)
{
    SimulationProject project;
    project.scene.createEntity("plain");
    Simulation simulation(project.scene, kSixtieth);
    // No library and no script component: still no runner.
    simulation.setScripts(nullptr, &project.input);
    // These entries are put in by the owner. It is the runner that clears the HUD each step, so
    // without one they must survive all three steps.
    simulation.hud().addRect({0, 0}, {10, 10}, glm::vec4(1.0f));
    simulation.debugDraw().addLine(glm::vec3(0.0f), glm::vec3(1.0f), glm::vec4(1.0f));
    simulation.setGameMenuOpen(true);
    stepTimes(simulation, 3);
    EXPECT_EQ(simulation.hud().rects.size(), 1u);
    EXPECT_EQ(simulation.debugDraw().lines.size(), 1u);
    EXPECT_EQ(simulation.takeGameMenuRequest(), 0);
    EXPECT_EQ(simulation.scriptInstances(), 0u);
}

TEST(Simulation, SetScriptsMakesARunnerForScriptedScenesAndReloadsAnExistingOne)
{
    SimulationProject project;
    // The script component has to be in the scene before setScripts is called, as it is what
    // brings a runner into being while the library is null.
    addScripted(project.scene, "mover", "Mover");
    TestBehaviours behaviours({{.name = "Mover"}});
    Simulation simulation(project.scene, kSixtieth);

    // A script component without a library: a runner that reports the behaviour and
    // clears the HUD each step.
    simulation.setScripts(nullptr, &project.input);
    simulation.hud().addRect({0, 0}, {10, 10}, glm::vec4(1.0f));
    simulation.step();
    EXPECT_TRUE(simulation.hud().empty());
    EXPECT_EQ(simulation.scriptInstances(), 0u);

    // Then the library arrives: the runner reloads and makes the instance at once.
    simulation.setScripts(behaviours.module, &project.input);
    // Counted before any step, which shows that setScripts itself makes the instance; the step
    // after it then gives exactly one update.
    EXPECT_EQ(simulation.scriptInstances(), 1u);
    simulation.step();
    EXPECT_EQ(behaviours.entities("update").size(), 1u);
}

TEST(Simulation, GameMenuRequestsAndStateTravelBetweenBehavioursAndTheOwner)
{
    SimulationProject project;
    addScripted(project.scene, "pause", "Pause");
    int ask = -1; // the menu call a behaviour makes next: 0 main page, 2 settings, 1 is it open
    std::vector<int> answers;
    // The lambda captures by reference, so each row changes the next question through `ask`
    // without making a new behaviour.
    TestBehaviours behaviours({{.name = "Pause", .update = [&](TestBehaviours::Instance& self, float) {
                                    answers.push_back(self.api->gameMenu(self.api->user, ask));
                                    return 0;
                                }}});
    // One simulation serves all the rows, so a request that was not cleared when taken would spill
    // into the next row.
    Simulation simulation(project.scene, kSixtieth);
    simulation.setScripts(behaviours.module, &project.input);

    struct Case {
        int ask;
        bool open;
        int request; // what the owner takes after the step
        int answer;  // what the behaviour got
    };
    // Asking for the main page leaves request 1 and for the settings request 2. Asking whether the
    // menu is open leaves no request, and its answer follows the flag the owner set.
    const Case cases[] = {{0, false, 1, 1}, {2, false, 2, 1}, {1, true, 0, 1}, {1, false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ask);
        ask = c.ask;
        // The flag must be set before the step, because the behaviour asks during it.
        simulation.setGameMenuOpen(c.open);
        simulation.step();
        EXPECT_EQ(answers.back(), c.answer);
        EXPECT_EQ(simulation.takeGameMenuRequest(), c.request);
        // Taking a request clears it, so a second take gives 0.
        EXPECT_EQ(simulation.takeGameMenuRequest(), 0);
    }
}

} // namespace
} // namespace orvane::test
