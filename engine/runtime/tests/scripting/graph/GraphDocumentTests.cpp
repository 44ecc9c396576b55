// Visual-script documents: values and their conversions, parsing with its warnings,
// and loading files.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <orvane/core/FileSystem.h>
#include <orvane/script/Graph.h>
#include <orvane/script/GraphTrace.h>
#include <orvane/script/NodeCatalogue.h>
#include <orvane/test/TempDir.h>

#include "scripting/graph/GraphTestSupport.h"

namespace orvane::test {
namespace {

using visual::PinType;
using visual::Value;

TEST(GraphValue, ConvertsToText)
{
    // Whole numbers print without decimals and others with three. 1e20 is whole too, but it lies
    // beyond the int64 range of about 9.2e18 and gets decimals. A vector writes its components by
    // the same rule.
    EXPECT_EQ(Value::ofNumber(3).asString(), "3");
    EXPECT_EQ(Value::ofNumber(2.5).asString(), "2.500");
    EXPECT_EQ(Value::ofNumber(1e20).asString(), "100000000000000000000.000");
    EXPECT_EQ(Value::ofVec3({1.0f, 0.5f, 0.0f}).asString(), "(1, 0.500, 0)");
    EXPECT_EQ(Value::ofBool(true).asString(), "true");
    EXPECT_EQ(Value::ofEntity(script::kNoEntity).asString(), "none");
    EXPECT_EQ(Value::ofEntity(12).asString(), "#12");
}

TEST(GraphValue, ConvertsTextsToBoolsNumbersAndVectors)
{
    // Words are not interpreted: the empty text, "0" and "false" are false, but "no" is true.
    EXPECT_FALSE(Value::ofString("0").asBool());
    EXPECT_FALSE(Value::ofString("false").asBool());
    EXPECT_FALSE(Value::ofString("").asBool());
    EXPECT_TRUE(Value::ofString("no").asBool());
    // NaN compares unequal to zero, so it counts as true.
    EXPECT_TRUE(Value::ofNumber(std::nan("")).asBool());
    // The leading number is read and the rest ignored; a text without one gives 0.
    EXPECT_DOUBLE_EQ(Value::ofString("12abc").asNumber(), 12.0);
    EXPECT_DOUBLE_EQ(Value::ofString("abc").asNumber(), 0.0);
    EXPECT_DOUBLE_EQ(Value::ofEntity(script::kNoEntity).asNumber(), -1.0);
    // A vector turns into its length: the root of 9 + 16 is 5.
    EXPECT_DOUBLE_EQ(Value::ofVec3({3.0f, 4.0f, 0.0f}).asNumber(), 5.0);

    // Spaces around the parts are allowed, but all three parts must be there: "1, 2" gives x = 0
    // and not a partly filled vector. A plain number fills all three components.
    const script::Vec3 parsed = Value::ofString(" 1 ,-2.5, 3").asVec3();
    EXPECT_EQ(parsed.x, 1.0f);
    EXPECT_EQ(parsed.y, -2.5f);
    EXPECT_EQ(parsed.z, 3.0f);
    EXPECT_EQ(Value::ofString("1, 2").asVec3().x, 0.0f);
    EXPECT_EQ(Value::ofNumber(2).asVec3().z, 2.0f);
}

TEST(GraphValue, ReadsJsonPerPinType)
{
    // One JSON text, read for a pin of the given type. The result type differs from it in the rows
    // for any and exec, where the JSON itself decides.
    struct Case {
        const char* json;
        PinType type;
        PinType resultType;
        std::string text; // asString of the result
    };
    // Reading goes by the JSON kind and not by the text conversions tested above: the string "7"
    // gives 0 for a number pin, and "yes" gives false for a bool pin. A vector needs three
    // numbers, so one bad element zeroes all of it. An object becomes its JSON text for a string
    // pin, but the number 0 for an any pin.
    const std::vector<Case> cases{
        {"true", PinType::number, PinType::number, "1"},
        {"\"7\"", PinType::number, PinType::number, "0"},
        {"2", PinType::boolean, PinType::boolean, "true"},
        {"\"yes\"", PinType::boolean, PinType::boolean, "false"},
        {"[1, 2, 3]", PinType::vec3, PinType::vec3, "(1, 2, 3)"},
        {"2", PinType::vec3, PinType::vec3, "(2, 2, 2)"},
        {"[1, 2]", PinType::vec3, PinType::vec3, "(0, 0, 0)"},
        {"[1, \"2\", 3]", PinType::vec3, PinType::vec3, "(0, 0, 0)"},
        {"null", PinType::string, PinType::string, ""},
        {"{\"a\":1}", PinType::string, PinType::string, "{\"a\":1}"},
        {"\"Player\"", PinType::entity, PinType::entity, "none"},
        {"false", PinType::any, PinType::boolean, "false"},
        {"[1, 2, 3]", PinType::any, PinType::vec3, "(1, 2, 3)"},
        {"\"hi\"", PinType::exec, PinType::string, "hi"},
        {"{}", PinType::any, PinType::number, "0"},
    };
    for (const Case& c : cases) {
        const Value value = Value::fromJson(nlohmann::json::parse(c.json), c.type);
        EXPECT_EQ(value.type, c.resultType) << c.json;
        EXPECT_EQ(value.asString(), c.text) << c.json;
    }
    // An entity given by name prints as "none" in the table, so the name has to be kept beside it:
    // it is looked up when the graph runs, and toJson writes it back.
    EXPECT_EQ(Value::fromJson("Player", PinType::entity).text, "Player");

    EXPECT_EQ(Value::ofBool(true).toJson(), nlohmann::json(true));
    EXPECT_EQ(Value::ofVec3({1.0f, 2.0f, 3.0f}).toJson(), nlohmann::json::parse("[1.0, 2.0, 3.0]"));
    EXPECT_EQ(Value::ofNumber(4).toJson(), nlohmann::json(4.0));
    EXPECT_EQ(Value::fromJson("Door", PinType::entity).toJson(), nlohmann::json("Door"));
}

TEST(GraphValue, NamesPinTypes)
{
    // Lookup is by exact case, and a name that does not match gives any.
    EXPECT_EQ(visual::pinTypeFromName("exec"), PinType::any);
    EXPECT_EQ(visual::pinTypeFromName("bool"), PinType::boolean);
    EXPECT_EQ(visual::pinTypeFromName("Bool"), PinType::any);
    EXPECT_EQ(visual::pinTypeName(PinType::boolean), "bool");
    EXPECT_EQ(visual::pinTypeName(PinType::any), "any");
    // A value outside the enumerators must not index a table of names; it reads as any.
    EXPECT_EQ(visual::pinTypeName(static_cast<PinType>(40)), "any");
}

TEST(GraphValue, SaturatesFloatsToIntegers)
{
    // Converting NaN or an out-of-range double to an integer is undefined in C++, so these inputs
    // need their own results: 0 for NaN, the nearest limit for the others. Values in range are cut
    // toward zero, so -2.9 gives -2 and not -3.
    EXPECT_EQ(visual::saturatingInt64(std::nan("")), 0);
    EXPECT_EQ(visual::saturatingInt64(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(visual::saturatingInt64(-1e300), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(visual::saturatingInt64(-2.9), -2);
}

TEST(GraphDocument, ReadsVariablesNodesAndInputs)
{
    std::vector<std::string> warnings;
    // These oddities raise no warning: an unknown variable type becomes any and a missing one
    // number, the two variables without a usable name are dropped, and so are the unknown input
    // and the entry that is not an object.
    const auto graph = parseGraph(R"({
        "format": "ograph", "version": 3,
        "variables": [
            {"name": "offset", "type": "vec3", "value": 2},
            {"name": "odd", "type": "matrix", "value": "x"},
            {"name": "count"},
            {"type": "number", "value": 1},
            {"name": 5}
        ],
        "nodes": [
            {"id": 1, "type": "flow.for", "inputs": {"last": 3, "nonsense": 1}},
            {"id": 2, "type": "event.key"},
            "not a node"
        ]
    })",
                                  &warnings);
    EXPECT_TRUE(warnings.empty());
    ASSERT_EQ(graph->variables().size(), 3u);
    EXPECT_EQ(graph->variables()[0].value.asString(), "(2, 2, 2)");
    EXPECT_EQ(graph->variables()[1].type, PinType::any);
    EXPECT_EQ(graph->variables()[1].value.asString(), "x");
    EXPECT_EQ(graph->variables()[2].type, PinType::number);
    EXPECT_EQ(graph->variables()[2].value.asNumber(), 0.0);

    ASSERT_EQ(graph->nodes.size(), 2u);
    const auto& loop = graph->nodes[0];
    // Inputs follow the pins of the node type, exec included: slot 0 is "in", 1 is "first" and 2
    // is "last".
    ASSERT_EQ(loop.inputs.size(), 3u);
    EXPECT_EQ(loop.inputs[1].asNumber(), 0.0); // "first" from the pin default
    EXPECT_EQ(loop.inputs[2].asNumber(), 3.0);
    // There is one target list per output pin, also for the data output "index".
    EXPECT_EQ(loop.targets.size(), 3u);
    EXPECT_EQ(graph->nodes[1].inputs[0].asString(), "Space");
    // Events are given as node indexes, not ids: node 2 sits at index 1.
    EXPECT_EQ(graph->events("event.key"), std::vector<int>{1});
    EXPECT_TRUE(graph->source().empty());

    std::vector<std::string> none;
    EXPECT_TRUE(parseGraph("{}", &none)->nodes.empty());
    EXPECT_TRUE(none.empty());
}

TEST(GraphDocument, WarnsAndLeavesOutBadNodesAndLinks)
{
    std::vector<std::string> warnings;
    const auto graph = parseGraph(R"({
        "nodes": [
            {"id": 1, "type": "event.start"},
            {"id": 2, "type": "flow.branch"},
            {"id": 3, "type": "flow.teleport"},
            {"id": 2, "type": "flow.gate"},
            {"id": 4, "type": "flow.for"},
            {"id": 5, "type": "data.reroute"}
        ],
        "links": [
            {"from": 1, "to": 9, "fromPin": "exec", "toPin": "in"},
            {"from": 1, "to": 2, "fromPin": "exec", "toPin": "entry"},
            {"from": 1, "to": 4, "fromPin": "exec", "toPin": "first"},
            {"from": 5, "to": 4, "fromPin": "value", "toPin": "first"},
            {"from": 4, "to": 4, "fromPin": "index", "toPin": "first"},
            {"from": 1, "to": 2, "fromPin": "exec", "toPin": "in"},
            {"from": 1, "to": 4, "fromPin": "exec", "toPin": "in"}
        ]
    })",
                                  &warnings);
    // Node warnings come before link warnings, each group in file order. The second link into
    // "first" gives none, and neither does the loop that feeds its own input.
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "node 3: unknown type 'flow.teleport'",
                            "node 2: duplicate id",
                            "a link points to a missing node",
                            "link 1 -> 2: unknown pin",
                            "link 1 -> 4: exec and data pins cannot be joined",
                        }));
    // Six nodes less the two rejected ones. From here on indexes and ids differ: the loop with id
    // 4 sits at index 2, so the source {2, 1} below is that loop's own index output.
    ASSERT_EQ(graph->nodes.size(), 4u);
    EXPECT_EQ(graph->nodes[1].def->id, "flow.branch");
    // The later link into "first" wins; both exec links run, in file order.
    EXPECT_EQ(graph->nodes[2].sources[1], (std::pair<int, int>{2, 1}));
    EXPECT_EQ(graph->nodes[0].targets[0], (std::vector<int>{1, 2}));
}

