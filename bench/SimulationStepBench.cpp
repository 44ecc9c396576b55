// Times Simulation::step against a hand-written loop that calls the same systems
// directly, in the same order, on an identical second copy of the scene: the
// behaviour runner (after clearing the HUD and debug lists), a plain rotator loop and
// a plain oscillator loop, timelines, world transforms, navigation, physics, world
// transforms again, the contact dispatch, the save-data flush, particles and audio.
// The ratio is what the simulation adds per step: its pass over the oscillators'
// rest positions, the checks of which systems exist and the calls between them.
//
// Scenes of 250, 1,000 and 4,000 entities: dynamic boxes dropped onto a floor,
// rotators, oscillators, native behaviours that move their entity, particle emitters,
// navigation agents whose behaviour walks them between two corners (both behaviours
// from a game library built beside this program, bench/modules/), and eight looping
// sound sources on an offline (loopback) audio world. Both copies step in lockstep: each
// run times a batch of steps of one side, then of the other, the side that goes
// first alternating from run to run, and yields one ratio.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <unordered_map>
#include <vector>

#include <unistd.h>

#include <glm/ext/quaternion_trigonometric.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <sndfile.h>

#include <orvane/assets/EulerAngles.h>
#include <orvane/core/Logger.h>
#include <orvane/core/MathUtils.h>
#include <orvane/runtime/AudioWorld.h>
#include <orvane/runtime/DebugDraw.h>
#include <orvane/runtime/HudCanvas.h>
#include <orvane/runtime/Localization.h>
#include <orvane/runtime/NavigationWorld.h>
#include <orvane/runtime/PhysicsWorld.h>
#include <orvane/runtime/SaveData.h>
#include <orvane/runtime/Simulation.h>
#include <orvane/runtime/TimelineSystem.h>
#include <orvane/scene/AudioComponents.h>
#include <orvane/scene/BehaviourComponents.h>
#include <orvane/scene/ParticleComponents.h>
#include <orvane/scene/ParticleSimulation.h>
#include <orvane/scene/PhysicsComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/script/ScriptModule.h>
#include <orvane/script/ScriptRunner.h>

#include "RatioSummary.h"

namespace {

using Clock = std::chrono::steady_clock;
using orvane::Entity;

// Kept in double because HandWrittenSide::step multiplies it by the step count to get the time;
// only the step length is narrowed to float.
constexpr double kStep = 1.0 / 60.0;
// Two simulated seconds at 60 steps per second, run untimed on both sides before the first
// measured batch.
constexpr int kWarmUpSteps = 120;
// One simulated second per batch. With the warm-up and 21 runs, each side ends a scene at step 120
// + 21 * 60 = 1380.
constexpr int kStepsPerRun = 60;
// An odd count, so the simulation goes first in 11 runs and the hand-written side in 10.
constexpr int kRuns = 21;
// Fixed for every scene size, so the cost of audio does not grow with the entity count.
constexpr int kSoundSources = 8;

// ----- Scenes

void writeTone(const std::filesystem::path& file)
{
    constexpr int kRate = 48000;
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    // kRate samples at kRate per second last one second, which holds 440 whole cycles of the tone,
    // so the looping sources wrap round without a jump in the wave.
    std::vector<float> samples(kRate);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] =
            0.2f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / kRate));
    }
    // For writing, libsndfile takes the rate, channels and format from info, so all three must be
    // set before the open.
    SNDFILE* handle = sf_open(file.c_str(), SFM_WRITE, &info);
    if (handle != nullptr) {
        // The length is counted in frames. With one channel a frame is one sample, so the vector's
        // size can be passed as it is.
        sf_writef_float(handle, samples.data(), static_cast<sf_count_t>(samples.size()));
        sf_close(handle);
    }
}

