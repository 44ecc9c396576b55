// The graph document without a scene: the link rules, drop rules, id reading,
// variable conversions, and documents with members of the wrong type.

#include <climits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <orvane/script/Graph.h>

#include "graph/GraphDocument.h"

namespace orvane::editor {
namespace {

using nlohmann::json;
using visual::PinType;

// Checks the functions that turn graph JSON into a Document and back, with no panel or scene
// involved. Most tests parse a literal, pass it through graphdoc::read() and compare either the
// Document or what graphdoc::write() makes of it. Reading is where bad entries are dropped or
// replaced by defaults, and a Drops argument, if given, counts some of those losses. The rest call
// small helpers directly: link compatibility, variable conversion and id allocation.
TEST(GraphDocument, CompatibilityTableCoversEveryPair)
{
    // Rows: output type; columns: input type, in the order exec number bool vec3 string entity any.
    const char* table[7] = {
        "1000000", // exec
        "0111101", // number
        "0111101", // bool
        "0001101", // vec3
        "0000101", // string
        "0000111", // entity
        "0111111", // any
    };
    // The casts rest on PinType counting from 0 to 6 in the order given above the table.
    // Reordering the enum would still compile but would check the wrong pairs.
    for (int from = 0; from < 7; ++from) {
        for (int to = 0; to < 7; ++to) {
            SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
            // The relation has a direction: table[3][4] is '1', a vec3 output into a string input,
            // while table[4][3] is '0'.
            EXPECT_EQ(graphdoc::compatible(static_cast<PinType>(from), static_cast<PinType>(to)),
                      table[from][to] == '1');
        }
    }
}

TEST(GraphDocument, DropsWhatItCannotKeepAndCountsIt)
{
    const json file = json::parse(R"({
        "nodes": [
            {"id": 4, "type": "math.add", "x": 1},
            {"id": 4, "type": "math.sub"},
            {"id": 0, "type": "math.add"},
            {"id": 5, "type": "from.the.future"},
            {"id": 6.9, "type": "math.add"},
            {"id": 1e12, "type": "math.mul"},
            7
        ],
        "links": [
            {"from": 4, "fromPin": "result", "to": 6, "toPin": "a"},
            {"from": 4, "fromPin": "result", "to": 6, "toPin": "a"},
            {"from": 4, "fromPin": "result", "to": 5, "toPin": "a"},
            {"from": 4, "fromPin": "result", "to": 4, "toPin": "b"},
            {"from": 4, "fromPin": "nope", "to": 6, "toPin": "b"}
        ]
    })");
    graphdoc::Drops drops;
    const graphdoc::Document doc = graphdoc::read(file, &drops);
    // A fraction truncates and a large id saturates, as the runtime reads them.
    ASSERT_EQ(doc.nodes.size(), 3u);
    EXPECT_EQ(doc.nodes.at(4).def->id, "math.add"); // the first id 4 stays
    EXPECT_EQ(doc.nodes.at(4).x, 1.0);
    // This is 6.9 cut to 6, which is also what lets the links to node 6 find their target.
    EXPECT_TRUE(doc.nodes.contains(6));
    // 1e12 is larger than an int can hold and becomes INT_MAX.
    EXPECT_EQ(doc.nodes.at(INT_MAX).def->id, "math.mul");
    EXPECT_EQ(drops.unknownTypes, 1);
    EXPECT_EQ(drops.badIds, 2); // id 0 and an entry that is not an object
    EXPECT_EQ(drops.repeatedIds, 1);
    EXPECT_EQ(drops.badLinks, 3); // a missing node, a self link, a missing pin
    // Of the five links one is kept, three are counted in badLinks, and the repeat of the first is
    // left out without being counted.
    ASSERT_EQ(doc.links.size(), 1u); // the exact duplicate is not added twice
}

TEST(GraphDocument, ASecondLinkIntoADataInputReplacesTheFirst)
{
    const json file = json::parse(R"({
        "nodes": [{"id": 1, "type": "math.add"}, {"id": 2, "type": "math.add"}, {"id": 3, "type": "math.add"},
                  {"id": 4, "type": "event.start"}, {"id": 5, "type": "event.update"}, {"id": 6, "type": "debug.log"}],
        "links": [{"from": 1, "fromPin": "result", "to": 3, "toPin": "a"},
                  {"from": 2, "fromPin": "result", "to": 3, "toPin": "a"},
                  {"from": 4, "fromPin": "exec", "to": 6, "toPin": "in"},
                  {"from": 5, "fromPin": "exec", "to": 6, "toPin": "in"}]
    })");
    const graphdoc::Document doc = graphdoc::read(file);
    // Four links are read and three kept. Both math links end in input "a" of node 3, a data
    // input, where the later one wins; both exec links end in "in" of node 6, where they stay side
    // by side. The list is not in document order, hence the crossed indexes below.
    const std::vector<graphdoc::Link> expected = {{4, "exec", 6, "in"}, {5, "exec", 6, "in"}, {2, "result", 3, "a"}};
    ASSERT_EQ(doc.links.size(), 3u);
    EXPECT_EQ(doc.links[0], expected[2]);
    EXPECT_EQ(doc.links[1], expected[0]);
    EXPECT_EQ(doc.links[2], expected[1]);
}