TEST(GraphDocument, TakesMistypedMembersAsAbsent)
{
    std::vector<std::string> warnings;
    // The id "7" is a string and becomes 0, and 1e300 saturates to the largest int, 2147483647.
    // Node 0 exists, yet the first link counts as pointing to a missing node, so a mistyped link
    // end does not fall back to 0. The last link finds both nodes but names no pins.
    const auto graph = parseGraph(R"({
        "variables": {"name": "x"},
        "nodes": [
            {"id": "7", "type": "event.start"},
            {"id": 2, "type": 5},
            {"id": 1e300, "type": "flow.gate", "inputs": [1, 2]},
            {"id": -1e300, "type": "flow.gate", "inputs": {"open": "yes"}}
        ],
        "links": [{"from": "0", "to": [2], "fromPin": 1, "toPin": null}, 3, {"from": 0, "to": 2147483647}]
    })",
                                  &warnings);
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "node 2: unknown type ''",
                            "a link points to a missing node",
                            "link 0 -> 2147483647: unknown pin",
                        }));
    ASSERT_EQ(graph->nodes.size(), 3u);
    EXPECT_EQ(graph->nodes[0].id, 0);
    EXPECT_EQ(graph->nodes[1].id, 2147483647);
    EXPECT_TRUE(graph->nodes[1].inputs[1].asBool()); // "open" default
    // The text "yes" is present but not a bool, so it gives false and does not bring back the
    // default true.
    EXPECT_FALSE(graph->nodes[2].inputs[1].asBool());
    EXPECT_TRUE(graph->variables().empty());

    for (const char* root : {"[]", "3", "null", "\"graph\""}) {
        // A root that is not an object fails the whole parse, whereas bad members inside one are
        // skipped or defaulted. With nullptr no warnings are collected.
        const auto parsed = visual::Graph::parse(nlohmann::json::parse(root), nullptr);
        ASSERT_FALSE(parsed.has_value()) << root;
        EXPECT_EQ(parsed.error().message, "a visual script must be a JSON object");
    }
}