// A spot on a square grid of `count` cells `spacing` apart, centred on the origin.
glm::vec3 gridSpot(int index, int count, float spacing, float height)
{
    // The smallest square that holds count cells. For 75 boxes 1.5 apart, side is 9 and offset is
    // 6, so index 10 falls in column 1, row 1, at x = z = 1.5 - 6 = -4.5. count must be at least
    // 1, since side is a divisor below; callers only ask from inside loops over that same count.
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    const float offset = 0.5f * spacing * static_cast<float>(side - 1);
    return {spacing * static_cast<float>(index % side) - offset, height,
            spacing * static_cast<float>(index / side) - offset};
}

Entity addEntity(orvane::Scene& scene, const char* name, const glm::vec3& position)
{
    // createEntity already attaches a TransformComponent, so the position is written into the
    // existing one rather than emplaced.
    const Entity entity = scene.createEntity(name);
    scene.registry().get<orvane::TransformComponent>(entity).position = position;
    return entity;
}

// The same scene every time for the same count.
void buildScene(orvane::Scene& scene, int count)
{
    using namespace orvane;
    // The floor gets a collider but, unlike the boxes, no RigidBodyComponent.
    const Entity floor = addEntity(scene, "floor", {0.0f, -0.5f, 0.0f});
    scene.registry().emplace<ColliderComponent>(
        floor, ColliderComponent{.shape = ColliderShape::Box, .size = {80.0f, 1.0f, 80.0f}});
    // Integer shares of count, rounded down. For 250 they are 75, 50, 50, 25, 25 and 12, which
    // with the floor and 8 speakers makes 246 entities. Changing a share changes what the printed
    // ratios mean across sizes.
    const int boxes = count * 3 / 10;
    const int rotators = count / 5;
    const int oscillators = count / 5;
    const int movers = count / 10;
    const int emitters = count / 10;
    const int walkers = count / 20;
    for (int i = 0; i < boxes; ++i) {
        // Heights cycle through 2, 3 and 4, so the boxes do not all start level with each other.
        const Entity box = addEntity(scene, "box", gridSpot(i, boxes, 1.5f, 2.0f + static_cast<float>(i % 3)));
        scene.registry().emplace<ColliderComponent>(
            box, ColliderComponent{.shape = ColliderShape::Box, .size = {0.8f, 0.8f, 0.8f}});
        scene.registry().emplace<RigidBodyComponent>(box);
    }
    for (int i = 0; i < rotators; ++i) {
        const Entity spinner = addEntity(scene, "spinner", gridSpot(i, rotators, 2.0f, 6.0f));
        // Speeds run from 45 to 51 degrees per second. The axis is not of unit length, so whoever
        // applies it has to normalise it.
        scene.registry().emplace<RotatorComponent>(spinner, RotatorComponent{{0.3f, 1.0f, 0.1f}, 45.0f + i % 7});
    }
    for (int i = 0; i < oscillators; ++i) {
        const Entity bob = addEntity(scene, "bob", gridSpot(i, oscillators, 2.0f, 8.0f));
        // Periods of 2 to 6 seconds and phases of 0 to 0.9 turns spread the swings over ten
        // combinations. Entity 13, for example, gets period 5 and phase 0.3.
        scene.registry().emplace<OscillatorComponent>(
            bob, OscillatorComponent{{0.0f, 1.0f, 0.0f}, 2.0f + static_cast<float>(i % 5), 0.1f * (i % 10)});
    }
    for (int i = 0; i < movers; ++i) {
        const Entity mover = addEntity(scene, "mover", gridSpot(i, movers, 2.0f, 10.0f));
        scene.registry().emplace<ScriptComponent>(mover, ScriptComponent{"Mover", ""});
    }
    for (int i = 0; i < emitters; ++i) {
        const Entity emitter = addEntity(scene, "emitter", gridSpot(i, emitters, 3.0f, 12.0f));
        scene.registry().emplace<ParticleEmitterComponent>(emitter, ParticleEmitterComponent{.maxParticles = 100});
    }
    for (int i = 0; i < walkers; ++i) {
        const Entity walker = addEntity(scene, "walker", gridSpot(i, walkers, 2.0f, 0.0f));
        scene.registry().emplace<NavAgentComponent>(walker);
        scene.registry().emplace<ScriptComponent>(walker, ScriptComponent{"Walker", ""});
    }
    for (int i = 0; i < kSoundSources; ++i) {
        const Entity speaker = addEntity(scene, "speaker", gridSpot(i, kSoundSources, 6.0f, 1.0f));
        // The clip name is relative to the project root, so main writes the tone there before
        // either side is built.
        scene.registry().emplace<AudioSourceComponent>(speaker,
                                                       AudioSourceComponent{.audioClip = "tone.wav", .loop = true});
    }
}

