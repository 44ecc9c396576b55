// Entity, transform, physics, character, vehicle, input and time nodes against a
// recording engine table: what each asks of the engine, in order, and what it writes.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/script/GraphInstance.h>

#include "scripting/graph/GraphTestSupport.h"
#include "scripting/graph/RecordingEngine.h"

namespace orvane::test {
namespace {

// Places the named hero entity in the recording engine for the table tests, which run single nodes
// and compare the engine calls made and the texts of the outputs. A row gives the node type, its
// inputs as JSON, the expected calls in order, the expected outputs and, if needed, a setup that
// prepares the engine's answers. An expected call starts with its slot, the same number that keys
// the engine's replies, followed by the entity, an index, numbers and a text. A row without setup
// expects the plain answers even right after one that had a setup. Tests that need links build
// their own graph and engine.
void heroAt(RecordingEngine& engine, std::array<float, 3> position, std::array<float, 3> rotation)
{
    engine.transforms[kHero] = {position, rotation, std::array<float, 3>{2.0f, 2.0f, 2.0f}};
}

// Nodes with an entity name look it up first, so the find call precedes the read; with no name
// given, the graph's own entity is used and no lookup is made. The lookup is exact: "hero" gives
// #11, "Hero" gives none.
TEST(EntityNodes, FindNameAndTransformReads)
{
    // Position, rotation and scale hold different numbers, so a node that reads the wrong part of
    // the transform gives a visibly wrong text.
    const auto placedHero = [](RecordingEngine& engine) { heroAt(engine, {1.0f, 2.0f, 3.0f}, {0.0f, 90.0f, 0.0f}); };
    // Slot 3 reads a transform, with index 0 for position, 1 for rotation and 2 for scale.
    // Validity has no call of its own: it is whether the position read succeeds, which is why that
    // row needs a placed hero. A script parameter sends its fallback along, so the engine picks
    // between the stored 2.5 and the given 5.
    expectNodeCases({
        {"entity.self", "{}", {}, {"#7"}},
        {"entity.find", R"({"name": "hero"})", {findCall("hero")}, {"#11", "true"}},
        {"entity.find", R"({"name": "Hero"})", {findCall("Hero")}, {"none", "false"}},
        {"entity.name", R"({"entity": "hero"})", {findCall("hero"), {2, kHero}}, {"hero"}},
        // The graph's own entity has no name here: the engine answers null.
        {"entity.name", "{}", {{2, kGraphSelf}}, {""}},
        {"entity.valid", R"({"entity": "hero"})", {findCall("hero"), {3, kHero, 0}}, {"true"}, placedHero},
        {"entity.valid", R"({"entity": "nobody"})", {findCall("nobody"), {3, kNone, 0}}, {"false"}},
        {"entity.getPosition", R"({"entity": "hero"})", {findCall("hero"), {3, kHero, 0}}, {"(1, 2, 3)"}, placedHero},
        {"entity.getRotation", R"({"entity": "hero"})", {findCall("hero"), {3, kHero, 1}}, {"(0, 90, 0)"}, placedHero},
        {"entity.getScale", R"({"entity": "hero"})", {findCall("hero"), {3, kHero, 2}}, {"(2, 2, 2)"}, placedHero},
        // A name that finds nothing leaves the starting vectors.
        {"entity.getPosition", R"({"entity": "nobody"})", {findCall("nobody"), {3, kNone, 0}}, {"(0, 0, 0)"}},
        {"entity.getScale", R"({"entity": "nobody"})", {findCall("nobody"), {3, kNone, 2}}, {"(1, 1, 1)"}},
        {"entity.param",
         R"({"name": "speed", "fallback": 5})",
         {{15, kGraphSelf, 0, {5.0}, "speed"}},
         {"2.500"},
         [](RecordingEngine& engine) { engine.parameters["speed"] = 2.5; }},
        {"entity.param", R"({"name": "jump", "fallback": 5})", {{15, kGraphSelf, 0, {5.0}, "jump"}}, {"5"}},
    });
}

// Setting a transform part is one write, while moving and rotating need a read before it. Actions
// aimed at a name that finds nothing still reach the engine, with no entity as their target.
TEST(EntityNodes, TransformWritesCreationAndRemoval)
{
    // The starting pose is not zero, so a relative node that wrote its offset alone, without
    // adding it, would be caught.
    const auto placedHero = [](RecordingEngine& engine) { heroAt(engine, {1.0f, 0.0f, 0.0f}, {0.0f, 90.0f, 0.0f}); };
    // This is the handle the engine answers for a clone or a spawn. Without it the same nodes
    // output none.
    const auto creates = [](RecordingEngine& engine) { engine.created = 30; };
    // Moving the hero from (1, 0, 0) by (1, 0, -2) writes (2, 0, -2), and turning it from 90 by
    // 300 degrees writes 390. The last spawn row shows that an untouched prefab input passes its
    // default folder on as it is; the node does not filter it.
    expectNodeCases({
        {"entity.setPosition",
         R"({"entity": "hero", "value": [1, 2, 3]})",
         {findCall("hero"), {4, kHero, 0, {1.0, 2.0, 3.0}}},
         {}},
        {"entity.setRotation", R"({"value": [0, 45, 0]})", {{4, kGraphSelf, 1, {0.0, 45.0, 0.0}}}, {}},
        {"entity.setScale", "{}", {{4, kGraphSelf, 2, {1.0, 1.0, 1.0}}}, {}},
        {"entity.translate",
         R"({"entity": "hero", "offset": [1, 0, -2]})",
         {findCall("hero"), {3, kHero, 0}, {4, kHero, 0, {2.0, 0.0, -2.0}}},
         {},
         placedHero},
        // Degrees add up without wrapping.
        {"entity.rotate",
         R"({"entity": "hero", "degrees": [0, 300, 0]})",
         {findCall("hero"), {3, kHero, 1}, {4, kHero, 1, {0.0, 390.0, 0.0}}},
         {},
         placedHero},
        {"entity.destroy", R"({"entity": "hero"})", {findCall("hero"), {12, kHero}}, {}},
        {"entity.destroy", R"({"entity": "nobody"})", {findCall("nobody"), {12, kNone}}, {}},
        {"entity.clone", "{}", {{11, kGraphSelf}}, {"#30"}, creates},
        {"entity.clone", "{}", {{11, kGraphSelf}}, {"none"}},
        {"entity.spawn",
         R"({"prefab": "Content/Prefabs/Crate.oprefab", "position": [1, 2, 3]})",
         {{17, kNone, 0, {1.0, 2.0, 3.0}, "Content/Prefabs/Crate.oprefab"}},
         {"#30"},
         creates},
        {"entity.spawn", "{}", {{17, kNone, 0, {0.0, 0.0, 0.0}, "Content/Prefabs/"}}, {"none"}},
    });
}

TEST(EntityNodes, AnEntityInputLinkedToANumberActsOnNoEntity)
{
    RecordingEngine engine;
    // Both destroy nodes sit in one exec chain, the linked one first, so the order of the recorded
    // calls tells them apart.
    const auto graph = parseGraph(R"({
        "nodes": [{"id": 1, "type": "event.start"}, {"id": 2, "type": "time.now"},
                  {"id": 3, "type": "entity.destroy"}, {"id": 4, "type": "entity.destroy"}],
        "links": [{"from": 1, "fromPin": "exec", "to": 3, "toPin": "in"},
                  {"from": 3, "fromPin": "then", "to": 4, "toPin": "in"},
                  {"from": 2, "fromPin": "seconds", "to": 3, "toPin": "entity"}]
    })");
    visual::GraphInstance instance(graph, &engine.api, kGraphSelf);
    // Starting fires the start event and runs the chain to its end. The time node has no exec pins
    // and is asked only when the first destroy node reads its input, so its call comes just before
    // that destroy.
    ASSERT_TRUE(instance.start());
    // The linked one reads the number (asking the time) and gets none; the unlinked
    // one acts on the graph's own entity.
    EXPECT_EQ(engine.calls, (std::vector<EngineCall>{{6}, {12, kNone}, {12, kGraphSelf}}));
}

// The force and impulse nodes share slot 9 and differ by index, 0 and 1, so a mix-up of the two
// shows only in that number.
TEST(PhysicsNodes, BodiesRaysAndVehicles)
{
    // The hit carries the entity, point, normal and distance, in the order in which the ray node
    // outputs them after its hit flag.
    const script::RayHit floorHit{kHero, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 5.0f};
    const auto hits = [floorHit](RecordingEngine& engine) { engine.rayHit = floorHit; };
    // Sets a velocity but no success reply, which makes the read fail with data left behind.
    const auto moving = [](RecordingEngine& engine) { engine.velocity = {1.0f, 2.0f, 3.0f}; };
    const auto movingAndAnswering = [](RecordingEngine& engine) {
        engine.velocity = {1.0f, 2.0f, 3.0f};
        // A slot's reply is what its call returns; for slot 7 a non-zero reply marks the velocity
        // as valid.
        engine.replies[7] = 1;
    };
    // Ray directions are normalised before the call: (0, -10, 0) becomes (0, -1, 0), and (3, 0, 4)
    // with length 5 becomes (0.6, 0, 0.8). The expected values are float literals because a float
    // 0.6 widened to double is not equal to the double 0.6. A zero direction is passed on as zero,
    // since dividing by its length would give NaN.
    expectNodeCases({
        {"physics.addForce",
         R"({"entity": "hero", "force": [0, 10, 0]})",
         {findCall("hero"), {9, kHero, 0, {0.0, 10.0, 0.0}}},
         {}},
        {"physics.addImpulse", R"({"impulse": [1, 0, 0]})", {{9, kGraphSelf, 1, {1.0, 0.0, 0.0}}}, {}},
        {"physics.setVelocity", R"({"velocity": [0, 0, -4]})", {{8, kGraphSelf, 0, {0.0, 0.0, -4.0}}}, {}},
        {"physics.getVelocity", "{}", {{7, kGraphSelf}}, {"(1, 2, 3)"}, movingAndAnswering},
        // A failed read keeps the zero vector whatever the engine left behind.
        {"physics.getVelocity", "{}", {{7, kGraphSelf}}, {"(0, 0, 0)"}, moving},
        {"physics.raycast",
         "{}",
         {{10, kNone, 0, {0.0, 0.0, 0.0, 0.0, -1.0, 0.0, 100.0}}},
         {"false", "none", "(0, 0, 0)", "(0, 0, 0)", "0"}},
        {"physics.raycast",
         R"({"origin": [0, 5, 0], "direction": [0, -10, 0], "maxDistance": 20})",
         {{10, kNone, 0, {0.0, 5.0, 0.0, 0.0, -1.0, 0.0, 20.0}}},
         {"true", "#11", "(0, 0, 0)", "(0, 1, 0)", "5"},
         hits},
        {"physics.raycast",
         R"({"direction": [0, 0, 0]})",
         {{10, kNone, 0, {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 100.0}}},
         {"false", "none", "(0, 0, 0)", "(0, 0, 0)", "0"}},
        {"physics.raycast",
         R"({"direction": [3, 0, 4]})",
         {{10, kNone, 0, {0.0, 0.0, 0.0, 0.6f, 0.0, 0.8f, 100.0}}},
         {"false", "none", "(0, 0, 0)", "(0, 0, 0)", "0"}},
        // Controls reach the vehicle as they are, on the graph's own entity.
        {"vehicle.drive",
         R"({"throttle": 1, "steering": -0.5, "brake": 0.25, "handbrake": 1})",
         {{38, kGraphSelf, 0, {1.0, -0.5, 0.25, 1.0}}},
         {}},
        {"vehicle.drive", R"({"throttle": 5, "steering": -3})", {{38, kGraphSelf, 0, {5.0, -3.0, 0.0, 0.0}}}, {}},
    });
}

// These nodes have no entity pin. They share slot 19, where index 0 moves, 1 jumps and 2 asks for
// the ground.
TEST(CharacterNodes, ActOnTheGraphsOwnEntity)
{
    // One reply serves both the jump and the ground row, as both read the result of the same slot.
    const auto standing = [](RecordingEngine& engine) { engine.replies[19] = 1; };
    expectNodeCases({
        {"character.move", R"({"velocity": [1, 0, 2]})", {{19, kGraphSelf, 0, {1.0, 0.0, 2.0}}}, {}},
        {"character.jump", "{}", {{19, kGraphSelf, 1, {6.0, 0.0}}}, {"true"}, standing},
        {"character.jump", R"({"speed": 8.5})", {{19, kGraphSelf, 1, {8.5, 0.0}}}, {"false"}},
        {"character.grounded", "{}", {{19, kGraphSelf, 2, {}}}, {"true"}, standing},
    });
}

TEST(CharacterNodes, AJumpInTheAirStillRunsThen)
{
    // No reply is set for slot 19, so the engine turns the jump down.
    RecordingEngine engine;
    // The pair at the end picks output 1 of node 2, the jumped flag; output 0 is the exec pin. The
    // reroute after it shows whether the chain went on.
    const ProbedGraph graph(R"({
        "nodes": [{"id": 1, "type": "event.start"}, {"id": 2, "type": "character.jump"},
                  {"id": 3, "type": "flow.reroute"}],
        "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"},
                  {"from": 2, "fromPin": "then", "to": 3, "toPin": "in"}]
    })",
                            {2, 1});
    visual::GraphInstance instance(graph.graph(), &engine.api, kGraphSelf);
    ASSERT_TRUE(instance.start());
    // A refused jump must not break the chain: the result is told by the flag, not by withholding
    // the exec output.
    EXPECT_EQ(graph.log().runs, std::vector<int>{3});
    EXPECT_EQ(graph.log().watched, std::vector<std::string>{"false"});
}