TEST(GraphDocument, WritesRoundedPositionsDefaultLiteralsAndCommentDefaults)
{
    const json file = json::parse(R"({
        "nodes": [{"id": 2, "type": "flow.delay", "x": 10.5, "y": -2.5},
                  {"id": 3, "type": "flow.reroute", "x": -0.4, "y": 120}],
        "comments": [{"text": "only text"}, {"color": "#ABC", "x": 1.5}, {"color": "red"}]
    })");
    const json written = graphdoc::write(graphdoc::read(file));
    const json& delay = written["nodes"][0];
    // Halves round away from zero: 10.5 becomes 11, -2.5 becomes -3, and the comment's 1.5 further
    // down becomes 2.
    EXPECT_EQ(delay["x"], 11.0);
    EXPECT_EQ(delay["y"], -3.0);
    // Comparing with 11.0 would also pass for an integer 11, so the stored type is checked on its
    // own.
    EXPECT_TRUE(delay["x"].is_number_float());
    // The node came without inputs, so this value is the pin's default, filled in by the round
    // trip.
    EXPECT_EQ(delay["inputs"], json({{"seconds", 1.0}}));
    const json& reroute = written["nodes"][1];
    EXPECT_EQ(reroute["inputs"], json::object()); // reroutes get no literals
    // Rounding -0.4 can give a negative zero, which compares equal to 0.0 as a number; only the
    // text shows the sign.
    EXPECT_EQ(graphdoc::fileText(reroute["x"]).value(), "0.0\n"); // never -0.0
    EXPECT_EQ(written["comments"][0],
              json({{"x", 0.0}, {"y", 0.0}, {"w", 300.0}, {"h", 200.0}, {"text", "only text"}, {"color", "#4f8cff"}}));
    // A three-digit colour has each digit doubled and is written in lower case. The colour name
    // "red" in the third comment is not accepted and gives the default.
    EXPECT_EQ(written["comments"][1]["color"], "#aabbcc");
    EXPECT_EQ(written["comments"][1]["x"], 2.0);
    EXPECT_EQ(written["comments"][2]["color"], "#4f8cff");
}

TEST(GraphDocument, VariablesConvertByTheirType)
{
    struct Case {
        const char* type;
        const char* text;
        json value;
    };
    // For a bool the match is exact, so "False" with a capital counts as true. A vec3 needs three
    // finite numbers separated by commas, or all of it becomes zero. A number takes its leading
    // part, 3.5 from "3.5kg", and turns into 0 when there is none or when it is not finite, as
    // with "1e999".
    const Case cases[] = {
        {"bool", "False", true},
        {"bool", "false", false},
        {"bool", "0", false},
        {"bool", "", false},
        {"vec3", "1, 2, 3", json::array({1.0, 2.0, 3.0})},
        {"vec3", "1 2 3", json::array({0.0, 0.0, 0.0})},
        {"vec3", "nan, 1, 2", json::array({0.0, 0.0, 0.0})},
        {"number", "abc", 0.0},
        {"number", "3.5kg", 3.5},
        {"number", "nan", 0.0},
        {"number", "1e999", 0.0},
        {"string", " x ", " x "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " '" + c.text + "'");
        EXPECT_EQ(graphdoc::variableValue(c.type, c.text), c.value);
    }

    const json file = json::parse(R"({"variables": [
        {"name": "speed", "value": 3}, {"name": "dir", "type": "vec3", "value": [1, 0.5, 0]},
        {"name": "small", "type": "vec3", "value": [0.1, 0, 0]}, {"name": "half", "value": 2.5},
        {"name": "odd", "type": "entity", "value": "x"}, {"name": "   ", "type": "bool"}, {"type": "bool"},
        {"name": 5}]})");
    const graphdoc::Document doc = graphdoc::read(file);
    // Eight entries give six variables: the one without a name and the one whose name is a number
    // are dropped, while a name of blanks is still kept at this stage.
    ASSERT_EQ(doc.variables.size(), 6u);
    // Whole numbers are shown without decimals and others with three, as 2.500, but vec3 parts
    // stay short, as 0.5. The entity type is not kept for a variable: it turns into number with
    // the text "none".
    const std::vector<std::pair<std::string, std::string>> shown = {{"number", "3"},       {"vec3", "1, 0.5, 0"},
                                                                    {"vec3", "0.1, 0, 0"}, {"number", "2.500"},
                                                                    {"number", "none"},    {"bool", "false"}};
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(doc.variables[i].name);
        EXPECT_EQ(doc.variables[i].type, shown[i].first);
        EXPECT_EQ(doc.variables[i].text, shown[i].second);
    }
    const json written = graphdoc::write(doc)["variables"];
    ASSERT_EQ(written.size(), 5u); // the blank name is not written
    // The text "none" contains no number, so it is written as 0.0, just as "abc" converts above.
    EXPECT_EQ(written[4], json({{"name", "odd"}, {"type", "number"}, {"value", 0.0}}));
}

