/*
 * Parses small JSON controllers and steps the resulting state machine directly, without a scene or
 * a clip. Each update is given the normalised clip time and whether the clip has finished, and
 * returns the state change it made, if there was one. An update also alters the machine, moving
 * its current state and resetting the triggers it used, so the order of calls within a test
 * matters. Most tests go through the helpers below, which turn JSON text into a machine and a
 * state change into a state name.
 */
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <orvane/core/JsonText.h>
#include <orvane/runtime/AnimatorStateMachine.h>
#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>

namespace orvane::runtime_tests {
namespace {

using Machine = AnimatorStateMachine;

// Returns the machine's own parse result, so error tests can look at it. Text that is not JSON is
// reported as a test failure, and the null document passed on in its place keeps the helper from
// reading a missing value.
Result<Machine> parseText(std::string_view text)
{
    Result<nlohmann::json> document = parseJson(text);
    EXPECT_TRUE(document.has_value()) << text;
    return Machine::parse(document.value_or(nlohmann::json{}));
}

// For text that must be valid. On an error the message is reported and an empty machine is
// returned, since dereferencing the failed result would be undefined.
Machine machine(std::string_view text)
{
    Result<Machine> parsed = parseText(text);
    EXPECT_TRUE(parsed.has_value()) << (parsed ? "" : parsed.error().message);
    return parsed ? std::move(*parsed) : Machine{};
}

// Runs one update and returns the name of the state it entered, or no name if nothing fired. With
// the default arguments a transition that waits for an exit time above 0 cannot fire.
std::string fired(Machine& m, float t = 0.0f, bool finished = false)
{
    const auto change = m.update(t, finished);
    return change ? change->state->name : "";
}

// Malformed list entries, such as a bare number, a string or an object without a name, are skipped
// and do not fail the parse. The document mixes them with valid entries to show that the valid
// ones survive.
TEST(AnimatorStateMachine, DefaultsOfStatesParametersAndTransitions)
{
    Machine m = machine(R"({
        "parameters": [{"name": "speed"}, {"name": "grounded", "type": "bool", "value": true},
                       {"name": "jump", "type": "trigger", "value": 1}, {"name": "x", "type": "vector", "value": "7"},
                       3, {"type": "bool"}, {"name": "speed", "type": "float", "value": 2.5}],
        "states": [{"name": "idle"}, {"name": "run", "clip": "Running", "loop": false, "speed": -0.5}, "skipped", {}],
        "transitions": [{"to": "run"}, 7, {"from": "run", "to": "idle", "duration": -1, "exitTime": -3,
                         "conditions": [{"parameter": "jump"}, "x", {"parameter": "speed", "op": ">", "value": true}]}]
    })");
    // Four entries, of which the string and the nameless object are dropped.
    ASSERT_EQ(m.states().size(), 2u);
    EXPECT_EQ(m.current(), m.entry());
    EXPECT_EQ(m.current()->name, "idle");
    // A state without a clip uses its own name as the clip name.
    EXPECT_EQ(m.states()[0].clip, "idle");
    EXPECT_TRUE(m.states()[0].loop);
    EXPECT_EQ(m.states()[0].speed, 1.0f);
    EXPECT_EQ(m.states()[1].clip, "Running");
    EXPECT_FALSE(m.states()[1].loop);
    EXPECT_EQ(m.states()[1].speed, -0.5f);

    EXPECT_EQ(m.parameter("speed"), 2.5f); // the later declaration replaces the earlier
    EXPECT_EQ(m.parameter("grounded"), 1.0f);
    EXPECT_EQ(m.parameter("jump"), 0.0f); // triggers start unset whatever "value" says
    // Neither the type "vector" nor the text value "7" is understood, yet the parameter exists and
    // starts at 0.
    EXPECT_EQ(m.parameter("x"), 0.0f);
    EXPECT_EQ(m.parameter("missing"), 0.0f);