TEST(InputNodes, NamesAreLookedUpExactly)
{
    // With every reply set to yes, a false output proves that the node never asked, instead of
    // asking and being told no.
    const auto everythingDown = [](RecordingEngine& engine) {
        for (const int slot : {5, 13, 28}) {
            engine.replies[slot] = 1;
        }
        // Gamepad nodes get a number from this function and not from the reply table, so it has to
        // be set as well. It ignores its arguments.
        engine.inputReply = [](int, int, const std::string&) { return 1.0f; };
    };
    // The default key W has index 0 in the key table, so an unknown key must not fall back to
    // index 0 or it would read as W. Mouse and gamepad names do fall back that way: "middle" asks
    // for button 0, while "Middle" asks for 2. Nodes with two outputs ask twice, for held and then
    // for pressed.
    expectNodeCases({
        {"input.keyDown", "{}", {{5, kNone, 0}}, {"true"}, everythingDown},
        {"input.keyDown", R"({"key": "Num0"})", {{5, kNone, 38}}, {"false"}},
        // Names the key table does not hold ask nothing of the engine.
        {"input.keyDown", R"({"key": "w"})", {}, {"false"}, everythingDown},
        {"input.keyDown", R"({"key": "Shift"})", {}, {"false"}, everythingDown},
        {"input.keyPressed", "{}", {{28, kNone, 2, {11.0}}}, {"true"}, everythingDown},
        {"input.keyPressed", R"({"key": ""})", {}, {"false"}, everythingDown},
        // Unknown mouse and gamepad names count as the first entry of their table.
        {"input.mouseDown",
         R"({"button": "Middle"})",
         {{13, kNone, 2}, {28, kNone, 0, {2.0}}},
         {"true", "true"},
         everythingDown},
        {"input.mouseDown", R"({"button": "middle"})", {{13, kNone, 0}, {28, kNone, 0, {0.0}}}, {"false", "false"}},
        {"input.gamepadButton",
         R"({"button": "Start"})",
         {{36, kNone, 4, {7.0}}, {36, kNone, 5, {7.0}}},
         {"true", "true"},
         everythingDown},
        {"input.gamepadButton",
         R"({"button": ""})",
         {{36, kNone, 4, {0.0}}, {36, kNone, 5, {0.0}}},
         {"false", "false"}},
        {"input.gamepadAxis", R"({"axis": "RightTrigger"})", {{36, kNone, 6, {5.0}}}, {"1"}, everythingDown},
        {"input.gamepadAxis", R"({"axis": "Trigger"})", {{36, kNone, 6, {0.0}}}, {"0"}},
    });
}

