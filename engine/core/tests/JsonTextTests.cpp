/*
 * Checks parsing text into values, writing values as text, and the small readers for floats and
 * members. Parsing and writing share the nesting limit kMaxJsonDepth, counted on brackets in the
 * text on the way in and on the built value on the way out. Both report a refusal as a result with
 * a message, so the tests check has_value() before they read error().
 */
#include <orvane/core/JsonText.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace orvane {
namespace {

using Json = nlohmann::json;

// Wraps the inner text in the given number of arrays: nested(2) is [[]], which counts as two
// levels.
std::string nested(std::size_t depth, std::string_view inner = "")
{
    return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

TEST(ParseJson, RefusesWhatStrictJsonRefuses)
{
    const char* texts[] = {
        "",
        "{\"a\": 1} trailing",
        "{\"a\": 1, // comment\n}",
        "/* comment */ {}",
        "{'a': 1}",
        "[1, 2,]",
        "\"\xff\xfe\"",   // not UTF-8
        "\"\xed\xa0\x80\"", // an encoded surrogate
        "NaN",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const auto value = parseJson(text);
        ASSERT_FALSE(value.has_value());
        // Syntax errors, comments and bad UTF-8 share this one message; too much nesting has its
        // own, tested below.
        EXPECT_EQ(value.error().message, "not valid JSON");
    }
    // The bytes c3 a9 are a well-formed two-byte character, the counterpart of the refused
    // sequences above.
    EXPECT_EQ(parseJson("{\"b\": [1, 2.5, \"\xc3\xa9\"]}").value(), Json::parse("{\"b\": [1, 2.5, \"\xc3\xa9\"]}"));
}

TEST(ParseJson, BoundsNestingButNotBracketsInsideStrings)
{
    // The limit is inclusive: 256 levels pass and 257 are refused.
    EXPECT_TRUE(parseJson(nested(kMaxJsonDepth)).has_value());
    const auto deep = parseJson(nested(kMaxJsonDepth + 1));
    ASSERT_FALSE(deep.has_value());
    EXPECT_EQ(deep.error().message, "JSON nested deeper than 256 levels");
    // A million brackets nested as text never reach the parser.
    EXPECT_FALSE(parseJson(std::string(1'000'000, '[')).has_value());

    // The string holds 1000 brackets, an escaped quote and a brace. A scan that took the escaped
    // quote for the end of the string would lose its place. Unescaped, the size is 1000 + 1 + 1 =
    // 1002.
    const std::string quoted = "\"" + std::string(1000, '[') + "\\\"{\"";
    const auto text = parseJson("[" + quoted + "]");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ((*text)[0].get<std::string>().size(), 1002u);
}

// The same scan guards the parser of peer messages at smaller depths.
TEST(JsonTextNesting, CountsBracketsOutsideStringsAndNeverBelowZero)
{
    struct Case {
        const char* text;
        std::size_t maxDepth;
        bool within;
    };
    // In the row with two backslashes the second is itself escaped, so the next quote ends the
    // string and the arrays after it reach depth 3. In the last row the stray ] must leave the
    // depth at 0: from -1 the three openings would reach just 2 and pass.
    const Case cases[] = {
        {"", 0, true},
        {"[{}]", 2, true},
        {"[{}]", 1, false},
        {"[1, [2], [3]]", 2, true},
        {R"(["[[[", "{{{"])", 1, true},
        {R"(["\"[[", []])", 2, true},
        {R"(["\\", [[]]])", 2, false},
        {"][[[", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(jsonTextNestingWithin(c.text, c.maxDepth), c.within);
    }
}

TEST(WriteJson, FollowsTheDocumentConventions)
{
    // Names are added out of order to show that the output sorts them.
    Json value = Json::object();
    // Widened to a double, 0.07f is 0.07000000029802322. Those digits are written, and they narrow
    // back to the same float.
    value["zeta"] = jsonFloat(0.07f);
    // Negative zero keeps its sign, and infinity, which JSON cannot express, comes out as null.
    value["alpha"] = jsonFloats(std::array{10.0f, -0.0f, std::numeric_limits<float>::infinity()});
    value["text"] = "caf\xc3\xa9";
    value["empty"] = Json::object();
    value["list"] = Json::array();
    value["count"] = 3;

    EXPECT_EQ(writeJson(value).value(), R"({
  "alpha": [
    10.0,
    -0.0,
    null
  ],
  "count": 3,
  "empty": {},
  "list": [],
  "text": "café",
  "zeta": 0.07000000029802322
})");
    EXPECT_EQ(writeJson(value, JsonLayout::Compact).value(),
              R"({"alpha":[10.0,-0.0,null],"count":3,"empty":{},"list":[],"text":"café","zeta":0.07000000029802322})");
}

TEST(WriteJson, RefusesOrReplacesTextThatIsNotUtf8AndRefusesDeepValues)
{
    // The byte ff never occurs in UTF-8. By default the write is refused; Replace puts U+FFFD, the
    // bytes ef bf bd, in its place.
    const Json bad = Json::object({{"name", "a\xff"}});
    const auto refused = writeJson(bad);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, "text is not valid UTF-8");
    EXPECT_EQ(writeJson(bad, JsonLayout::Compact, InvalidUtf8::Replace).value(), "{\"name\":\"a\xef\xbf\xbd\"}");

    // An empty array wrapped kMaxJsonDepth times has kMaxJsonDepth + 1 levels, just one too many.
    Json deep = Json::array();
    for (std::size_t i = 0; i < kMaxJsonDepth; ++i) {
        deep = Json::array({std::move(deep)});
    }
    EXPECT_FALSE(jsonDepthWithin(deep));
    EXPECT_TRUE(jsonDepthWithin(deep, kMaxJsonDepth + 1));
    EXPECT_FALSE(writeJson(deep).has_value());
}

TEST(ReadJsonFloat, NarrowsAnyNumberAndNothingElse)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* text;
        std::optional<float> expected;
    };
    // A number too large for a float becomes infinity with its sign and is not refused.
    const Case cases[] = {
        {"2", 2.0f},     {"-7", -7.0f},     {"0.07000000029802322", 0.07f},
        {"1e300", kInf}, {"-1e300", -kInf}, {"\"1\"", {}},
        {"null", {}},    {"true", {}},      {"[1]", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readJsonFloat(Json::parse(c.text)), c.expected);
    }

    // The nines reveal partial writes: "[1, \"2\", 3]" starts with a valid element, yet out[0]
    // must stay 9.
    std::array<float, 3> out{9.0f, 9.0f, 9.0f};
    for (const char* refused : {"[1, 2]", "[1, 2, 3, 4]", "[1, \"2\", 3]", "{\"x\": 1}", "null"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(readJsonFloats(Json::parse(refused), out));
        EXPECT_EQ(out, (std::array{9.0f, 9.0f, 9.0f}));
    }
    EXPECT_TRUE(readJsonFloats(Json::parse("[1, 2.5, -3]"), out));
    EXPECT_EQ(out, (std::array{1.0f, 2.5f, -3.0f}));
}

TEST(JsonMember, FindsMembersOfObjectsOnly)
{
    const Json object = Json::parse(R"({"a": null, "b": [1]})");
    // A member holding null is found, so callers must tell a null value from a null pointer.
    ASSERT_NE(jsonMember(object, "a"), nullptr);
    EXPECT_TRUE(jsonMember(object, "a")->is_null());
    // The pointer leads into the object itself, not to a copy, so it must not outlive the object.
    EXPECT_EQ(jsonMember(object, "b"), &object["b"]);
    EXPECT_EQ(jsonMember(object, "c"), nullptr);
    EXPECT_EQ(jsonMember(Json::parse(R"(["a"])"), "a"), nullptr);
    EXPECT_EQ(jsonMember(Json("a"), "a"), nullptr);
}

} // namespace
} // namespace orvane