    // The 7 between the two transitions is skipped.
    ASSERT_EQ(m.transitions().size(), 2u);
    const auto& any = m.transitions()[0];
    EXPECT_EQ(any.from, Machine::kAnyState);
    // Transitions refer to states by index: "run" is the second state kept, so 1.
    EXPECT_EQ(any.to, 1);
    EXPECT_EQ(any.duration, 0.2f);
    EXPECT_EQ(any.exitTime, 0.0f);
    const auto& back = m.transitions()[1];
    // Negative durations and exit times are raised to 0.
    EXPECT_EQ(back.duration, 0.0f);
    EXPECT_EQ(back.exitTime, 0.0f);
    // The string "x" is dropped from the condition list, and a condition without an operator gets
    // "true".
    ASSERT_EQ(back.conditions.size(), 2u);
    EXPECT_EQ(back.conditions[0].op, "true");
    EXPECT_EQ(back.conditions[1].value, 0.0f); // true compares as 0
}

// Each text has one defect and the whole message is compared. A state whose name is not a string
// counts as skipped, so that case ends with no states at all. The speed 1e300 is a valid JSON
// number but does not fit a float, which is why it is refused as not finite.
TEST(AnimatorStateMachine, ParseErrors)
{
    const struct {
        std::string_view text;
        std::string_view message;
    } cases[] = {
        {R"([])", "an animator controller must be a JSON object"},
        {R"({"states": {}})", "an animator controller needs at least one state"},
        {R"({"states": [{"name": 1}]})", "an animator controller needs at least one state"},
        {R"({"states": [{"name": "a"}, {"name": "a"}]})", "animator state 'a' is defined twice"},
        {R"({"states": [{"name": "a"}], "entry": "walk"})", "entry state 'walk' does not exist"},
        {R"({"states": [{"name": "a"}], "transitions": [{"from": "b", "to": "a"}]})",
         "transition from unknown state 'b'"},
        {R"({"states": [{"name": "a"}], "transitions": [{}]})", "transition to unknown state ''"},
        {R"({"states": [{"name": "a"}], "transitions": [{"to": "a", "conditions": [{"parameter": "p"}]}]})",
         "condition uses unknown parameter 'p'"},
        // Wrong types of recognised keys fail with a message instead of a guess.
        {R"({"states": [{"name": "a", "loop": "yes"}]})", "\"loop\" of animator state 'a' must be true or false"},
        {R"({"states": [{"name": "a", "clip": 3}]})", "\"clip\" of animator state 'a' must be a string"},
        {R"({"states": [{"name": "a", "speed": "fast"}]})", "\"speed\" of animator state 'a' must be a finite number"},
        {R"({"states": [{"name": "a", "speed": 1e300}]})", "\"speed\" of animator state 'a' must be a finite number"},
        {R"({"states": [{"name": "a"}], "transitions": [{"from": 0, "to": "a"}]})",
         "\"from\" of transition 0 must be a string"},
        {R"({"states": [{"name": "a"}], "transitions": [{"to": "a", "duration": null}]})",
         "\"duration\" of transition 0 must be a finite number"},
        {R"({"states": [{"name": "a"}], "parameters": [{"name": "p"}],
             "transitions": [{"to": "a", "conditions": [{"parameter": "p", "op": 1}]}]})",
         "\"op\" of transition 0 must be a string"},
    };
    for (const auto& c : cases) {
        const Result<Machine> parsed = parseText(c.text);
        // Stops the test at the first text that parses, because error() may only be read from a
        // failed result.
        ASSERT_FALSE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed.error().message, c.message) << c.text;
    }
    // An "entry" that is not a string is ignored.
    EXPECT_EQ(machine(R"({"states": [{"name": "a"}, {"name": "b"}], "entry": 1})").current()->name, "a");
    // A valid entry name takes the place of the default, the first state.
    EXPECT_EQ(machine(R"({"states": [{"name": "a"}, {"name": "b"}], "entry": "b"})").current()->name, "b");
}

// Errors about opening or reading the JSON name the full path, while errors about the controller's
// content are prefixed with the file name only.
TEST(AnimatorStateMachine, LoadReportsFileErrorsWithPathAndName)
{
    test::TempDir dir;
    const auto missing = Machine::load(dir / "missing.oanim");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "cannot open " + (dir / "missing.oanim").string());

    // The JSON is parsed strictly, so a comment makes the file invalid.
    test::writeFileBytes(dir / "bad.oanim", "{ // no comments\n}");
    const auto bad = Machine::load(dir / "bad.oanim");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message, (dir / "bad.oanim").string() + " is not valid JSON");

    test::writeFileBytes(dir / "empty.oanim", "{}");
    const auto empty = Machine::load(dir / "empty.oanim");
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().message, "empty.oanim: an animator controller needs at least one state");

    test::writeFileBytes(dir / "good.oanim", R"({"states": [{"name": "idle"}]})");
    const auto good = Machine::load(dir / "good.oanim");
    ASSERT_TRUE(good);
    EXPECT_EQ(good->current()->name, "idle");
}

