// Audio, animation, effects, rendering, HUD, UI, game-service, navigation and debug
// nodes against a recording engine table: what each asks of the engine, in the order
// it reads its inputs, and what it writes.

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/script/GraphInstance.h>

#include "scripting/graph/GraphTestSupport.h"
#include "scripting/graph/RecordingEngine.h"

namespace orvane::test {
namespace {

// Runs service nodes against a RecordingEngine and compares the calls they make with expected
// lists. The first three tests are tables for expectNodeCases, where one node body runs alone with
// stored inputs. The later ones build linked graphs, because the order of input reads, a fallback
// read twice and the choice of exec output show only when nodes work together. There the engine's
// fields are changed between steps, and the recorded calls keep adding up unless the test clears
// them.
TEST(ServiceNodes, AudioAnimationEffectsAndRendering)
{
    // Replies are kept by slot, so this answers 1 to the sound call, which the node turns into
    // "true".
    const auto playing = [](RecordingEngine& engine) { engine.replies[16] = 1; };
    // Without a stored entity the nodes act on kGraphSelf and look up no name. An unknown name
    // such as "nobody" resolves to kNone, and the engine is still asked. Burst counts lose their
    // fraction (2.9 gives 2), negative ones pass through, and numbers beyond int stop at its
    // limits, since converting 1e300 directly would be undefined. The playing input picks
    // operation 1 or 0 and counts as true when absent. A stored empty material differs from an
    // absent one, which takes the pin's default text.
    expectNodeCases({
        {"audio.play", R"({"entity": "hero"})", {findCall("hero"), {16, kHero, 1}}, {}},
        {"audio.stop", "{}", {{16, kGraphSelf, 0}}, {}},
        {"audio.playing", "{}", {{16, kGraphSelf, 2}}, {"true"}, playing},
        {"audio.playing", R"({"entity": "nobody"})", {findCall("nobody"), {16, kNone, 2}}, {"false"}},
        // The clip is read before the entity; empty asks for the default clip.
        {"anim.play", R"({"entity": "hero", "clip": "Run"})", {findCall("hero"), {18, kHero, 1, {}, "Run"}}, {}},
        {"anim.play", "{}", {{18, kGraphSelf, 1, {}, ""}}, {}},
        {"anim.crossfade",
         R"({"entity": "hero", "clip": "Walk"})",
         {findCall("hero"), {34, kHero, 0, {0.25}, "Walk"}},
         {}},
        {"anim.stop", "{}", {{18, kGraphSelf, 0, {}, ""}}, {}},
        {"particles.burst", "{}", {{32, kGraphSelf, 2, {20.0}}}, {}},
        {"particles.burst", R"({"count": 2.9})", {{32, kGraphSelf, 2, {2.0}}}, {}},
        {"particles.burst", R"({"count": -1})", {{32, kGraphSelf, 2, {-1.0}}}, {}},
        {"particles.burst", R"({"count": 1e300})", {{32, kGraphSelf, 2, {1.0 * std::numeric_limits<int>::max()}}}, {}},
        {"particles.burst", R"({"count": -1e300})", {{32, kGraphSelf, 2, {1.0 * std::numeric_limits<int>::min()}}}, {}},
        {"particles.playing", "{}", {{32, kGraphSelf, 1, {0.0}}}, {}},
        {"particles.playing", R"({"playing": false})", {{32, kGraphSelf, 0, {0.0}}}, {}},
        {"render.setColor",
         R"({"entity": "hero", "color": [1, 0.5, 0]})",
         {findCall("hero"), {26, kHero, 0, {1.0, 0.5, 0.0}}},
         {}},
        {"render.setMaterial", "{}", {{25, kGraphSelf, 0, {}, "Content/Materials/"}}, {}},
        {"render.setMaterial", R"({"material": ""})", {{25, kGraphSelf, 0, {}, ""}}, {}},
    });
}

TEST(ServiceNodes, HudDrawsAndMeasures)
{
    // Any value can serve as text: 3 prints as "3" and a list of three numbers as "(1, 2, 3)". The
    // pin defaults show in the rows that store little: text at 20, 20 with size 24, a rectangle of
    // 100 by 20, both in opaque white. Alpha is a pin of its own and is appended to the three
    // colour numbers.
    expectNodeCases({
        {"hud.text", R"({"text": 3})", {{21, kNone, 0, {20.0, 20.0, 24.0, 1.0, 1.0, 1.0, 1.0}, "3"}}, {}},
        {"hud.text",
         R"({"text": [1, 2, 3], "x": 5, "y": 6, "size": 12, "color": [1, 0, 0], "alpha": 0.5})",
         {{21, kNone, 0, {5.0, 6.0, 12.0, 1.0, 0.0, 0.0, 0.5}, "(1, 2, 3)"}},
         {}},
        {"hud.rect", "{}", {{20, kNone, 0, {20.0, 20.0, 100.0, 20.0, 1.0, 1.0, 1.0, 1.0}}}, {}},
        {"hud.rect",
         R"({"x": 1, "y": 2, "width": 3, "height": 4, "color": [0, 0, 1], "alpha": 0.25})",
         {{20, kNone, 0, {1.0, 2.0, 3.0, 4.0, 0.0, 0.0, 1.0, 0.25}}},
         {}},
        {"hud.screen",
         "{}",
         {{22}},
         {"1280", "720"},
         [](RecordingEngine& engine) {
             // The numbers come back whole, so they print as "1280" and "720" without decimals.
             engine.screen = {1280.0f, 720.0f};
         }},
        {"hud.screen", "{}", {{22}}, {"0", "0"}},
    });
}

TEST(ServiceNodes, GameServicesNavigationAndDebug)
{
    // Slot 35 serves moving, stopping and asking alike, so the row that reads the answer is the
    // one that sets it.
    const auto walking = [](RecordingEngine& engine) { engine.replies[35] = 1; };
    // Loading a number passes the fallback to the engine as well, so both rows expect 7 in the
    // call; they differ in the output, 7 after a miss and 12 when "coins" is saved. The line's
    // default runs from the origin to (0, 1, 0) in red. A sphere sends its radius three times in
    // place of a second point, so radius 2 becomes 2, 2, 2. The 0 in the timeline row says that no
    // place for the time was passed.
    expectNodeCases({
        {"scene.load", R"({"scene": "Scenes/Level2.oscene"})", {{24, kNone, 0, {}, "Scenes/Level2.oscene"}}, {}},
        {"game.menu", "{}", {{41, kNone, 0}}, {}},
        {"save.setNumber", R"({"key": "coins", "value": 12})", {{37, kNone, 0, {12.0}, "coins"}}, {}},
        {"save.getNumber", R"({"key": "coins", "fallback": 7})", {{37, kNone, 1, {7.0}, "coins"}}, {"7"}},
        {"save.getNumber",
         R"({"key": "coins", "fallback": 7})",
         {{37, kNone, 1, {7.0}, "coins"}},
         {"12"},
         [](RecordingEngine& engine) { engine.saved["coins"] = 12.0; }},
        {"nav.moveTo", R"({"target": [4, 0, -2]})", {{35, kGraphSelf, 1, {4.0, 0.0, -2.0}}}, {}},
        {"nav.stop", "{}", {{35, kGraphSelf, 2, {}}}, {}},
        {"nav.moving", "{}", {{35, kGraphSelf, 3, {}}}, {"true"}, walking},
        {"timeline.play", R"({"entity": "hero"})", {findCall("hero"), {42, kHero, 0, {0.0}, ""}}, {}},
        // An unlinked message prints what its stored value or default converts to.
        {"debug.log", "{}", {{0, kNone, 0, {}, "0"}}, {}},
        {"debug.log", R"({"message": "hello"})", {{0, kNone, 0, {}, "hello"}}, {}},
        {"debug.line", "{}", {{33, kNone, 0, {0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0, 0.0, 0.0, 1.0}}}, {}},
        {"debug.sphere",
         R"({"center": [1, 2, 3], "radius": 2})",
         {{33, kNone, 2, {1.0, 2.0, 3.0, 2.0, 2.0, 2.0, 0.0, 1.0, 0.0, 1.0}}},
         {}},
    });
}

// Linked inputs run their pure source when read, so the calls of the sources show the
// order in which a body reads its inputs.
TEST(ServiceNodes, BodiesReadTheirInputsInOrder)
{
    RecordingEngine engine;
    engine.names["hero"] = kHero;
    // "time.now" feeds the crossfade's seconds, "entity.find" its entity; the sphere's
    // radius comes from a script parameter, read after the colour's name lookup.
    const auto graph = parseGraph(R"({
        "nodes": [{"id": 1, "type": "event.start"},
                  {"id": 2, "type": "anim.crossfade", "inputs": {"clip": "Walk"}},
                  {"id": 3, "type": "time.now"}, {"id": 4, "type": "entity.find", "inputs": {"name": "hero"}},
                  {"id": 5, "type": "debug.sphere"},
                  {"id": 6, "type": "entity.param", "inputs": {"name": "radius", "fallback": 1}},
                  {"id": 7, "type": "input.moveVector"}, {"id": 8, "type": "input.mouse"}],
        "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"},
                  {"from": 2, "fromPin": "then", "to": 5, "toPin": "in"},
                  {"from": 3, "fromPin": "seconds", "to": 2, "toPin": "seconds"},
                  {"from": 4, "fromPin": "entity", "to": 2, "toPin": "entity"},
                  {"from": 6, "fromPin": "value", "to": 5, "toPin": "radius"},
                  {"from": 7, "fromPin": "vector", "to": 5, "toPin": "center"},
                  {"from": 8, "fromPin": "delta", "to": 5, "toPin": "color"}]
    })");
    visual::GraphInstance instance(graph, &engine.api, kGraphSelf);
    // The clock is asked while the crossfade runs, so setting the time after the instance is built
    // still counts.
    engine.time = 0.5;
    // One start carries control from the event through the crossfade to the sphere, so both bodies
    // record into the same list.
    ASSERT_TRUE(instance.start());
    // No inputReply is set, so both axes read 0 and the centre comes out as zeros.
    const EngineCall moveX{36, kNone, 2, {0.0}, "MoveX"};
    const EngineCall moveY{36, kNone, 2, {0.0}, "MoveY"};
    // The crossfade reads its seconds (slot 6) before its entity (the name lookup). The mouse node
    // asks for position and movement although just its delta is linked. No "radius" parameter is
    // set, so the fallback 1 comes back and fills the three radius values. The -0.0 equals 0.0 in
    // the comparison, so the sign is not checked.
    EXPECT_EQ(engine.calls, (std::vector<EngineCall>{
                                {6},
                                findCall("hero"),
                                {34, kHero, 0, {0.5}, "Walk"},
                                // Sphere: centre, then colour, then radius.
                                moveX,
                                moveY,
                                {27},
                                {14},
                                {15, kGraphSelf, 0, {1.0}, "radius"},
                                {33, kNone, 2, {0.0, 0.0, -0.0, 1.0, 1.0, 1.0, 0.0, 0.0, 0.0, 1.0}},
                            }));
}