// An audio world is bound to the scene it is created with, so each side makes its own. On failure
// the reason is printed and null is returned; otherwise ownership moves to the caller.
std::unique_ptr<orvane::AudioWorld> offlineAudio(orvane::Scene& scene, const std::filesystem::path& root)
{
    auto world = orvane::AudioWorld::create(scene, {root, false});
    if (!world) {
        std::fprintf(stderr, "%s\n", world.error().message.c_str());
        return nullptr;
    }
    return std::move(*world);
}

// ----- The two sides

struct SimulationSide {
    SimulationSide(int count, const std::filesystem::path& root, const std::shared_ptr<orvane::ScriptModule>& module)
    {
        // The scene is filled before the simulation is constructed over it, as the other side does
        // with its systems.
        buildScene(scene, count);
        simulation = std::make_unique<orvane::Simulation>(scene, kStep);
        simulation->setProjectRoot(root);
        // Both sides share one root, so each needs its own save file name; with a common name they
        // would write over each other's data.
        simulation->setSaveFile(root, "simulation-save.json");
        simulation->setScripts(module, nullptr);
        simulation->setAudio(offlineAudio(scene, root));
    }

    void step() { simulation->step(); }

    // Declared before the simulation so that it is destroyed after it.
    orvane::Scene scene{"simulation"};
    std::unique_ptr<orvane::Simulation> simulation;
};

// The same systems over the second copy, called one after the other as a game loop
// written by hand would.
struct HandWrittenSide {
    // Builds each system before the runner is handed raw pointers to it; the get() calls below
    // need the objects to exist already. The runner does not own them, so they must outlive it,
    // which the member order ensures.
    HandWrittenSide(int count, const std::filesystem::path& root, const std::shared_ptr<orvane::ScriptModule>& module)
    {
        using namespace orvane;
        buildScene(scene, count);
        navigation = std::make_unique<NavigationWorld>(scene);
        navigation->setProjectRoot(root);
        localization.load(root);
        timelines = std::make_unique<TimelineSystem>(scene, root);
        physics = std::make_unique<PhysicsWorld>(scene);
        physics->setProjectRoot(root);
        audio = offlineAudio(scene, root);
        saveData = std::make_unique<SaveData>(root, "hand-written-save.json");
        runner = std::make_unique<ScriptRunner>(scene, module, nullptr);
        runner->setHud(&hud);
        runner->setDebugDraw(&debugDraw);
        runner->setPhysics(physics.get());
        runner->setAudio(audio.get());
        runner->setProjectRoot(root);
        runner->setSaveData(saveData.get());
        runner->setNavigation(navigation.get());
        runner->setLocalization(&localization);
        runner->setTimelines(timelines.get());
        // Captures this, and the runner holds the addresses of hud, debugDraw and localization, so
        // the object must stay where it was built. main keeps it as a local and passes it by
        // reference.
        startSound = [this](Entity entity) { audio->play(entity); };
    }