TEST(InputNodes, ActionsAxesMouseAndTime)
{
    const auto playing = [](RecordingEngine& engine) {
        // The answer depends on the operation and the name, so asking for the wrong one changes
        // the output.
        engine.inputReply = [](int op, int, const std::string& name) {
            if (name == "Jump") {
                return op == 0 ? 1.0f : 0.0f; // held, not pressed this step
            }
            // Both axes answer 1, so the flat vector (x, 0, -y) becomes (1, 0, -1) and shows the
            // sign flip of the second axis.
            return name == "MoveX" || name == "MoveY" ? 1.0f : 0.0f;
        };
        engine.mouseAt = {320.0f, 200.0f};
        engine.time = 2.5;
    };
    expectNodeCases({
        {"input.action",
         "{}",
         {{36, kNone, 0, {0.0}, "Jump"}, {36, kNone, 1, {0.0}, "Jump"}},
         {"true", "false"},
         playing},
        {"input.axis", "{}", {{36, kNone, 2, {0.0}, "MoveX"}}, {"1"}, playing},
        {"input.moveVector",
         "{}",
         {{36, kNone, 2, {0.0}, "MoveX"}, {36, kNone, 2, {0.0}, "MoveY"}},
         {"(1, 0, -1)"},
         playing},
        // Still mouse: no movement.
        {"input.mouse", "{}", {{27}, {14}}, {"(320, 200, 0)", "(0, 0, 0)"}, playing},
        {"time.now", "{}", {{6}}, {"2.500"}, playing},
    });
}

TEST(TimeNodes, DeltaIsTheCurrentStep)
{
    RecordingEngine engine;
    const auto graph = parseGraph(R"({
        "nodes": [{"id": 1, "type": "time.delta"}, {"id": 2, "type": "data.reroute"}],
        "links": [{"from": 1, "fromPin": "dt", "to": 2, "toPin": "value"}]
    })");
    visual::GraphInstance instance(graph, &engine.api, kGraphSelf);
    // The step length is handed to the update and kept by the instance, so the update has to come
    // before the read. A quarter is exact in binary, which keeps the text at "0.250".
    ASSERT_TRUE(instance.update(0.25f));
    // Nodes are addressed by their position in the list, not by id: 1 is the reroute with id 2.
    EXPECT_EQ(instance.evaluate(1, 0).asString(), "0.250");
    EXPECT_TRUE(engine.calls.empty());
}

} // namespace
} // namespace orvane::test