// What is stored depends on both the declared type and the kind passed in. A bool on either side
// turns any non-zero value into 1, so 0.3 becomes 1. A trigger on either side stores 1 whatever
// the value, even for 0.
TEST(AnimatorStateMachine, SetParameterKeepsBoolsAndTriggersAtZeroOrOne)
{
    Machine m = machine(R"({"states": [{"name": "a"}],
        "parameters": [{"name": "f"}, {"name": "b", "type": "bool"}, {"name": "t", "type": "trigger"}]})");
    EXPECT_FALSE(m.setParameter("missing", Machine::kFloat, 1.0f));
    const struct {
        std::string_view name;
        std::int32_t kind;
        float value;
        float stored;
    } cases[] = {
        {"f", Machine::kFloat, 0.3f, 0.3f},   {"f", Machine::kBool, 0.3f, 1.0f},  {"f", Machine::kBool, 0.0f, 0.0f},
        {"f", Machine::kTrigger, 0.0f, 1.0f}, {"b", Machine::kFloat, 0.3f, 1.0f}, {"b", Machine::kFloat, 0.0f, 0.0f},
        {"b", Machine::kTrigger, 0.0f, 1.0f}, {"t", Machine::kFloat, 0.0f, 1.0f},
    };
    // All rows share one machine. Each row that sets a trigger starts from a stored 0, so the 1
    // read back can only come from that call.
    for (const auto& c : cases) {
        EXPECT_TRUE(m.setParameter(c.name, c.kind, c.value));
        EXPECT_EQ(m.parameter(c.name), c.stored) << c.name << " kind " << c.kind << " value " << c.value;
    }
}

// Speed starts at 0, so neither transition out of idle holds at first. At 5 both "> 0.1" and "> 2"
// hold, and the order in the file decides between them.
TEST(AnimatorStateMachine, FirstHoldingTransitionInFileOrderFires)
{
    Machine m = machine(R"({"states": [{"name": "idle"}, {"name": "walk"}, {"name": "run"}],
        "parameters": [{"name": "speed"}],
        "transitions": [{"from": "idle", "to": "walk", "duration": 0.3,
                         "conditions": [{"parameter": "speed", "op": ">", "value": 0.1}]},
                        {"from": "idle", "to": "run", "conditions": [{"parameter": "speed", "op": ">", "value": 2}]},
                        {"from": "walk", "to": "idle", "conditions": [{"parameter": "speed", "op": "<=", "value": 0.1}]}]})");
    EXPECT_EQ(fired(m), "");
    m.setParameter("speed", Machine::kFloat, 5.0f);
    const auto change = m.update(0.0f, false);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->state->name, "walk"); // both hold; the earlier wins
    EXPECT_EQ(change->duration, 0.3f);
    EXPECT_EQ(fired(m), ""); // at most one per call, and nothing leaves walk at speed 5
    // 0 satisfies "<= 0.1", the only way out of walk.
    m.setParameter("speed", Machine::kFloat, 0.0f);
    EXPECT_EQ(fired(m), "idle");
}

// A trigger stays set until a transition that tests it fires. The jump trigger is tested by two
// transitions in a row, which shows that the first one uses it up.
TEST(AnimatorStateMachine, TriggersResetOnlyWhenTheirTransitionFires)
{
    Machine m = machine(R"({"states": [{"name": "idle"}, {"name": "jump"}, {"name": "land"}],
        "parameters": [{"name": "jump", "type": "trigger"}, {"name": "hit", "type": "trigger"}],
        "transitions": [{"from": "land", "to": "idle", "conditions": [{"parameter": "hit"}]},
                        {"from": "idle", "to": "jump", "conditions": [{"parameter": "jump", "op": "trigger"}]},
                        {"from": "jump", "to": "land", "conditions": [{"parameter": "jump"}]}]})");
    m.setParameter("hit", Machine::kTrigger, 0.0f); // tested only from land: stays set meanwhile
    m.setParameter("jump", Machine::kTrigger, 0.0f);
    EXPECT_EQ(fired(m), "jump");
    EXPECT_EQ(m.parameter("jump"), 0.0f);
    EXPECT_EQ(m.parameter("hit"), 1.0f);
    EXPECT_EQ(fired(m), ""); // one trigger set fires one transition
    // Set a second time, it now leads from jump to land. The next update then finds "hit", still
    // set from the beginning, and goes on to idle.
    m.setParameter("jump", Machine::kTrigger, 0.0f);
    EXPECT_EQ(fired(m), "land");
    EXPECT_EQ(fired(m), "idle");
    EXPECT_EQ(m.parameter("hit"), 0.0f);
}