TEST(GraphDocument, LoadsFilesAndReportsWhyNot)
{
    TempDir dir;
    const auto good = dir.path() / "Scripts" / "door.ograph";
    std::filesystem::create_directories(good.parent_path());
    ASSERT_TRUE(fs::writeTextFileAtomic(good, R"({"nodes": [{"id": 1, "type": "event.start"}]})"));
    const auto loaded = visual::Graph::load(good, nullptr);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ((*loaded)->nodes.size(), 1u);
    // Loading sets the source to the trace key of the path; a graph that was only parsed has an
    // empty one.
    EXPECT_EQ((*loaded)->source(), visual::trace::keyOf(good));

    const auto missing = dir.path() / "none.ograph";
    EXPECT_EQ(visual::Graph::load(missing, nullptr).error().message, "cannot open " + missing.string());

    const auto broken = dir.path() / "broken.ograph";
    ASSERT_TRUE(fs::writeTextFileAtomic(broken, "{\"nodes\": ["));
    EXPECT_EQ(visual::Graph::load(broken, nullptr).error().message, broken.string() + " is not valid JSON");

    const auto array = dir.path() / "array.ograph";
    ASSERT_TRUE(fs::writeTextFileAtomic(array, "[]"));
    // The file is valid JSON, so the refusal is the one parse() gives, without the path.
    EXPECT_EQ(visual::Graph::load(array, nullptr).error().message, "a visual script must be a JSON object");
}

} // namespace
} // namespace orvane::test