TEST(ServiceNodes, LoadNumberReadsItsFallbackAgainAfterAMiss)
{
    RecordingEngine engine;
    const auto graph = parseGraph(R"({
        "nodes": [{"id": 1, "type": "save.getNumber", "inputs": {"key": "best"}},
                  {"id": 2, "type": "time.now"}, {"id": 3, "type": "data.reroute"},
                  {"id": 4, "type": "event.start"},
                  {"id": 5, "type": "save.setNumber", "inputs": {"key": "best", "value": 5}}],
        "links": [{"from": 2, "fromPin": "seconds", "to": 1, "toPin": "fallback"},
                  {"from": 1, "fromPin": "value", "to": 3, "toPin": "value"},
                  {"from": 4, "fromPin": "exec", "to": 5, "toPin": "in"}]
    })");
    visual::GraphInstance instance(graph, &engine.api, kGraphSelf);
    engine.time = 1.5;
    // The first argument is the node's index, not its id: index 2 is the reroute with id 3.
    // Reading it pulls the number node, which in turn pulls the clock.
    EXPECT_EQ(instance.evaluate(2, 0).asString(), "1.500");
    const EngineCall askTime{6};
    const EngineCall readBest{37, kNone, 1, {1.5}, "best"};
    // Nothing is saved under "best" yet. The clock gives 1.5 for the request, the load misses, and
    // the linked fallback is evaluated once more for the output, hence the second askTime.
    EXPECT_EQ(engine.calls, (std::vector<EngineCall>{askTime, readBest, askTime}));

    // Start runs the event that stores 5 under "best", so the next load succeeds.
    ASSERT_TRUE(instance.start());
    // Leaves just the calls of the second evaluation to compare.
    engine.calls.clear();
    EXPECT_EQ(instance.evaluate(2, 0).asString(), "5");
    // The fallback is still read once, since it is part of the request, but a hit does not read it
    // again. readBest can be reused because the time is still 1.5.
    EXPECT_EQ(engine.calls, (std::vector<EngineCall>{askTime, readBest}));
}