// The transition to "die" has no "from", so it applies in every state. It is passed over when its
// target is already the current state; otherwise a bool that stays true would restart the state on
// each update.
TEST(AnimatorStateMachine, AnyStateNeverReentersItsTarget)
{
    Machine m = machine(R"({"states": [{"name": "idle"}, {"name": "die"}],
        "parameters": [{"name": "dead", "type": "bool"}],
        "transitions": [{"to": "die", "conditions": [{"parameter": "dead"}]},
                        {"from": "die", "to": "idle", "conditions": [{"parameter": "dead", "op": "false"}]}]})");
    m.setParameter("dead", Machine::kBool, 1.0f);
    EXPECT_EQ(fired(m), "die");
    for (int step = 0; step < 3; ++step) {
        EXPECT_EQ(fired(m), ""); // held bool does not restart "die"
    }
    m.setParameter("dead", Machine::kBool, 0.0f);
    EXPECT_EQ(fired(m), "idle");
}

// Neither transition has conditions, so time alone decides. The exit time is inclusive: 0.89 is
// too early and 0.9 fires.
TEST(AnimatorStateMachine, ExitTimeWaitsForNormalisedTimeOrTheEnd)
{
    Machine m = machine(R"({"states": [{"name": "a"}, {"name": "b"}],
        "transitions": [{"from": "a", "to": "b", "exitTime": 0.9}, {"from": "b", "to": "a", "exitTime": 0.9}]})");
    EXPECT_EQ(fired(m, 0.89f), "");
    EXPECT_EQ(fired(m, 0.9f), "b");
    // A clip played backwards finishes at normalised time 0: the end still lets it go.
    EXPECT_EQ(fired(m, 0.0f, false), "");
    // Time 0 is below the exit time of 0.9, so only the finished flag lets this transition fire.
    EXPECT_EQ(fired(m, 0.0f, true), "a");
    // No transitions at all: nothing ever fires.
    Machine lone = machine(R"({"states": [{"name": "a"}]})");
    EXPECT_EQ(fired(lone, 1.0f, true), "");
}

// Equality has a tolerance: a difference of about 0.000001 counts as equal, 0.0001 does not, and
// "!=" is the exact opposite. "true" passes for any value but 0, including -1, and an empty or
// unknown operator behaves like it.
TEST(AnimatorStateMachine, ComparisonOperators)
{
    const struct {
        std::string_view op;
        float value;   // parameter
        float against; // condition
        bool passes;
    } cases[] = {
        {"==", 1.000001f, 1.0f, true},  {"==", 1.0001f, 1.0f, false}, {"!=", 1.000001f, 1.0f, false},
        {"!=", 1.0001f, 1.0f, true},    {">", 2.0f, 2.0f, false},     {">=", 2.0f, 2.0f, true},
        {"<", 1.0f, 2.0f, true},        {"<=", 3.0f, 2.0f, false},    {"false", 0.0f, 0.0f, true},
        {"false", 0.5f, 0.0f, false},   {"true", -1.0f, 0.0f, true},  {"", 0.0f, 0.0f, false},
        {"whatever", 2.0f, 0.0f, true},
    };
    for (const auto& c : cases) {
        // Built in code so that operator and value can vary per row. In these initialiser lists a
        // list of key and value pairs becomes an object, so the extra braces are needed to get
        // arrays of objects.
        nlohmann::json document = {
            {"states", {{{"name", "a"}}, {{"name", "b"}}}},
            {"parameters", {{{"name", "p"}}}},
            {"transitions",
             {{{"from", "a"},
               {"to", "b"},
               {"conditions", {{{"parameter", "p"}, {"op", c.op}, {"value", c.against}}}}}}},
        };
        // A new machine for each row, since a transition that fires leaves the machine in "b",
        // where nothing can fire any more.
        Result<Machine> m = Machine::parse(document);
        ASSERT_TRUE(m);
        m->setParameter("p", Machine::kFloat, c.value);
        // There is no exit time, so whether a change comes back depends on the condition alone.
        EXPECT_EQ(m->update(0.0f, false).has_value(), c.passes) << c.op << " " << c.value << " " << c.against;
    }
}

// The change holds a pointer to a state, not a copy. After a move it must point at a state of the
// machine that was updated, so it is compared with that machine's current state by address.
TEST(AnimatorStateMachine, ChangePointsIntoAMovedMachine)
{
    Machine m = machine(R"({"states": [{"name": "a"}, {"name": "b"}], "transitions": [{"to": "b"}]})");
    Machine moved = std::move(m);
    const auto change = moved.update(0.0f, false);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->state, moved.current());
}

} // namespace
} // namespace orvane::runtime_tests