    void step()
    {
        using namespace orvane;
        const float dt = static_cast<float>(kStep);
        // Derived from the step count instead of summed, so rounding errors do not pile up. The
        // first step runs at time 0 and step 120 at 2 seconds.
        const double time = static_cast<double>(steps) * kStep;
        // Both lists are emptied before the behaviours run, so what they add during update lasts
        // for one step and does not accumulate.
        hud.clear();
        debugDraw.clear();
        runner->update(dt, time);

        scene.registry().view<const RotatorComponent, TransformComponent>().each(
            [dt](const RotatorComponent& rotator, TransformComponent& transform) {
                // The length is needed to normalise the axis. A near-zero axis would turn the
                // division below into infinities or NaN, so such rotators are skipped, as are
                // those with no speed.
                const float length = glm::length(rotator.axis);
                if (length < 1e-6f || rotator.speed == 0.0f) {
                    return;
                }
                // At 45 degrees per second one step turns by 45 / 60 = 0.75 degrees, converted
                // here to radians for angleAxis.
                const glm::mat3 turn =
                    glm::mat3_cast(glm::angleAxis(rotator.speed * dt * kRadiansPerDegree, rotator.axis / length));
                // Rotation is stored as Euler degrees, so it goes through a matrix and back.
                // Multiplying the turn on the right spins the entity about its own axis, not the
                // parent's.
                transform.rotation = eulerDegreesFromMatrix(eulerDegreesToMatrix(transform.rotation) * turn);
            });
        // Oscillators are placed for the end of the step, while the behaviours above were given
        // its start time.
        const double end = time + static_cast<double>(dt);
        scene.registry().view<const OscillatorComponent, TransformComponent>().each(
            [&](Entity entity, const OscillatorComponent& oscillator, TransformComponent& transform) {
                // try_emplace stores the position only the first time an entity is seen and
                // returns that stored value afterwards. Using the current position instead would
                // add each offset to the last one and make the entity drift.
                const glm::vec3 base = rest.try_emplace(entity, transform.position).first->second;
                // A zero or negative period leaves the position alone and keeps the division below
                // defined.
                if (oscillator.period > 0.0f) {
                    // With period 5 and phase 0.3, an end time of 2 gives 2 / 5 + 0.3 = 0.7 turns;
                    // the sine is about -0.951, so an entity resting at height 8 is placed near
                    // 7.049.
                    const double turns = end / oscillator.period + oscillator.phase;
                    transform.position =
                        base + oscillator.offset * static_cast<float>(std::sin(2.0 * std::numbers::pi * turns));
                }
            });

        timelines->update(dt, nullptr, startSound);
        // The behaviours, both loops and the timelines may have changed local transforms; world
        // transforms must catch up before navigation and physics run.
        scene.updateWorldTransforms();
        navigation->update(dt, physics.get());
        physics->step(dt);
        // Physics may have moved bodies, so this second pass lets the contact callbacks, particles
        // and audio see where they ended up.
        scene.updateWorldTransforms();
        // Has to follow physics->step, so that the behaviours receive the contacts of this step.
        runner->dispatchCollisions(physics->takeContacts());
        saveData->flushIfDue();
        updateParticles(scene, dt);
        audio->update();
        // Advanced only after everything that depends on this step's time has run.
        ++steps;
        // Takes any scene change the behaviours asked for and drops it, because the benchmark
        // stays in one scene.
        runner->takeSceneRequest();
    }

    // First member, so it is destroyed last, after every system that was constructed over it.
    orvane::Scene scene{"hand-written"};
    // The centre each oscillator swings about, filled during the first step rather than in the
    // constructor.
    std::unordered_map<Entity, glm::vec3> rest;
    std::unique_ptr<orvane::NavigationWorld> navigation;
    orvane::Localization localization;
    std::unique_ptr<orvane::TimelineSystem> timelines;
    std::unique_ptr<orvane::PhysicsWorld> physics;
    std::unique_ptr<orvane::AudioWorld> audio;
    std::unique_ptr<orvane::SaveData> saveData;
    orvane::HudCanvas hud;
    orvane::DebugDraw debugDraw;
    std::unique_ptr<orvane::ScriptRunner> runner; // goes before the systems it uses
    orvane::TimelineSystem::SoundStarter startSound;
    std::uint64_t steps = 0;
};

