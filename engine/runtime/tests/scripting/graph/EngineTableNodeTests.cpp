// Nodes over the runner's own engine table and a real scene: what the engine makes
// of what they ask.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/core/Logger.h>
#include <orvane/runtime/SaveData.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/script/GraphInstance.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/TempDir.h>

#include "scripting/CallbackFixture.h"
#include "scripting/graph/GraphTestSupport.h"

namespace orvane::test {
namespace {

// Runs small graphs on a probe entity through the runner's real engine table, then checks the
// scene, the log or the values read back. A test prepares the scene and the runner first, calls
// load to build the instance and then starts it or evaluates single nodes. The scene, runner,
// engine table and probe come from the base fixture, and the instance works on them for as long as
// the test lasts.
class EngineTableNodes : public CallbackTest {
protected:
    // The graph as it runs on the probe entity.
    visual::GraphInstance& load(std::string_view text)
    {
        instance = std::make_unique<visual::GraphInstance>(parseGraph(text), api, probeHandle());
        return *instance;
    }

    // Empty until load has run; a second load replaces the graph. As a member of the derived class
    // it is destroyed before the base fixture's scene and runner.
    std::unique_ptr<visual::GraphInstance> instance;
};

// Each node has to see what the one before it wrote: 0 + 1 + 1 gives 2 and 0 + 90 + 90 gives 180.
// Writes held back until the end of the step would leave 1 and 90.
TEST_F(EngineTableNodes, MovesAndTurnsAddUpOnTheEntity)
{
    const Entity crate = scene.createEntity("crate");
    load(R"({
        "nodes": [{"id": 1, "type": "event.start"},
                  {"id": 2, "type": "entity.translate", "inputs": {"entity": "crate", "offset": [1, 0, 0]}},
                  {"id": 3, "type": "entity.translate", "inputs": {"entity": "crate", "offset": [1, 0, 0]}},
                  {"id": 4, "type": "entity.rotate", "inputs": {"entity": "crate", "degrees": [0, 90, 0]}},
                  {"id": 5, "type": "entity.rotate", "inputs": {"entity": "crate", "degrees": [0, 90, 0]}}],
        "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"},
                  {"from": 2, "fromPin": "then", "to": 3, "toPin": "in"},
                  {"from": 3, "fromPin": "then", "to": 4, "toPin": "in"},
                  {"from": 4, "fromPin": "then", "to": 5, "toPin": "in"}]
    })");
    ASSERT_TRUE(instance->start());
    // The component is read directly, so the check does not depend on the nodes that read
    // transforms.
    const auto& transform = scene.registry().get<TransformComponent>(crate);
    EXPECT_EQ(transform.position, glm::vec3(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(transform.rotation, glm::vec3(0.0f, 180.0f, 0.0f));
}

TEST_F(EngineTableNodes, AMissingEntityReadsAsStartingValues)
{
    // Nothing here has exec pins, so the graph is evaluated without being started. The reroutes
    // with ids 11 to 14 stand at positions 4 to 7, which are the numbers used below.
    load(R"({
        "nodes": [{"id": 1, "type": "entity.getScale", "inputs": {"entity": "nobody"}},
                  {"id": 2, "type": "entity.getPosition", "inputs": {"entity": "nobody"}},
                  {"id": 3, "type": "entity.valid", "inputs": {"entity": "nobody"}},
                  {"id": 4, "type": "entity.valid"},
                  {"id": 11, "type": "data.reroute"}, {"id": 12, "type": "data.reroute"},
                  {"id": 13, "type": "data.reroute"}, {"id": 14, "type": "data.reroute"}],
        "links": [{"from": 1, "fromPin": "value", "to": 11, "toPin": "value"},
                  {"from": 2, "fromPin": "value", "to": 12, "toPin": "value"},
                  {"from": 3, "fromPin": "valid", "to": 13, "toPin": "value"},
                  {"from": 4, "fromPin": "valid", "to": 14, "toPin": "value"}]
    })");
    EXPECT_EQ(instance->evaluate(4, 0).asString(), "(1, 1, 1)");
    EXPECT_EQ(instance->evaluate(5, 0).asString(), "(0, 0, 0)");
    EXPECT_EQ(instance->evaluate(6, 0).asString(), "false");
    // With no entity given the node asks about the probe, which exists.
    EXPECT_EQ(instance->evaluate(7, 0).asString(), "true");
}

TEST_F(EngineTableNodes, FoldersAreRefusedAsPrefabAndMaterial)
{
    TempDir project;
    runner.setProjectRoot(project.path());
    // A known material is set beforehand, so a refused switch can be told from one that cleared
    // the field.
    scene.registry().emplace<MeshRendererComponent>(probe).material = "Content/Materials/Stone.omat";
    // Spawn and material keep their default inputs, which are bare folders. Printing the spawned
    // entity at the end also proves that both refusals let the chain run on.
    load(R"({
        "nodes": [{"id": 1, "type": "event.start"}, {"id": 2, "type": "entity.spawn"},
                  {"id": 3, "type": "render.setMaterial"}, {"id": 4, "type": "debug.log"}],
        "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"},
                  {"from": 2, "fromPin": "then", "to": 3, "toPin": "in"},
                  {"from": 3, "fromPin": "then", "to": 4, "toPin": "in"},
                  {"from": 2, "fromPin": "spawned", "to": 4, "toPin": "message"}]
    })");
    // The capture has to exist before the start, because the messages are written while the chain
    // runs.
    LogCapture log;
    ASSERT_TRUE(instance->start());
    EXPECT_EQ(log.texts(LogLevel::Info, "Script"), std::vector<std::string>{"none"});
    const auto warnings = log.texts(LogLevel::Warn, "Script");
    // The entries are indexed next, so a wrong count must end the test.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_TRUE(warnings[0].starts_with("spawn: ")) << warnings[0];
    EXPECT_EQ(warnings[1], "setMaterial: 'Content/Materials/' is not a .omat material");
    EXPECT_EQ(scene.registry().get<MeshRendererComponent>(probe).material, "Content/Materials/Stone.omat");
}

TEST_F(EngineTableNodes, LoadNumberGivesTheFallbackUntilSaved)
{
    // Declared before the save data so that it is destroyed after it, and the folder outlives its
    // user.
    TempDir folder;
    SaveData data(folder.path(), "GameSave.json");
    runner.setSaveData(&data);
    load(R"({
        "nodes": [{"id": 1, "type": "event.start"},
                  {"id": 2, "type": "save.setNumber", "inputs": {"key": "best", "value": 5}},
                  {"id": 3, "type": "save.getNumber", "inputs": {"key": "best", "fallback": 3}},
                  {"id": 4, "type": "data.reroute"}],
        "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"},
                  {"from": 3, "fromPin": "value", "to": 4, "toPin": "value"}]
    })");
    // The save node has not run yet, so the key is missing and the fallback 3 comes back.
    EXPECT_EQ(instance->evaluate(3, 0).asString(), "3");
    ASSERT_TRUE(instance->start());
    // The same read now gives 5, so a value node asks again on each evaluation and keeps no
    // earlier result.
    EXPECT_EQ(instance->evaluate(3, 0).asString(), "5");
    // The runner belongs to the fixture and outlives this local object, so its pointer is cleared
    // before the object goes away.
    runner.setSaveData(nullptr);
}

} // namespace
} // namespace orvane::test
