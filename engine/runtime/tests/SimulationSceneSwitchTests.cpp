// Scene switches asked for by behaviours, and the systems behaviours reach after the
// simulation replaced them.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/core/Logger.h>
#include <orvane/runtime/AudioWorld.h>
#include <orvane/runtime/Simulation.h>
#include <orvane/scene/AnimationComponents.h>
#include <orvane/scene/PhysicsComponents.h>
#include <orvane/test/Files.h>
#include <orvane/test/LogCapture.h>

#include "SimulationFixture.h"
#include "scripting/ScriptScenes.h"
#include "scripting/TestBehaviours.h"
#include "services/animation/AnimationTestModel.h"
#include "services/audio/AudioClips.h"
#include "services/physics/PhysicsScenes.h"

namespace orvane::test {
namespace {

using Instance = TestBehaviours::Instance;

// ASSERT macros need a void function, so a failed creation is reported with EXPECT and the caller
// gets null. Handing that null to setAudio leaves the simulation without sound, and the test runs
// on to fail at its own checks.
std::unique_ptr<AudioWorld> makeOfflineWorld(Scene& scene, const std::filesystem::path& root)
{
    auto world = AudioWorld::create(scene, {root, false});
    EXPECT_TRUE(world.has_value()) << world.error().message;
    return world ? std::move(*world) : nullptr;
}

// Matches whole log texts, not parts: a line with anything added before or after the wanted text
// does not count.
bool hasText(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// A running scene with a "switcher" behaviour that asks for `request` when it is set,
// and a sound source; the project holds "Scenes/next.oscene" with one "arrival"
// behaviour and no sound.
struct SwitchingGame {
    // Runs after all members exist, so the simulation already refers to the project's scene while
    // that scene is still being filled. Project root, scripts and audio are set before the first
    // step.
    SwitchingGame()
    {
        audio_tests::writeTone(project.folder / "tone.wav", {});
        // This scene lives only until the constructor ends; what the tests load later is the file
        // saved from it.
        Scene next("next");
        addScripted(next, "arrival", "Arrival");
        saveSceneFile(next, project.folder / "Scenes" / "next.oscene");

        addScripted(project.scene, "switcher", "Switcher");
        Entity speaker{};
        audio_tests::addSource(project.scene, speaker, "tone.wav");
        simulation.setProjectRoot(project.folder.path());
        simulation.setScripts(behaviours.module, &project.input);
        simulation.setAudio(makeOfflineWorld(project.scene, project.folder.path()));
        // Two steps create the switcher's instance and put the clock at 2/60 s. The tests count on
        // both: a clock that was reset can be told from one that ran on.
        stepTimes(simulation, 2);
    }

    // The order of these members matters. The simulation refers to the scene and uses the
    // behaviours, so it is declared last and destroyed first. The update lambda keeps this, so a
    // game must stay where it was built.
    SimulationProject project;
    std::string request;
    TestBehaviours behaviours{{{.name = "Switcher",
                                .update =
                                    [this](Instance& self, float) {
                                        if (!request.empty()) {
                                            self.api->loadScene(self.api->user, request.c_str());
                                            // Cleared after the call, because the pointer from
                                            // c_str must stay valid during it. Clearing also makes
                                            // it one request: the next update asks for nothing.
                                            request.clear();
                                        }
                                        return 0;
                                    }},
                               {.name = "Arrival"}}};
    Simulation simulation{project.scene, kSixtieth};
};

TEST(SimulationSceneSwitch, RefusedAndMissingScenesChangeNothing)
{
    SwitchingGame game;
    Simulation& simulation = game.simulation;
    // Kept only to compare addresses afterwards: a switch that got as far as replacing the audio
    // world would show as another pointer.
    const AudioWorld* audio = simulation.audio();
    const auto entities = game.project.scene.entityCount();
    struct Case {
        const char* request;
        std::string message; // whole, or the start before the loader's reason
        bool whole;
    };
    // Refusals quote the request as it was written, so the empty one leaves two spaces in its
    // message. "Scenes/../../outside.oscene" starts inside the project, but its first ".." cancels
    // "Scenes" and the second leaves the root. Load failures name the normal form instead, so
    // "Scenes/./missing.oscene" is reported without the dot.
    const Case cases[] = {
        {"..", "loadScene: .. is not inside the project", true},
        {"../outside.oscene", "loadScene: ../outside.oscene is not inside the project", true},
        {"Scenes/../../outside.oscene", "loadScene: Scenes/../../outside.oscene is not inside the project", true},
        {"/etc/outside.oscene", "loadScene: /etc/outside.oscene is not inside the project", true},
        {"", "loadScene:  is not inside the project", true},
        {"Scenes/missing.oscene", "loadScene Scenes/missing.oscene: ", false},
        {"Scenes/./missing.oscene", "loadScene Scenes/missing.oscene: ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        // Called from outside a step, the failure comes back as a result; when a behaviour asks,
        // it ends up in the log.
        const auto result = simulation.loadScene(c.request);
        ASSERT_FALSE(result.has_value());
        if (c.whole) {
            EXPECT_EQ(result.error().message, c.message);
        } else {
            EXPECT_TRUE(result.error().message.starts_with(c.message)) << result.error().message;
            // A longer message than the prefix proves that the loader's own reason was appended.
            EXPECT_GT(result.error().message.size(), c.message.size());
        }
    }
    EXPECT_EQ(simulation.sceneLoads(), 0u);
    EXPECT_TRUE(simulation.loadedScene().empty());
    // A successful load sets the clock back to zero, so the two steps still showing mean that no
    // refused request got that far.
    EXPECT_DOUBLE_EQ(simulation.simulatedSeconds(), 2 * kSixtieth);
    EXPECT_EQ(simulation.audio(), audio);
    EXPECT_EQ(simulation.scriptInstances(), 1u);
    EXPECT_EQ(game.project.scene.entityCount(), entities);
    EXPECT_NE(findNamed(game.project.scene, "switcher"), nullEntity);
}

TEST(SimulationSceneSwitch, ABehavioursRequestReplacesTheSceneAndStartsItAfresh)
{
    SwitchingGame game;
    Simulation& simulation = game.simulation;
    Scene& scene = game.project.scene;
    LogCapture log;
    game.request = "Scenes/next.oscene";
    simulation.step();

    EXPECT_EQ(simulation.sceneLoads(), 1u);
    EXPECT_EQ(simulation.loadedScene(), std::filesystem::path("Scenes/next.oscene"));
    // Compared exactly, since the clock is reset rather than summed. The step that asked for the
    // switch must not leave its own 1/60 s on the new scene.
    EXPECT_EQ(simulation.simulatedSeconds(), 0.0);
    EXPECT_TRUE(hasText(log.texts(LogLevel::Info, "Simulation"), "loaded scene Scenes/next.oscene"));
    EXPECT_EQ(findNamed(scene, "switcher"), nullEntity);
    const Entity arrival = findNamed(scene, "arrival");
    ASSERT_NE(arrival, nullEntity);
    // The old scene had sound, so the new one gets an audio world too.
    EXPECT_NE(simulation.audio(), nullptr);
    // Behaviours of the old scene are gone; the new scene's come with the next step.
    EXPECT_EQ(game.behaviours.live, 0);
    EXPECT_EQ(simulation.scriptInstances(), 0u);

    // The calls list also holds what the old scene's switcher did, so its length now marks where
    // the next step's calls begin.
    const std::size_t before = game.behaviours.calls.size();
    simulation.step();
    EXPECT_EQ(simulation.scriptInstances(), 1u);
    const std::vector<BehaviourCall> made(game.behaviours.calls.begin() + static_cast<std::ptrdiff_t>(before),
                                          game.behaviours.calls.end());
    const std::uint64_t arrived = handleOf(arrival);
    // The whole list is compared, so a late call to the old switcher would fail here too. The new
    // behaviour is created, started and updated within one step.
    EXPECT_EQ(made, (std::vector<BehaviourCall>{{"create", "Arrival", arrived, 0},
                                                {"start", "Arrival", arrived, 0},
                                                {"update", "Arrival", arrived, 0}}));
    EXPECT_DOUBLE_EQ(simulation.simulatedSeconds(), kSixtieth);

    // A path in another spelling is stored in normal form.
    ASSERT_TRUE(simulation.loadScene("Scenes/./sub/../next.oscene").has_value());
    // The dot drops out and "sub/.." cancels, leaving "Scenes/next.oscene", although the project
    // has no "sub" folder.
    EXPECT_EQ(simulation.loadedScene(), std::filesystem::path("Scenes/next.oscene"));
    // Loading the scene that is already running counts as another load.
    EXPECT_EQ(simulation.sceneLoads(), 2u);
}

TEST(SimulationSceneSwitch, AFailedSwitchInAStepIsLoggedAndTheSceneRunsOn)
{
    SwitchingGame game;
    writeFileBytes(game.project.folder / "Scenes" / "broken.oscene", "{ not a scene");
    LogCapture log;
    game.request = "Scenes/broken.oscene";
    game.simulation.step();

    const auto errors = log.texts(LogLevel::Error, "Simulation");
    // Stops the test here on another count, because the next line reads the first element.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with("loadScene Scenes/broken.oscene: ")) << errors[0];
    EXPECT_EQ(game.simulation.sceneLoads(), 0u);
    EXPECT_NE(findNamed(game.project.scene, "switcher"), nullEntity);
    game.simulation.step();
    // Two steps from the constructor, the one with the failed switch and one more: a failed switch
    // costs no simulated time.
    EXPECT_DOUBLE_EQ(game.simulation.simulatedSeconds(), 4 * kSixtieth);
}

// What one behaviour's calls into the sound, save, animation and physics systems
// answered in one step (1: the system took the call).
struct Reached {
    int sound = 0;
    int save = 0;
    int animation = 0;
    int physics = 0;

    // Lets EXPECT_EQ compare all four answers at once.
    bool operator==(const Reached&) const = default;
};

// GoogleTest finds this through the type's namespace and prints a failed comparison with named
// answers.
void PrintTo(const Reached& reached, std::ostream* out)
{
    *out << "{sound " << reached.sound << ", save " << reached.save << ", animation " << reached.animation
         << ", physics " << reached.physics << "}";
}

constexpr Reached kAllReached{1, 1, 1, 1};

TEST(SimulationSceneSwitch, BehavioursReachTheSystemsThatReplacedTheOldOnes)
{
    SimulationProject project;
    const std::filesystem::path& root = project.folder.path();
    audio_tests::writeTone(root / "tone.wav", {});
    runtime_tests::writeAnimationTestModel(root);
    Scene& scene = project.scene;
    runtime_tests::addFloor(scene);
    Entity hero{};
    audio_tests::addSource(scene, hero, "tone.wav");
    scene.registry().emplace<ScriptComponent>(hero, ScriptComponent{"User", ""});
    scene.registry().emplace<ColliderComponent>(hero, runtime_tests::boxCollider(glm::vec3(1.0f)));
    scene.registry().emplace<RigidBodyComponent>(hero);
    scene.registry().emplace<AnimatorComponent>(hero, AnimatorComponent{.model = "rig.gltf"});
    const Entity bone = scene.createEntity("bone", Uuid(), hero);
    scene.registry().emplace<ModelNodeComponent>(bone, ModelNodeComponent{1});
    // Saved before any step has run, so the file holds the hero as built here, with everything the
    // four calls need after the reload.
    saveSceneFile(scene, root / "Scenes" / "again.oscene");

    std::vector<Reached> reached;
    TestBehaviours behaviours({{.name = "User", .update = [&](Instance& self, float) {
                                    const script::EngineApi& api = *self.api;
                                    const float up[3] = {0.0f, 1.0f, 0.0f};
                                    // Braces evaluate their elements from left to right, so the
                                    // answers land in the fields in declaration order.
                                    reached.push_back({
                                        api.sound(api.user, self.entity, 1),
                                        api.save(api.user, 0, "score", nullptr, 1.0, nullptr, 0, nullptr),
                                        api.animation(api.user, self.entity, "lift", 1),
                                        api.addForce(api.user, self.entity, up, 1),
                                    });
                                    return 0;
                                }}});
    // A world that already made its voices, so a play in the coming step finds one.
    const auto readyWorld = [&] {
        auto world = makeOfflineWorld(scene, root);
        world->update();
        return world;
    };

    Simulation simulation(scene, kSixtieth);
    simulation.setProjectRoot(root);
    simulation.setSaveFile(root, "first.json");
    simulation.setScripts(behaviours.module, &project.input);
    simulation.setAudio(readyWorld());
    simulation.step();
    EXPECT_EQ(reached.back(), kAllReached);

    simulation.setAudio(readyWorld());
    simulation.step();
    EXPECT_EQ(reached.back(), kAllReached);
    // The answer alone could come from a system that is no longer in use; this shows that the
    // sound plays in the new world.
    EXPECT_TRUE(simulation.audio()->isPlaying(hero));

    simulation.setSaveFile(root, "second.json");
    simulation.step();
    EXPECT_EQ(reached.back(), kAllReached);
    // The key must be in the second file: a save call still bound to the first would answer 1 as
    // well.
    EXPECT_NE(readFileBytes(root / "second.json").find("score"), std::string::npos);

    simulation.setProjectRoot(root);
    simulation.step();
    EXPECT_EQ(reached.back(), kAllReached);

    // The load replaces the entities, so the hero handle from above is not used after this; the
    // behaviour goes by its own entity.
    ASSERT_TRUE(simulation.loadScene("Scenes/again.oscene").has_value());
    // The first step makes the new audio world's voices after the behaviours ran.
    stepTimes(simulation, 2);
    EXPECT_EQ(reached.back(), kAllReached);
    // One instance, not two: the old hero's behaviour went away with its scene.
    EXPECT_EQ(behaviours.live, 1);

    simulation.setAudio(nullptr);
    simulation.step();
    // Taking the audio world away turns only the sound answer to 0; the other three systems still
    // take their calls.
    EXPECT_EQ(reached.back(), (Reached{0, 1, 1, 1}));
}

} // namespace
} // namespace orvane::test