TEST(ServiceNodes, ButtonRunsThenAndClickedOnlyOnAClick)
{
    RecordingEngine engine;
    // The two reroutes act as probes, one behind each exec output, so the log of node ids shows
    // which outputs ran and in what order.
    const ProbedGraph graph(R"({
        "nodes": [{"id": 1, "type": "event.update"},
                  {"id": 2, "type": "ui.button", "inputs": {"text": "Quit", "y": 80}},
                  {"id": 10, "type": "flow.reroute"}, {"id": 11, "type": "flow.reroute"}],
        "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"},
                  {"from": 2, "fromPin": "then", "to": 10, "toPin": "in"},
                  {"from": 2, "fromPin": "clicked", "to": 11, "toPin": "in"}]
    })");
    visual::GraphInstance instance(graph.graph(), &engine.api, kGraphSelf);
    ASSERT_TRUE(instance.update(kGraphStep));
    // Slot 29 has no reply yet and answers 0, which means no click.
    EXPECT_EQ(graph.log().runs, std::vector<int>{10});
    engine.replies[29] = 1;
    ASSERT_TRUE(instance.update(kGraphStep));
    // The log keeps the first update's 10. The second adds 10 and then 11, so "then" runs before
    // "clicked" and is not replaced by it.
    EXPECT_EQ(graph.log().runs, (std::vector<int>{10, 10, 11}));
    // Only y is stored; 20, 220 and 48 are pin defaults. The closing 0 says that neither a value
    // nor a range was passed. The request is the same whether or not the button was clicked.
    const EngineCall button{29, kNone, 0, {20.0, 80.0, 220.0, 48.0, 0.0}, "Quit"};
    EXPECT_EQ(engine.calls, (std::vector<EngineCall>{button, button}));
}

} // namespace
} // namespace orvane::test