// How far apart the two copies' entities are; both do the same work only while
// this stays near 0.
float largestDifference(orvane::Scene& ours, orvane::Scene& peer)
{
    float largest = 0.0f;
    ours.registry().view<const orvane::TransformComponent>().each(
        [&](Entity entity, const orvane::TransformComponent& transform) {
            // The same entity value can be looked up in both registries because buildScene makes
            // the same calls in the same order on each side.
            const auto* other = peer.registry().tryGet<orvane::TransformComponent>(entity);
            // An entity missing from the peer gives infinity, which later comparisons cannot
            // lower. Only local positions are compared, not rotations.
            largest = other == nullptr ? std::numeric_limits<float>::infinity()
                                       : std::max(largest, glm::length(transform.position - other->position));
        });
    return largest;
}

// One template times both sides, so the loop and the clock reads around them are the same. The
// result covers the whole batch; callers divide by the step count.
template <typename Side>
double secondsFor(Side& side, int steps)
{
    const auto begin = Clock::now();
    for (int i = 0; i < steps; ++i) {
        side.step();
    }
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

} // namespace

// Loads the behaviours once, then builds, warms up and times a fresh pair of sides for each size.
// The temporary directory must exist, with the tone in it, before any side is built.
int main()
{
    orvane::Logger::instance().setMinLevel(orvane::LogLevel::Error);
    // The process id keeps two runs of the program at the same time out of each other's files.
    const auto root =
        std::filesystem::temp_directory_path() / ("orvane-bench-simulation-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    writeTone(root / "tone.wav");
    auto module = orvane::ScriptModule::load(ORVANE_BENCH_GAME_LIBRARY, root / "loaded");
    if (!module) {
        std::fprintf(stderr, "%s\n", module.error().message.c_str());
        return 1;
    }

    std::vector<orvane::bench::RatioLine> lines;
    std::printf("entities | behaviours | Simulation::step min (us) | hand-written step min (us) | copies apart (m)\n");
    for (const int count : {250, 1000, 4000}) {
        // Both sides live only inside the loop body, so their scenes and their references to the
        // module are gone before it is reset below.
        SimulationSide ours(count, root, *module);
        HandWrittenSide peer(count, root, *module);
        // Keeps one-off work, such as filling the rest positions, out of the timings. Both sides
        // must take the same number of steps here or the copies would no longer match.
        secondsFor(ours, kWarmUpSteps);
        secondsFor(peer, kWarmUpSteps);

        orvane::bench::RatioLine line{std::to_string(count) + " entities", {}};
        double oursMin = 1e30;
        double peerMin = 1e30;
        for (int run = 0; run < kRuns; ++run) {
            double oursSeconds = 0.0;
            double peerSeconds = 0.0;
            // Whichever side goes first, both advance by kStepsPerRun, so they are at the same
            // step after every run.
            if (run % 2 == 0) {
                oursSeconds = secondsFor(ours, kStepsPerRun);
                peerSeconds = secondsFor(peer, kStepsPerRun);
            } else {
                peerSeconds = secondsFor(peer, kStepsPerRun);
                oursSeconds = secondsFor(ours, kStepsPerRun);
            }
            // Above 1 means the simulation took longer: 1.03 is 3% more time than the hand-written
            // loop.
            line.ratios.push_back(oursSeconds / peerSeconds);
            oursMin = std::min(oursMin, oursSeconds);
            peerMin = std::min(peerMin, peerSeconds);
        }
        // Converts the fastest batch from seconds to microseconds per step: 0.03 s over 60 steps
        // is 500. The distance between the copies is taken after the last run, when both have done
        // equal steps.
        std::printf("%8d | %10zu | %25.1f | %26.1f | %16.6f\n", count, ours.simulation->scriptInstances(),
                    oursMin / kStepsPerRun * 1e6, peerMin / kStepsPerRun * 1e6,
                    static_cast<double>(largestDifference(ours.scene, peer.scene)));
        lines.push_back(std::move(line));
    }
    module->reset(); // unloads the library and deletes its copy
    // With an error code, remove_all reports failure through it instead of throwing, so a failed
    // clean-up does not cost the summary.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    orvane::bench::printRatioSummary(stdout, "Simulation::step / the same systems called by hand", lines);
    return 0;
}
