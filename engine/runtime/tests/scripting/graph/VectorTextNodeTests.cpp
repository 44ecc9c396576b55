// Vector and text nodes, read as pure nodes with chosen inputs.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/script/EngineApi.h>
#include <orvane/script/NodeCatalogue.h>

#include "scripting/graph/DataNodeSupport.h"

namespace orvane::test {
namespace {

using visual::PinType;
using visual::Value;

// One row of a table-driven check. The inputs may be fewer than the node's pins, which shows what
// the node does with a pin left alone: vec.scale given only (1, 2, 3) answers it unchanged.
struct PureCase {
    const char* type;
    std::vector<Value> inputs;
    // Which output pin to read, counted from 0: output 2 of vec.break on (1, 2, 3) is the third
    // component, 3.
    int output;
    PinType resultType;
    const char* text; // the result as values convert to text
};

// Type and text are compared separately because the text alone can't tell a number 3 from a string
// "3". Both checks are non-fatal, so one wrong row doesn't hide the rows after it.
void expectPureCases(const std::vector<PureCase>& cases)
{
    for (const PureCase& c : cases) {
        // The trace shows only the first input, so rows that share it, such as the text.number
        // rows starting with pi, are told apart by their expected text. The empty check must come
        // before inputs[0], which is undefined on an empty vector.
        SCOPED_TRACE(std::string(c.type) + " of " + (c.inputs.empty() ? "" : c.inputs[0].asString()));
        const Value result = readPureNode(c.type, c.inputs, c.output);
        EXPECT_EQ(result.type, c.resultType);
        EXPECT_EQ(result.asString(), c.text);
    }
}

Value vec(float x, float y, float z)
{
    return Value::ofVec3({x, y, z});
}

TEST(VectorNodes, ComputeInFloatsFromAnyInput)
{
    const Value text123 = Value::ofString("1,2,3");
    // A number used as a vector fills all three parts, so the length of 2 is the root of 12,
    // 3.464. Text needs three parts: "1,2" becomes the zero vector. Normalising a zero or tiny
    // vector gives zero instead of dividing by almost nothing. Without its third input vec.lerp
    // goes halfway, and 1.5 goes past the end, since the factor isn't clamped.
    expectPureCases({
        {"vec.make", numbers({1, 2, 3}), 0, PinType::vec3, "(1, 2, 3)"},
        {"vec.break", {vec(1, 2, 3)}, 2, PinType::number, "3"},
        {"vec.break", {Value::ofString("4, 5, 6")}, 0, PinType::number, "4"},
        {"vec.add", {vec(1, 2, 3), vec(10, 20, 30)}, 0, PinType::vec3, "(11, 22, 33)"},
        {"vec.sub", {vec(1, 2, 3), vec(10, 20, 30)}, 0, PinType::vec3, "(-9, -18, -27)"},
        {"vec.scale", {text123, Value::ofNumber(2)}, 0, PinType::vec3, "(2, 4, 6)"},
        {"vec.scale", {Value::ofString("1,2"), Value::ofNumber(2)}, 0, PinType::vec3, "(0, 0, 0)"},
        {"vec.scale", {vec(1, 2, 3)}, 0, PinType::vec3, "(1, 2, 3)"},
        {"vec.length", {Value::ofNumber(2)}, 0, PinType::number, "3.464"},
        {"vec.length", {vec(3, 0, 4)}, 0, PinType::number, "5"},
        {"vec.normalize", {vec(0, 0, 0)}, 0, PinType::vec3, "(0, 0, 0)"},
        {"vec.normalize", {vec(1e-9f, 0, 0)}, 0, PinType::vec3, "(0, 0, 0)"},
        {"vec.normalize", {vec(3, 0, 4)}, 0, PinType::vec3, "(0.600, 0, 0.800)"},
        {"vec.dot", {vec(1, 2, 3), vec(4, 5, 6)}, 0, PinType::number, "32"},
        {"vec.cross", {vec(1, 0, 0), vec(0, 1, 0)}, 0, PinType::vec3, "(0, 0, 1)"},
        {"vec.cross", {vec(0, 1, 0), vec(1, 0, 0)}, 0, PinType::vec3, "(0, 0, -1)"},
        {"vec.distance", {vec(1, 1, 1), vec(4, 5, 1)}, 0, PinType::number, "5"},
        {"vec.lerp", {vec(0, 0, 0), vec(10, 20, 30)}, 0, PinType::vec3, "(5, 10, 15)"},
        {"vec.lerp", {vec(0, 0, 0), vec(10, 20, 30), Value::ofNumber(1.5)}, 0, PinType::vec3, "(15, 30, 45)"},
    });

    // Numbers are narrowed to floats on the way in and widened on the way out.
    const auto graph = parseGraph(R"({
        "nodes": [{"id": 1, "type": "vec.make", "inputs": {"x": 0.1}}, {"id": 2, "type": "vec.break"},
                  {"id": 3, "type": "data.reroute"}],
        "links": [{"from": 1, "fromPin": "vector", "to": 2, "toPin": "vector"},
                  {"from": 2, "fromPin": "x", "to": 3, "toPin": "value"}]
    })");
    // Declared before the instance that takes a pointer to its api, so it is destroyed after it.
    GraphEngine engine;
    visual::GraphInstance instance(graph, &engine.api, kGraphSelf);
    // The comparison is exact on purpose: 0.1f widened to double is about 0.1000000015, which
    // differs from the double 0.1, so skipping the narrowing would fail here.
    EXPECT_EQ(instance.evaluate(2, 0).number, static_cast<double>(0.1f));
}

TEST(TextNodes, JoinAndFormat)
{
    const double pi = 3.14159;
    // The second input of text.number is the count of decimals. It loses its fraction (2.9 acts as
    // 2) and is held between 0 and 6, so 9 and 1e300 give six decimals while -1 and -1e300 give
    // none. NaN and a missing count also mean none, and 2.5 then reads "2", not "3". Joined
    // numbers that aren't whole show three decimals.
    expectPureCases({
        {"text.concat", {Value::ofNumber(5), Value::ofString("abc")}, 0, PinType::string, "5abc"},
        {"text.concat", {Value::ofNumber(2.5), Value::ofString("x")}, 0, PinType::string, "2.500x"},
        {"text.concat", {Value::ofBool(true), Value::ofNumber(1)}, 0, PinType::string, "true1"},
        {"text.concat", {vec(1, 2, 3), Value::ofEntity(script::kNoEntity)}, 0, PinType::string, "(1, 2, 3)none"},
        {"text.number", numbers({pi, 2}), 0, PinType::string, "3.14"},
        {"text.number", numbers({pi, 2.9}), 0, PinType::string, "3.14"},
        {"text.number", numbers({pi, 9}), 0, PinType::string, "3.141590"},
        {"text.number", numbers({pi, -1}), 0, PinType::string, "3"},
        {"text.number", numbers({2.5}), 0, PinType::string, "2"},
        {"text.number", numbers({pi, std::numeric_limits<double>::quiet_NaN()}), 0, PinType::string, "3"},
        {"text.number", numbers({pi, 1e300}), 0, PinType::string, "3.141590"},
        {"text.number", numbers({pi, -1e300}), 0, PinType::string, "3"},
    });
}

// A localisation table of one entry, answering as the engine does: the whole
// length, with as much as fits copied and terminated.
struct OneTranslation {
    std::string key;
    std::string text;
};

// Answers -1 for an unknown key or an op other than 0. The returned length ignores the cut, so a
// caller can notice it: 2000 characters into a buffer of 1024 copies 1023 and still returns 2000.
int translateOne(void* user, int op, const char* key, char* out, int size)
{
    const auto* table = static_cast<const OneTranslation*>(user);
    if (op != 0 || table->key != key) {
        return -1;
    }
    // One byte is kept for the terminator, so size must be at least 1.
    const std::size_t copied = std::min(table->text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(out, table->text.data(), copied);
    out[copied] = '\0';
    return static_cast<int>(table->text.size());
}

TEST(TextNodes, TranslateAsksTheEngineAndKeepsAtMostABufferFull)
{
    // The api holds this table's address, so changing its text later in the test is seen by the
    // next read without setting up the api again.
    OneTranslation table{"greeting", "Hallo"};
    script::EngineApi api{};
    api.version = script::kEngineApiVersion;
    api.user = &table;
    api.localize = translateOne;

    EXPECT_EQ(readPureNode("text.translate", {Value::ofString("greeting")}, 0, &api).asString(), "Hallo");
    // The callback answers -1 for this key, and the node falls back to the key itself.
    EXPECT_EQ(readPureNode("text.translate", {Value::ofString("missing")}, 0, &api).asString(), "missing");

    table.text = std::string(2000, 'w');
    // The text is longer than the node keeps, and the full length the callback returns must not be
    // taken for the count of characters that arrived.
    const Value cut = readPureNode("text.translate", {Value::ofString("greeting")}, 0, &api);
    EXPECT_EQ(cut.type, PinType::string);
    EXPECT_EQ(cut.text, std::string(1023, 'w'));

    // A table without the callback leaves the key.
    api.localize = nullptr;
    EXPECT_EQ(readPureNode("text.translate", {Value::ofString("greeting")}, 0, &api).asString(), "greeting");
}

} // namespace
} // namespace orvane::test
