/*
 * Exercises three ways of reading JSON: whole documents from disk, single values converted to
 * integers under a rule, and members of an object, read through JsonObjectReader or through free
 * functions that return optionals. The reader is stateful: a strict read that fails stores an
 * error, and later reads then leave their targets alone, so a caller can chain reads and look at
 * error() once at the end. The free functions keep no such state and tell a missing member from a
 * mistyped one by their result alone.
 */
#include <orvane/core/JsonObjectReader.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>

namespace orvane {
namespace {

using Json = nlohmann::json;

TEST(JsonFile, NamesTheStepThatFailed)
{
    test::TempDir dir;
    // object.json passes both readers, array.json parses but has the wrong top-level type, and
    // broken.json ends before the value of "a".
    test::writeFileBytes(dir / "object.json", "{\"a\": 1}");
    test::writeFileBytes(dir / "array.json", "[1]");
    test::writeFileBytes(dir / "broken.json", "{\"a\": ");

    EXPECT_EQ(readJsonObjectFile(dir / "object.json").value(), Json({{"a", 1}}));
    // The plain reader accepts the same array that readJsonObjectFile refuses in the table below,
    // so the object check belongs to the latter.
    EXPECT_EQ(readJsonFile(dir / "array.json").value(), Json::array({1}));

    struct Case {
        const char* file;
        JsonFileFault fault;
        const char* message; // empty: the file system's own
    };
    const Case cases[] = {
        {"missing.json", JsonFileFault::Unreadable, ""},
        {"broken.json", JsonFileFault::NotJson, "not valid JSON"},
        {"array.json", JsonFileFault::NotObject, "not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const JsonFileResult<Json> document = readJsonObjectFile(dir / c.file);
        // The checks below read error(), which is meaningful only when no value is held, so a
        // failure here has to end the test.
        ASSERT_FALSE(document.has_value());
        EXPECT_EQ(document.error().fault, c.fault);
        if (*c.message != '\0') {
            EXPECT_EQ(document.error().error.message, c.message);
        } else {
            // The wording of this message depends on the platform, so just the file name is looked
            // for. The name is fixed here: a further row with an empty message would have to use
            // the same file.
            EXPECT_NE(document.error().error.message.find("missing.json"), std::string::npos);
        }
    }
}

// The rules the engine's formats use, each on the values where they differ.
TEST(JsonWholeNumber, EachRuleKeepsItsFormatsLeniency)
{
    constexpr auto kInt32Min = std::numeric_limits<std::int32_t>::min();
    constexpr auto kInt32Max = std::numeric_limits<std::int32_t>::max();
    // A rule without limits spans the signed 64-bit range: 9223372036854775807 is read below, and
    // one more is OutOfRange.
    const JsonWholeRule truncating{.fractions = true};
    const JsonWholeRule countingBooleans{.fractions = true, .booleans = true};
    const JsonWholeRule integers32{.lowest = kInt32Min, .highest = kInt32Max};
    // Keeping the low 32 bits applies to integers. 4294967297 is 2^32 + 1 and reads as 1, while
    // the fraction 2147483648.0 is still reported as OutOfRange.
    const JsonWholeRule wrapping32{
        .fractions = true, .outOfRange = JsonOutOfRange::KeepLow32Bits, .lowest = kInt32Min, .highest = kInt32Max};
    // Clamping reports Read even when it changed the value, so 7 gives 2 and -3.5 gives 0, and a
    // caller cannot tell from the outcome that a limit was applied.
    const JsonWholeRule clamped{.fractions = true, .outOfRange = JsonOutOfRange::Clamp, .lowest = 0, .highest = 2};

    using enum JsonWholeOutcome;
    struct Case {
        const char* name;
        const JsonWholeRule& rule;
        const char* json;
        JsonWholeOutcome outcome;
        // Compared only when the outcome is Read; the 0 in the other rows is a filler.
        std::int64_t value;
    };
    // A double holds 2^63 exactly, so the fraction rows test the very edge: 2^63 is one past the
    // largest signed value and fails, while -2^63 is itself the lowest value and passes.
    // 18446744073709551615 has all 64 bits set, so its low 32 bits read as signed give -1.
    // -4294967295 is -2^32 + 1, whose low 32 bits give 1.
    const Case cases[] = {
        {"fraction truncated toward zero", truncating, "-1.9", Read, -1},
        {"largest signed integer", truncating, "9223372036854775807", Read, std::numeric_limits<std::int64_t>::max()},
        {"unsigned beyond 64 signed bits", truncating, "9223372036854775808", OutOfRange, 0},
        {"2^63 as a fraction", truncating, "9223372036854775808.0", OutOfRange, 0},
        {"-2^63 as a fraction", truncating, "-9223372036854775808.0", Read, std::numeric_limits<std::int64_t>::min()},
        {"boolean without the rule", truncating, "true", WrongType, 0},
        {"text", truncating, "\"1\"", WrongType, 0},
        {"true counts as 1", countingBooleans, "true", Read, 1},
        {"false counts as 0", countingBooleans, "false", Read, 0},
        {"a fraction is no integer", integers32, "2.0", WrongType, 0},
        {"beyond 32 bits", integers32, "2147483648", OutOfRange, 0},
        {"below 32 bits", integers32, "-2147483649", OutOfRange, 0},
        {"lowest 32-bit value", integers32, "-2147483648", Read, kInt32Min},
        {"integer keeps its low 32 bits", wrapping32, "4294967297", Read, 1},
        {"negative keeps its low 32 bits", wrapping32, "-4294967295", Read, 1},
        {"huge unsigned keeps its low 32 bits", wrapping32, "18446744073709551615", Read, -1},
        {"fraction within 32 bits", wrapping32, "-7.5", Read, -7},
        {"fraction beyond 32 bits", wrapping32, "2147483648.0", OutOfRange, 0},
        {"clamped from above", clamped, "7", Read, 2},
        {"clamped from below", clamped, "-3.5", Read, 0},
        {"clamped beyond 64 bits", clamped, "1e300", Read, 2},
        {"clamped huge unsigned", clamped, "18446744073709551615", Read, 2},
        {"within the clamp", clamped, "1.9", Read, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JsonWholeNumber number = readJsonWholeNumber(Json::parse(c.json), c.rule);
        EXPECT_EQ(number.outcome, c.outcome);
        if (c.outcome == Read) {
            EXPECT_EQ(number.value, c.value);
        }
    }
}

TEST(JsonObjectReader, FirstFailureDecidesTheErrorAndStopsLaterReads)
{
    // "size" is the one member with a fitting type, so a changed size would show that the first
    // failure was forgotten. "on" is mistyped too, so its message would appear if a later failure
    // replaced the first.
    const Json object = Json::parse(R"({"name": 3, "size": 2, "on": "yes"})");
    JsonObjectReader read(object);
    std::string name = "kept";
    float size = 0.0f;
    bool on = false;
    EXPECT_FALSE(read.text("name", name));
    EXPECT_FALSE(read.number("size", size));
    EXPECT_FALSE(read.boolean("on", on));
    ASSERT_TRUE(read.error().has_value());
    EXPECT_EQ(read.error()->message, "'name' must be a string");
    // A failed strict read leaves the target as it was, so a default set beforehand survives.
    EXPECT_EQ(name, "kept");
    EXPECT_EQ(size, 0.0f) << "reads after the failure do nothing";
}

TEST(JsonObjectReader, WordsEachFailureTheFormatsWay)
{
    // 1e300 is finite as a double but too large for a float, which is how it fails the Finite rule
    // although it is a number.
    const Json object = Json::parse(R"({"v": "x", "big": 1e300})");
    struct Case {
        const char* name;
        // The parts are, in order, the text before the name, the quote character and the text
        // after the name. With {"", '"', " of state 'Idle'"} the name big is worded as "big" of
        // state 'Idle'; with {} it gets single quotes and nothing around it.
        JsonMemberWording wording;
        // The lambdas capture nothing, so they convert to this plain function pointer. Each makes
        // one read into a local that is thrown away, since just the error matters.
        void (*read)(JsonObjectReader&);
        const char* message;
    };
    const Case cases[] = {
        {"number",
         {},
         [](JsonObjectReader& r) {
             float f = 0;
             r.number("v", f);
         },
         "'v' must be a number"},
        {"finite number",
         {"", '"', " of state 'Idle'"},
         [](JsonObjectReader& r) {
             float f = 0;
             r.number("big", f, JsonFloatRule::Finite);
         },
         "\"big\" of state 'Idle' must be a finite number"},
        {"three floats",
         {"tracks[0]: "},
         [](JsonObjectReader& r) {
             std::array<float, 3> v{};
             r.floats("v", v);
         },
         "tracks[0]: 'v' must be [x, y, z]"},
        {"whole number",
         {},
         [](JsonObjectReader& r) {
             std::int32_t i = 0;
             r.whole("v", i, {});
         },
         "'v' must be a number"},
        {"boolean",
         {},
         [](JsonObjectReader& r) {
             bool b = false;
             r.boolean("v", b);
         },
         "'v' must be true or false"},
        {"array", {}, [](JsonObjectReader& r) { r.array("v"); }, "'v' must be an array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a new reader, because one that has failed would keep its first message.
        JsonObjectReader read(object, c.wording);
        c.read(read);
        ASSERT_TRUE(read.error().has_value());
        EXPECT_EQ(read.error()->message, c.message);
    }
}

TEST(JsonObjectReader, LenientReadsKeepOrResetTheTarget)
{
    // "v" has two elements where three are wanted, "q" is a boolean where the rule admits none,
    // and "n" has a fraction.
    const Json object = Json::parse(R"({"v": [1, 2], "q": true, "n": 1.5})");
    JsonObjectReader read(object);
    std::array<float, 3> kept{7.0f, 8.0f, 9.0f};
    std::array<float, 3> reset{7.0f, 8.0f, 9.0f};
    std::int32_t quality = 1;
    std::int32_t absent = 5;
    // Passing a JsonMismatch makes the read lenient: a mismatch returns false but records no
    // error, so the same reader serves all the reads here. Reset leaves three zeros in the target,
    // Keep the old values.
    EXPECT_FALSE(read.floats("v", kept, JsonMismatch::Keep));
    EXPECT_FALSE(read.floats("v", reset, JsonMismatch::Reset));
    EXPECT_FALSE(read.whole("q", quality, {}, JsonMismatch::Keep));
    EXPECT_FALSE(read.whole("missing", absent, {}, JsonMismatch::Reset));
    EXPECT_FALSE(read.error().has_value());
    EXPECT_EQ(kept, (std::array<float, 3>{7.0f, 8.0f, 9.0f}));
    EXPECT_EQ(reset, (std::array<float, 3>{}));
    EXPECT_EQ(quality, 1);
    EXPECT_EQ(absent, 5) << "an absent member keeps the target";

    std::int32_t truncated = 0;
    // This read has no JsonMismatch and would do nothing on a failed reader, so its success
    // confirms that the four reads above left no error behind.
    EXPECT_TRUE(read.whole("n", truncated, {.fractions = true}));
    EXPECT_EQ(truncated, 1);
    // A reader over something that is not an object finds no members.
    const Json array = Json::array({1});
    // The name "0" would find the element if array indexes were accepted as names.
    EXPECT_EQ(JsonObjectReader(array).find("0"), nullptr);
}

// Peer messages and documents drop what they cannot use: a missing member gives the
// fallback, a member of another type nothing.
TEST(JsonMembers, FallbackWhenAbsentNothingWhenMistyped)
{
    // "big" is 2^32, whose low 32 bits are zero, and "unsigned" is 2^64 - 1, whose low 32 bits are
    // all ones. That is why the low32 rule below turns them into 0 and -1.
    const Json message = Json::parse(R"({"t":"x","int":-7,"big":4294967296,"unsigned":18446744073709551615,
        "float":1.5,"whole float":2.0,"text":"hé","flag":true,"list":[1],"null":null})");
    EXPECT_EQ(jsonIntMember(message, "int"), -7);
    EXPECT_EQ(jsonIntMember(message, "missing", 3), 3);
    EXPECT_EQ(jsonIntMember(message, "big"), std::nullopt);
    // 2.0 is stored as a floating-point value, and the integer readers go by that stored type, not
    // by whether the number is whole.
    EXPECT_EQ(jsonIntMember(message, "whole float"), std::nullopt);
    EXPECT_EQ(jsonIntMember(message, "text"), std::nullopt);
    // A null member counts as present with the wrong type, so it does not give the fallback.
    EXPECT_EQ(jsonIntMember(message, "null"), std::nullopt);
    EXPECT_EQ(jsonIntMember(Json::parse(R"({"v":2147483647})"), "v"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(jsonIntMember(Json::parse(R"({"v":-2147483649})"), "v"), std::nullopt);

    // This rule relaxes the range alone. Without the fractions and booleans flags, "whole float"
    // and "flag" still give nothing.
    const JsonWholeRule low32{.outOfRange = JsonOutOfRange::KeepLow32Bits};
    EXPECT_EQ(jsonWholeMember(message, "big", low32), 0);
    EXPECT_EQ(jsonWholeMember(message, "unsigned", low32), -1);
    EXPECT_EQ(jsonWholeMember(message, "missing", low32, 0644), 0644);
    EXPECT_EQ(jsonWholeMember(message, "whole float", low32), std::nullopt);
    EXPECT_EQ(jsonWholeMember(message, "flag", low32), std::nullopt);

    // Counts use the full unsigned 64-bit range, and the negative -7 is refused instead of
    // wrapping to a huge count.
    EXPECT_EQ(jsonCountMember(message, "unsigned"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(jsonCountMember(message, "big"), 4294967296u);
    EXPECT_EQ(jsonCountMember(message, "missing", 5), 5u);
    EXPECT_EQ(jsonCountMember(message, "int"), std::nullopt);
    EXPECT_EQ(jsonCountMember(message, "float"), std::nullopt);

    // Integers widen to double here, while text is not converted.
    EXPECT_EQ(jsonNumberMember(message, "float"), 1.5);
    EXPECT_EQ(jsonNumberMember(message, "int"), -7.0);
    EXPECT_EQ(jsonNumberMember(message, "missing"), 0.0);
    EXPECT_EQ(jsonNumberMember(message, "text"), std::nullopt);

    EXPECT_EQ(jsonBoolMember(message, "flag"), true);
    EXPECT_EQ(jsonBoolMember(message, "missing"), false);
    EXPECT_EQ(jsonBoolMember(message, "int"), std::nullopt);

    EXPECT_EQ(jsonTextMember(message, "text"), "hé");
    EXPECT_EQ(jsonTextMember(message, "missing", "Guest"), "Guest");
    EXPECT_EQ(jsonTextMember(message, "list"), std::nullopt);

    // Not an object: every member is missing.
    EXPECT_EQ(jsonIntMember(Json::array({1, 2}), "v", 9), 9);
    EXPECT_EQ(jsonTextMember(Json(), "name"), "");
}

} // namespace
} // namespace orvane
