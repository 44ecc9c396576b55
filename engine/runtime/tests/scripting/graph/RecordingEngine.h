/*
 * Fills a script::EngineApi table with callbacks that find their RecordingEngine through the user
 * pointer, append an EngineCall and answer from its public fields. runOnce parses a graph of one
 * node, runs the node's body against such a table and returns the calls with the data outputs as
 * text. expectNodeCases does that for each row with a fresh engine and compares both lists. The
 * slot number ties a callback, its entry in replies and the expected calls together, so the three
 * must agree. Answers are read at the moment of the call, so set them before the node runs.
 */
#pragma once

// An engine table that notes every call a node makes (slot, entity, the int argument,
// the floats and the text it passed) and answers from a few fields a test sets, so a
// node's talk with the engine can be compared with a table of expected calls.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/script/EngineApi.h>
#include <orvane/script/GraphInstance.h>

#include "scripting/graph/GraphTestSupport.h"

namespace orvane::test {

// Rows build this with braces in field order, and fields left out keep their defaults: {2, e} is
// slot 2 on entity e with op 0, no values and no text. Reordering the fields would change the
// meaning of the tables.
struct EngineCall {
    int slot = 0;
    std::uint64_t entity = script::kNoEntity; // kNoEntity also for slots without one
    int op = 0;                               // the int argument: op, kind, which, key, button or level
    // Floats widen to double exactly, so 0.25 or 0.5 can be expected as written. A float 0.1f
    // would not equal the double 0.1.
    std::vector<double> values;               // vectors, blocks, counts and numbers, in argument order
    std::string text;                         // a name, path or message ("" for null)

