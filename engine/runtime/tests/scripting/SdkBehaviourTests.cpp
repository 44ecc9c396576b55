/*
 * Builds behaviour libraries, loads each as a ScriptModule and checks what their code does to a
 * scene, a log or an engine table. Most tests put script components in a scene, let a ScriptRunner
 * step it with a fixed time step, then read transforms, log texts or the instance count. The slot
 * test skips the runner and calls the module's entry points itself, with a table that only records
 * which slots were called. Each test checks that its module is not null before using it.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/core/Logger.h>
#include <orvane/scene/SceneComponents.h>
#include <orvane/script/EngineApi.h>
#include <orvane/script/ScriptModule.h>
#include <orvane/script/ScriptRunner.h>
#include <orvane/test/LogCapture.h>

#include "scripting/GameLibraries.h"
#include "scripting/ScriptScenes.h"

// Behaviours written against the SDK headers, compiled into game libraries as a
// project's are, and run by the real loader and runner.

namespace orvane::test {
namespace {

// Keeps the build folder together with the module loaded from it. Members are destroyed in reverse
// order, so this reference to the module is dropped before the folder object goes.
class SdkLibrary {
public:
    explicit SdkLibrary(const char* module)
    {
        build_.build(module);
        auto loaded = ScriptModule::load(build_.library(), build_.loadFolder());
        // A constructor cannot use ASSERT, which returns from the function, so a failed load is
        // reported here and leaves module_ null. The tests stop on that null themselves.
        EXPECT_TRUE(loaded.has_value()) << (loaded ? "" : loaded.error().message);
        module_ = loaded.value_or(nullptr);
    }
    const std::shared_ptr<ScriptModule>& module() const { return module_; }

private:
    GameBuildFolder build_;
    std::shared_ptr<ScriptModule> module_;
};

TEST(SdkBehaviours, SetPositionMovesTheEntity)
{
    SdkLibrary library("behaviours");
    ASSERT_NE(library.module(), nullptr);
    Scene scene("sdk");
    const Entity mover = addScripted(scene, "mover", "Mover");
    scene.registry().get<TransformComponent>(mover).position = {5.0f, 1.0f, -2.0f};
    ScriptRunner runner(scene, library.module(), nullptr);
    runner.update(kScriptStep, 0.0);
    runner.update(kScriptStep, kScriptStep);
    EXPECT_EQ(scene.registry().get<TransformComponent>(mover).position, glm::vec3(7.0f, 1.0f, -2.0f));
}

TEST(SdkBehaviours, AnExceptionDisablesOnlyItsBehaviourAndItsTextIsLogged)
{
    struct Case {
        const char* behaviour;
        std::string error;
    };
    // The timer case is reported under update, because timers run as part of that phase. A failed
    // constructor has its own message, with neither the entity's name nor a disabled note, since
    // no instance ever existed.
    const std::vector<Case> cases = {
        {"ThrowsInUpdate", "ThrowsInUpdate.update on 'it' failed: the update went wrong - behaviour disabled"},
        {"ThrowsInTimer", "ThrowsInTimer.update on 'it' failed: the timer went wrong - behaviour disabled"},
        {"ThrowsInStart", "ThrowsInStart.start on 'it' failed: unknown exception - behaviour disabled"},
        {"ThrowsInConstructor", "creating ThrowsInConstructor failed: cannot be made"},
    };
    SdkLibrary library("throwing");
    ASSERT_NE(library.module(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        Scene scene("throwing");
        addScripted(scene, "it", c.behaviour);
        // Capturing starts before the runner exists, so errors from creating the behaviour are
        // caught too. The second update shows that a disabled behaviour stays quiet: another
        // failure would add a second text and break the comparison.
        LogCapture log;
        ScriptRunner runner(scene, library.module(), nullptr);
        runner.update(kScriptStep, 0.0);
        runner.update(kScriptStep, kScriptStep);
        EXPECT_EQ(log.texts(LogLevel::Error, "Script"), std::vector<std::string>{c.error});
        EXPECT_EQ(runner.instanceCount(), 0u);
    }
}

TEST(SdkBehaviours, TimersRunBeforeUpdateAtMostOncePerStep)
{
    SdkLibrary library("behaviours");
    ASSERT_NE(library.module(), nullptr);
    Scene scene("timers");
    addScripted(scene, "probe", "TimerProbe");
    LogCapture log;
    ScriptRunner runner(scene, library.module(), nullptr);
    // The steps run at times 0, 1/60 and 2/60, and should log "every, update", then "every, after,
    // update", then "every, update".
    for (int step = 0; step < 3; ++step) {
        runner.update(kScriptStep, step * kScriptStep);
    }
    // every(0.005) fires once a step although three intervals pass; after(0.03) fires
    // in the second step (2 x 1/60 s); the cancelled timer never.
    EXPECT_EQ(log.texts(LogLevel::Info, "Script"),
              (std::vector<std::string>{"every", "update", "every", "after", "update", "every", "update"}));
}

// An engine table whose every slot records its own number and answers 0.
class SlotRecorder {
public:
    SlotRecorder()
    {
        api_.version = script::kEngineApiVersion;
        // The callbacks get back to this object through the user pointer, so a copied recorder
        // would still write into the one it was copied from.
        api_.user = this;
        fill<0>(api_.log);
        fill<1>(api_.find);
        fill<2>(api_.name);
        fill<3>(api_.getTransform);
        fill<4>(api_.setTransform);
        fill<5>(api_.keyDown);
        fill<6>(api_.time);
        fill<7>(api_.getVelocity);
        fill<8>(api_.setVelocity);
        fill<9>(api_.addForce);
        fill<10>(api_.raycast);
        fill<11>(api_.clone);
        fill<12>(api_.destroy);
        fill<13>(api_.mouseDown);
        fill<14>(api_.mouseDelta);
        fill<15>(api_.parameter);
        fill<16>(api_.sound);
        fill<17>(api_.spawn);
        fill<18>(api_.animation);
        fill<19>(api_.character);
        fill<20>(api_.drawRect);
        fill<21>(api_.drawText);
        fill<22>(api_.screenSize);
        fill<23>(api_.findAll);
        fill<24>(api_.loadScene);
        fill<25>(api_.setMaterial);
        fill<26>(api_.setColor);
        fill<27>(api_.mousePosition);
        fill<28>(api_.inputEdge);
        fill<29>(api_.ui);
        fill<30>(api_.uiStyle);
        fill<31>(api_.drawTextAligned);
        fill<32>(api_.particles);
        fill<33>(api_.debugDraw);
        fill<34>(api_.animationBlend);
        fill<35>(api_.navigation);
        fill<36>(api_.input);
        fill<37>(api_.save);
        fill<38>(api_.vehicle);
        fill<39>(api_.ragdoll);
        fill<40>(api_.localize);
        fill<41>(api_.gameMenu);
        fill<42>(api_.timeline);
        fill<43>(api_.animParam);
        fill<44>(api_.animState);
        fill<45>(api_.audioBus);
    }

    const script::EngineApi& api() const { return api_; }

    // The slots in call order, a slot called twice in a row (a text asked for its
    // length, then copied) counted once.
    std::vector<int> slots() const
    {
        std::vector<int> calls = calls_;
        // Only neighbours are merged: calls 2, 2, 3 become 2, 3, but 2, 3, 2 stays as it is and
        // fails the order check.
        calls.erase(std::unique(calls.begin(), calls.end()), calls.end());
        return calls;
    }

private:
    template <int Slot, typename Result, typename... Args>
    static Result record(void* user, Args...)
    {
        static_cast<SlotRecorder*>(user)->calls_.push_back(Slot);
        return Result();  // void() is valid for a void slot, void{} only in newer compilers
    }

    // Deduces the result and argument types from the slot itself, so record is instantiated with
    // exactly that signature and no slot's parameters are spelled out here.
    template <int Slot, typename Result, typename... Args>
    static void fill(Result (*&slot)(void*, Args...))
    {
        slot = &record<Slot, Result, Args...>;
    }

    script::EngineApi api_{};
    std::vector<int> calls_;
};

TEST(SdkBehaviours, TheSdkCallsTheEngineTableSlotsInTheEnginesOrder)
{
    SdkLibrary library("behaviours");
    ASSERT_NE(library.module(), nullptr);
    const ScriptModule::EntryPoints& entry = library.module()->entryPoints();
    SlotRecorder recorder;
    // No scene stands behind this table. The recorder ignores its arguments, so the entity number
    // 7 needs no matching entity.
    void* probe = entry.create(library.module()->find("SlotProbe"), &recorder.api(), 7);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(entry.start(probe), 0) << entry.lastError();
    entry.destroy(probe);

    // Slots 0 to 45 make 46 entries. A new table slot needs a fill line with the next number, a
    // larger count here and a call at the matching place in SlotProbe.
    std::vector<int> expected(46);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(recorder.slots(), expected);
}

TEST(SdkBehaviours, ThePlatformerTemplateBuildsAndItsCameraFollowsThePlayer)
{
    SdkLibrary library("platformer");
    ASSERT_NE(library.module(), nullptr);
    EXPECT_EQ(library.module()->names(), (std::vector<std::string>{"Player", "FollowCamera"}));

    Scene scene("platformer");
    const Entity player = addScripted(scene, "Player", "Player");
    const Entity camera = addScripted(scene, "Camera", "FollowCamera");
    scene.registry().get<TransformComponent>(player).position = {0.0f, 0.0f, -20.0f};
    ScriptRunner runner(scene, library.module(), nullptr);
    runner.update(kScriptStep, 0.0);

    // One step moves the same share of the way to its place behind and above the player.
    const glm::vec3 target{0.0f, 4.5f, -12.5f};
    // With a rate of 6 per second and a step of 1/60 s the share is 1 - exp(-0.1), about 0.095.
    // Starting from the origin, the camera should reach about y = 0.43 and z = -1.19.
    const float share = 1.0f - std::exp(-6.0f * kScriptStep);
    const glm::vec3 moved = scene.registry().get<TransformComponent>(camera).position;
    EXPECT_NEAR(moved.x, 0.0f, 1e-6f);
    EXPECT_NEAR(moved.y, target.y * share, 1e-5f);
    EXPECT_NEAR(moved.z, target.z * share, 1e-5f);
    EXPECT_EQ(runner.instanceCount(), 2u);
}

} // namespace
} // namespace orvane::test
