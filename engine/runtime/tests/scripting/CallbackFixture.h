#pragma once

// A scene with one scripted entity ("probe", parameters "speed = 2.5; jump=4") whose
// behaviour keeps the engine table it was given, after the runner's first step, so a
// test can call the callbacks as behaviours do. Services are installed by the tests
// that need them.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/input/InputState.h>
#include <orvane/scene/Scene.h>
#include <orvane/script/EngineApi.h>
#include <orvane/script/ScriptRunner.h>

#include "scripting/ScriptScenes.h"
#include "scripting/TestBehaviours.h"

namespace orvane::test {

class CallbackTest : public ::testing::Test {
protected:
    CallbackTest()
    {
        const Entity gone = scene.createEntity("gone");
        removed = handleOf(gone);
        scene.destroyEntity(gone);
        runner.update(kScriptStep, 0.0);
    }

    void* user() const { return api->user; }
    std::uint64_t probeHandle() const { return handleOf(probe); }

    // Values that name no live entity: none, a removed entity, the probe with a high
    // bit set (must never act on the probe) and a null handle.
    std::vector<std::uint64_t> deadHandles() const
    {
        return {script::kNoEntity, removed, (std::uint64_t{1} << 32) | probeHandle(), 0xFFFF'FFFFu};
    }

    InputState input;
    Scene scene{"callbacks"};
    Entity probe = addScripted(scene, "probe", "Probe", "speed = 2.5; jump=4");
    std::uint64_t removed = 0;
    const script::EngineApi* api = nullptr;
    TestBehaviours behaviours{{{.name = "Probe", .create = [this](TestBehaviours::Instance& instance) {
                                    api = instance.api;
                                    return true;
                                }}}};
    ScriptRunner runner{scene, behaviours.module, &input};
};

// The same without input or services: what behaviours get from a bare runner.
struct BareProbe {
    BareProbe() { runner.update(kScriptStep, 0.0); }

    Scene scene{"bare"};
    Entity probe = addScripted(scene, "probe", "Probe");
    const script::EngineApi* api = nullptr;
    TestBehaviours behaviours{{{.name = "Probe", .create = [this](TestBehaviours::Instance& instance) {
                                    api = instance.api;
                                    return true;
                                }}}};
    ScriptRunner runner{scene, behaviours.module, nullptr};
};

} // namespace orvane::test