    // Compares each field without tolerance. A NaN among the values makes a call unequal to
    // itself, while 0.0 and -0.0 count as equal.
    bool operator==(const EngineCall&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the namespace of EngineCall.
inline void PrintTo(const EngineCall& call, std::ostream* os)
{
    *os << "{slot " << call.slot << ", entity ";
    if (call.entity == script::kNoEntity) {
        *os << "none";
    } else {
        *os << call.entity;
    }
    *os << ", op " << call.op << ", [";
    for (std::size_t i = 0; i < call.values.size(); ++i) {
        *os << (i > 0 ? ", " : "") << call.values[i];
    }
    *os << "], \"" << call.text << "\"}";
}

class RecordingEngine {
public:
    // The callbacks capture nothing and reach the recorder through their first argument. Most note
    // the call before they work out the answer, so a failed request is recorded as well.
    RecordingEngine()
    {
        api.version = script::kEngineApiVersion;
        api.user = this;
        api.log = [](void* u, int level, const char* text) { of(u).note({0, none, level, {}, textOf(text)}); };
        api.find = [](void* u, const char* name) {
            of(u).note({1, none, 0, {}, textOf(name)});
            const auto found = of(u).names.find(textOf(name));
            return found == of(u).names.end() ? none : found->second;
        };
        api.name = [](void* u, std::uint64_t e) -> const char* {
            of(u).note({2, e});
            // Searches the map backwards, from entity to name. If two names share an entity, the
            // one met first is returned, and that order is unspecified. The pointer belongs to the
            // map's key and stays valid until that entry is erased.
            for (const auto& [name, entity] : of(u).names) {
                if (entity == e) {
                    return name.c_str();
                }
            }
            return nullptr;
        };
        api.getTransform = [](void* u, std::uint64_t e, int which, float* out) {
            of(u).note({3, e, which});
            const auto found = of(u).transforms.find(e);
            // An unknown entity or a part outside 0 to 2 answers 0 and leaves the output as the
            // caller had it.
            if (found == of(u).transforms.end() || which < 0 || which > 2) {
                return 0;
            }
            copy(found->second[static_cast<std::size_t>(which)].data(), out, 3);
            return 1;
        };
        api.setTransform = [](void* u, std::uint64_t e, int which, const float* in) {
            of(u).note({4, e, which, floats(in, 3)});
            // Writes go only to entities the test has put into transforms; none is added here. A
            // stored change is seen by a later getTransform.
            const auto found = of(u).transforms.find(e);
            if (found == of(u).transforms.end() || which < 0 || which > 2) {
                return 0;
            }
            copy(in, found->second[static_cast<std::size_t>(which)].data(), 3);
            return 1;
        };
        api.keyDown = [](void* u, int key) { return of(u).noteReply({5, none, key}); };
        api.time = [](void* u) {
            of(u).note({6});
            return of(u).time;
        };
        api.getVelocity = [](void* u, std::uint64_t e, float* out) {
            // The velocity is written whatever the reply is, so with slot 7 unset a node receives
            // the numbers together with a 0 answer.
            copy(of(u).velocity.data(), out, 3);
            return of(u).noteReply({7, e});
        };
        api.setVelocity = [](void* u, std::uint64_t e, const float* v) {
            return of(u).noteReply({8, e, 0, floats(v, 3)});
        };
        api.addForce = [](void* u, std::uint64_t e, const float* v, int impulse) {
            return of(u).noteReply({9, e, impulse, floats(v, 3)});
        };
        api.raycast = [](void* u, const float* origin, const float* direction, float maxDistance, script::RayHit* out) {
            std::vector<double> values = floats(origin, 3);
            // Kept in a variable because begin and end must come from the same vector; two calls
            // to floats would give iterators into two different ones. The values end up as origin,
            // direction and distance, seven numbers in all.
            const std::vector<double> toward = floats(direction, 3);
            values.insert(values.end(), toward.begin(), toward.end());
            values.push_back(maxDistance);
            of(u).note({10, none, 0, values});
            // Without a hit the output record stays untouched and the answer is 0.
            if (!of(u).rayHit) {
                return 0;
            }
            *out = *of(u).rayHit;
            return 1;
        };
        api.clone = [](void* u, std::uint64_t e) {
            of(u).note({11, e});
            return of(u).created;
        };
        api.destroy = [](void* u, std::uint64_t e) { of(u).note({12, e}); };
        api.mouseDown = [](void* u, int button) { return of(u).noteReply({13, none, button}); };
        api.mouseDelta = [](void* u, float* out) {
            of(u).note({14});
            copy(of(u).mouseMoved.data(), out, 2);
        };
        api.parameter = [](void* u, std::uint64_t e, const char* key, double fallback) {
            // The fallback is recorded too, so a row can check which default the node passed
            // along.
            of(u).note({15, e, 0, {fallback}, textOf(key)});
            const auto found = of(u).parameters.find(textOf(key));
            return found == of(u).parameters.end() ? fallback : found->second;
        };
        api.sound = [](void* u, std::uint64_t e, int op) { return of(u).noteReply({16, e, op}); };
        api.spawn = [](void* u, const char* prefab, const float* position) {
            of(u).note({17, none, 0, floats(position, 3), textOf(prefab)});
            return of(u).created;
        };
        api.animation = [](void* u, std::uint64_t e, const char* clip, int op) {
            return of(u).noteReply({18, e, op, {}, textOf(clip)});
        };
        api.character = [](void* u, std::uint64_t e, int op, const float* v) {
            // A walk passes a velocity, a jump its speed and a zero.
            return of(u).noteReply({19, e, op, floats(v, op == 0 ? 3 : 2)});
        };
        api.drawRect = [](void* u, const float* rect, const float* color) {
            // Four numbers of the rectangle come first, then four of the colour, so the eighth
            // value is the alpha.
            std::vector<double> values = floats(rect, 4);
            const std::vector<double> rgba = floats(color, 4);
            values.insert(values.end(), rgba.begin(), rgba.end());
            of(u).note({20, none, 0, values});
        };
        api.drawText = [](void* u, const char* text, const float* at, const float* color) {
            // Position and size come first as three numbers, followed by the four of the colour.
            std::vector<double> values = floats(at, 3);
            const std::vector<double> rgba = floats(color, 4);
            values.insert(values.end(), rgba.begin(), rgba.end());
            of(u).note({21, none, 0, values, textOf(text)});
        };
        api.screenSize = [](void* u, float* out) {
            of(u).note({22});
            copy(of(u).screen.data(), out, 2);
        };
        api.loadScene = [](void* u, const char* path) { return of(u).noteReply({24, none, 0, {}, textOf(path)}); };
        api.setMaterial = [](void* u, std::uint64_t e, const char* path) {
            return of(u).noteReply({25, e, 0, {}, textOf(path)});
        };
        api.setColor = [](void* u, std::uint64_t e, const float* rgb) {
            return of(u).noteReply({26, e, 0, floats(rgb, 3)});
        };
        api.mousePosition = [](void* u, float* out) {
            of(u).note({27});
            copy(of(u).mouseAt.data(), out, 2);
        };
        // Multiplying by 1.0 turns the int into a double; a braced list does not accept the bare
        // int variable, since that counts as narrowing.
        api.inputEdge = [](void* u, int kind, int index) { return of(u).noteReply({28, none, kind, {1.0 * index}}); };
        api.ui = [](void* u, int op, const char* text, const float* rect, float* value, const float* range) {
            // Buttons pass neither a value nor a range; -1 marks one that came anyway.
            const double extra = value != nullptr || range != nullptr ? -1.0 : 0.0;
            std::vector<double> values = floats(rect, 4);
            values.push_back(extra);
            return of(u).noteReply({29, none, op, values, textOf(text)});
        };
        api.particles = [](void* u, std::uint64_t e, int op, int count) {
            return of(u).noteReply({32, e, op, {1.0 * count}});
        };
        api.debugDraw = [](void* u, int kind, const float* a, const float* b, const float* color) {
            // Ten values in all: three of the first point, three of the second and four of the
            // colour.
            std::vector<double> values = floats(a, 3);
            for (const auto& more : {floats(b, 3), floats(color, 4)}) {
                values.insert(values.end(), more.begin(), more.end());
            }
            of(u).note({33, none, kind, values});
        };
        api.animationBlend = [](void* u, std::uint64_t e, const char* clip, float seconds) {
            return of(u).noteReply({34, e, 0, {seconds}, textOf(clip)});
        };
        api.navigation = [](void* u, std::uint64_t e, int op, const float* a, const float* b, float* out,
                            int capacity) {
            // True for operations that ask for no path back. If one of these arguments does
            // arrive, a -1 is added to the values and the row's comparison fails. A null first
            // point adds nothing, so a stop is expected with an empty list.
            const bool unused = b == nullptr && out == nullptr && capacity == 0;
            std::vector<double> values = floats(a, 3);
            if (!unused) {
                values.push_back(-1.0);
            }
            return of(u).noteReply({35, e, op, values});
        };
        api.input = [](void* u, int op, int index, const char* name) {
            of(u).note({36, none, op, {1.0 * index}, textOf(name)});
            // Calling an empty std::function would throw, so an unset inputReply counts as 0.
            return of(u).inputReply ? of(u).inputReply(op, index, textOf(name)) : 0.0f;
        };
        api.save = [](void* u, int op, const char* key, const char* text, double number, char*, int,
                      double* numberOut) {
            // Key and text are joined into one string. With a null text just the key is left, as
            // in "coins".
            of(u).note({37, none, op, {number}, textOf(key) + textOf(text)});
            auto& saved = of(u).saved;
            // Operation 0 stores a number and operation 1 loads one; any other is noted and
            // answered with 0. Both use the same map, so a number stored by one node can be loaded
            // by another on the same engine.
            if (op == 0) {
                saved[textOf(key)] = number;
                return 1;
            }
            const auto found = saved.find(textOf(key));
            // A miss leaves numberOut unwritten, so the caller must take its own fallback.
            if (op != 1 || found == saved.end()) {
                return 0;
            }
            *numberOut = found->second;
            return 1;
        };
        api.vehicle = [](void* u, std::uint64_t e, int op, const float* in, float* speedOut) {
            std::vector<double> values = floats(in, 4);
            // A fifth value of -1 shows that the caller asked for the speed; without it the list
            // holds just the input floats.
            if (speedOut != nullptr) {
                values.push_back(-1.0);
            }
            return of(u).noteReply({38, e, op, values});
        };
        api.gameMenu = [](void* u, int op) { return of(u).noteReply({41, none, op}); };
        api.timeline = [](void* u, std::uint64_t e, int op, const char* name, float* timeOut) {
            // The single value tells whether a place for the time was passed: 0 for null, -1
            // otherwise.
            return of(u).noteReply({42, e, op, {timeOut != nullptr ? -1.0 : 0.0}, textOf(name)});
        };
    }

    // api.user holds the address of this object, so the callbacks of a copy would record into the
    // original. Deleting the copy operations also rules out moves.
    RecordingEngine(const RecordingEngine&) = delete;
    RecordingEngine& operator=(const RecordingEngine&) = delete;

    script::EngineApi api{};
    // Grows in call order until a test clears it.
    std::vector<EngineCall> calls;

    // What the engine answers.
    std::unordered_map<int, int> replies; // by slot, for callbacks that answer an int; 0 when unset
    std::unordered_map<std::string, std::uint64_t> names;
    std::unordered_map<std::uint64_t, std::array<std::array<float, 3>, 3>> transforms; // position, rotation, scale
    std::unordered_map<std::string, double> parameters;
    std::unordered_map<std::string, double> saved;
    // Takes the same operation, index and name that slot 36 records, so one function can answer
    // several axes differently.
    std::function<float(int op, int index, const std::string& name)> inputReply;
    std::optional<script::RayHit> rayHit;
    std::uint64_t created = script::kNoEntity; // what clone and spawn return
    std::array<float, 3> velocity{};
    std::array<float, 2> mouseAt{};
    std::array<float, 2> mouseMoved{};
    std::array<float, 2> screen{};
    double time = 0.0;

private:
    static constexpr std::uint64_t none = script::kNoEntity;

    static RecordingEngine& of(void* user) { return *static_cast<RecordingEngine*>(user); }
    // Null and an empty text become the same here, so a row cannot tell them apart.
    static std::string textOf(const char* text) { return text != nullptr ? text : ""; }

    // The floats a pointer names; empty for null.
    static std::vector<double> floats(const float* values, int count)
    {
        return values != nullptr ? std::vector<double>(values, values + count) : std::vector<double>{};
    }

    // Skips the write when the caller passed no place for the answer. The source must hold at
    // least count floats.
    static void copy(const float* from, float* to, int count)
    {
        if (to != nullptr) {
            std::copy(from, from + count, to);
        }
    }

    void note(EngineCall call) { calls.push_back(std::move(call)); }

    // Records first, then answers by slot: with replies[16] set to 1, each sound call returns 1,
    // whatever its entity or operation. The slot is taken out before the call is moved away.
    int noteReply(EngineCall call)
    {
        const int slot = call.slot;
        note(std::move(call));
        const auto found = replies.find(slot);
        return found == replies.end() ? 0 : found->second;
    }
};

// The entity the rows below call "hero" (the graph's own entity is kGraphSelf).
inline constexpr std::uint64_t kHero = 11;
// Stands in table rows for the recorder's private constant of the same value.
inline constexpr std::uint64_t kNone = script::kNoEntity;

// The lookup an entity input holding a name makes when it is read.
inline EngineCall findCall(const std::string& name)
{
    return {1, kNone, 0, {}, name};
}

// What one run of a node gave: the calls it made and its data outputs as text.
struct NodeRun {
    std::vector<EngineCall> calls;
    std::vector<std::string> outputs;
};

// Runs the body of one node of `type` once, its inputs stored as a file stores them
// (`inputs` is a JSON object), on the graph's own entity kGraphSelf.
inline NodeRun runOnce(RecordingEngine& engine, std::string_view type, std::string_view inputs = "{}")
{
    // Type and inputs are pasted in without escaping, so inputs must already be valid JSON and
    // type must not hold quotes.
    const auto graph = parseGraph(R"({"nodes": [{"id": 1, "type": ")" + std::string(type) + R"(", "inputs": )" +
                                  std::string(inputs) + "}]}");
    visual::GraphInstance instance(graph, &engine.api, kGraphSelf);
    // Drops whatever was recorded before this point, so the run holds calls from the body alone.
    engine.calls.clear();
    NodeRun run;
    // A graph that came out without nodes gives an empty run, since nodes[0] below would not
    // exist.
    if (graph->nodes.empty()) {
        return run;
    }
    const visual::NodeDef& def = *graph->nodes[0].def;
    // The body is called directly for node index 0, so even a node that normally waits for an exec
    // link runs without an event.
    visual::Exec exec(instance, 0);
    def.body(exec);
    // Copied before the outputs are read, so nothing that reading them might ask of the engine
    // gets into the list.
    run.calls = engine.calls;
    for (std::size_t pin = 0; pin < def.outputs.size(); ++pin) {
        // Exec pins carry no value and are left out, so positions in outputs can differ from pin
        // indices: with an exec pin at 0 and data at 1, the data is outputs[0].
        if (def.outputs[pin].type != visual::PinType::exec) {
            run.outputs.push_back(instance.output(0, static_cast<int>(pin)).asString());
        }
    }
    return run;
}

// One row of a node table: a node with stored inputs, what the engine answers, the
// calls expected in order and the data outputs expected as text.
struct NodeCase {
    std::string type;
    std::string inputs;
    std::vector<EngineCall> calls;
    std::vector<std::string> outputs;
    // Runs before the node does; left empty, the engine answers with its defaults.
    std::function<void(RecordingEngine&)> answers = {};
};

inline void expectNodeCases(const std::vector<NodeCase>& cases)
{
    for (const NodeCase& c : cases) {
        // Names the row in each failure message, since all rows share the same two checks.
        SCOPED_TRACE(c.type + " " + c.inputs);
        // A new engine per row keeps answers, saved numbers and calls from leaking into the next
        // one.
        RecordingEngine engine;
        // Set before the row's own answers, so a row may still change or remove the name.
        engine.names["hero"] = kHero;
        if (c.answers) {
            c.answers(engine);
        }
        const NodeRun run = runOnce(engine, c.type, c.inputs);
        EXPECT_EQ(run.calls, c.calls);
        EXPECT_EQ(run.outputs, c.outputs);
    }
}

} // namespace orvane::test
