/*
 * Checks the text form, the parser, the ordering, the hash and the generator of Uuid. The text
 * written is always 16 lowercase hex digits, while the parser also takes shorter and uppercase
 * text. Refused text is quoted in the error, and zero is the one value tested as not valid. The
 * hash is compared with fixed numbers, so a change of algorithm or byte order fails here.
 */
#include <orvane/core/Uuid.h>

#include <unordered_set>

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(Uuid, TextFormRoundTrips)
{
    struct Case {
        std::uint64_t value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0000000000000000"},
        {255, "00000000000000ff"},
        {0x0123456789abcdefULL, "0123456789abcdef"},
        {~0ULL, "ffffffffffffffff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Uuid(c.value).toString(), c.text);
        auto parsed = Uuid::parse(c.text);
        // The value is read on the next line, so a failed parse has to end the test first.
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->value(), c.value);
    }
    EXPECT_EQ(Uuid::parse("FF")->value(), 255u);
    EXPECT_EQ(Uuid::parse("00000000000000FF")->value(), 255u);
    // Zero parses successfully to the null id; refusing it is left to isValid.
    EXPECT_EQ(Uuid::parse("0"), Uuid());
}

TEST(Uuid, ParseErrorsNameTheText)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // Wrong length has its own message: 17 zeros fail for their count although each is a hex
    // digit. Prefixes, signs and spaces are refused as non-hex.
    const Case cases[] = {
        {"", "invalid UUID '': expected 1-16 hex digits"},
        {"00000000000000000", "invalid UUID '00000000000000000': expected 1-16 hex digits"},
        {"0x1f", "invalid UUID '0x1f': not a hex number"},
        {"1f ", "invalid UUID '1f ': not a hex number"},
        {" 1f", "invalid UUID ' 1f': not a hex number"},
        {"-1", "invalid UUID '-1': not a hex number"},
        {"+1", "invalid UUID '+1': not a hex number"},
        {"12g4", "invalid UUID '12g4': not a hex number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = Uuid::parse(c.text);
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(parsed.error().message, c.message);
    }
}

TEST(Uuid, ValidityOrderingAndHash)
{
    EXPECT_FALSE(Uuid().isValid());
    EXPECT_FALSE(Uuid(0).isValid());
    EXPECT_TRUE(Uuid(1).isValid());
    EXPECT_LT(Uuid(1), Uuid(2));
    EXPECT_GT(Uuid(~0ULL), Uuid(2));
    // FNV-1a of eight zero bytes, and of the bytes 34 12 00 .. 00 (least significant first).
    EXPECT_EQ(hashUuid(Uuid(0)), 0xa8c7f832281a39c5ULL);
    // Goes through std::hash, so it also shows that the specialisation gives the FNV-1a value.
    EXPECT_EQ(std::hash<Uuid>{}(Uuid(0x1234)), 0x07b32d0dc6fdf72bULL);
}

TEST(Uuid, GenerateNeverGivesNullAndDoesNotRepeat)
{
    std::unordered_set<Uuid> seen;
    for (int i = 0; i < 2'000'000; ++i) {
        const Uuid id = Uuid::generate();
        ASSERT_TRUE(id.isValid());
        // Every id is checked for null, but only the first 100,000 are stored and compared for
        // repeats, which bounds the set's memory.
        if (i < 100'000) {
            EXPECT_TRUE(seen.insert(id).second);
        }
    }
}

} // namespace
} // namespace orvane