TEST(GraphDocument, MembersOfTheWrongTypeCountAsAbsent)
{
    const char* documents[] = {
        R"([1, 2])",
        R"("text")",
        R"({"nodes": {}, "links": 3, "variables": "x", "comments": null})",
        R"({"nodes": [{"id": "4", "type": "math.add"}, {"id": 1, "type": 7}, {"id": 2, "type": "math.add",
            "x": "left", "y": null, "inputs": [1]}]})",
        R"({"nodes": [{"id": 1, "type": "math.add"}, {"id": 2, "type": "math.add"}],
            "links": [{"from": "1", "fromPin": "result", "to": 2, "toPin": "a"}, {"from": 1, "fromPin": 4, "to": 2},
                      [], {"from": 1.5, "fromPin": "result", "to": 2.2, "toPin": "b"}]})",
        R"({"comments": [{"x": "a", "w": [], "text": 5, "color": 7}, 3]})",
        R"({"variables": [{"name": "a", "type": 3, "value": {"deep": [1]}}, {"name": "b", "type": "vec3",
            "value": "1,2,3"}]})",
        R"({"nodes": [{"id": 3, "type": "math.add", "x": 1e308, "y": -1e308,
            "inputs": {"a": "text", "b": [1, 2], "extra": {"kept": true}}}]})",
    };
    for (const char* text : documents) {
        SCOPED_TRACE(text);
        // The first pass turns whatever was given into a well-formed document, and the checks
        // below are made on that result.
        const json written = graphdoc::write(graphdoc::read(json::parse(text)));
        // The written document is one the runtime reads without a single warning.
        std::vector<std::string> warnings;
        EXPECT_TRUE(visual::Graph::parse(written, &warnings).has_value());
        EXPECT_TRUE(warnings.empty()) << (warnings.empty() ? "" : warnings.front());
        // A second pass must change nothing. The texts are compared because json equality treats 1
        // and 1.0 as the same, while their text differs.
        EXPECT_EQ(graphdoc::compactText(graphdoc::write(graphdoc::read(written))).value(),
                  graphdoc::compactText(written).value());
    }
    // Picks the last document by position, as index 4 below picks the one with fractional ids;
    // inserting a text earlier in the list shifts both.
    const json kept = graphdoc::write(graphdoc::read(json::parse(documents[7])));
    // An input the node type does not have is carried through unchanged, and so is a text given to
    // a number pin.
    EXPECT_EQ(kept["nodes"][0]["inputs"]["extra"], json({{"kept", true}}));
    EXPECT_EQ(kept["nodes"][0]["inputs"]["a"], "text");
    const json links = graphdoc::write(graphdoc::read(json::parse(documents[4])))["links"];
    // The other three entries are dropped: one has a text as its id, one a number as its pin name,
    // and one is an array.
    ASSERT_EQ(links.size(), 1u); // the fractional ids truncate to 1 and 2
    EXPECT_EQ(links[0]["toPin"], "b");
}

TEST(GraphDocument, IdsNeverOverflow)
{
    std::map<int, int> used{{1, 0}, {2, 0}, {4, 0}, {INT_MAX, 0}};
    // Held in 64 bits so that it can stand one past INT_MAX, which would overflow an int.
    std::int64_t next = 3;
    // 3 is free, so it is handed out as it stands and next moves on to 4, without yet checking
    // whether 4 is taken.
    EXPECT_EQ(graphdoc::allocateId(next, used), 3);
    EXPECT_EQ(next, 4);
    next = std::int64_t{INT_MAX} + 1;
    // With next beyond the int range, the lowest free id is used: 1 and 2 are taken, so 3.
    EXPECT_EQ(graphdoc::allocateId(next, used), 3);
    used.emplace(3, 0);
    // Now 1 to 4 are all taken, and the next gap is 5.
    EXPECT_EQ(graphdoc::allocateId(next, used), 5);
}

} // namespace
} // namespace orvane::editor
