/*
 * Checks how a MaterialAsset travels to and from its JSON file. saveMaterial validates the values,
 * writes sorted JSON and must leave the disk untouched when it refuses. materialFromJson converts
 * an already parsed document, keeps defaults for absent keys and reports the first bad key, while
 * loadMaterial adds file reading, strict parsing and the path in front of the message. The tests
 * compare exact bytes, values and error texts, so a changed key order, number format or wording
 * shows up here.
 */
#include <orvane/assets/MaterialAsset.h>
#include <orvane/assets/MaterialJson.h>

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <orvane/core/FileSystem.h>
#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>

namespace orvane {
namespace {

using Json = nlohmann::json;

// Json::parse throws on malformed text, so callers pass valid JSON only. Syntax errors are covered
// through loadMaterial instead.
Result<MaterialAsset> fromText(const std::string& text)
{
    return materialFromJson(Json::parse(text));
}

TEST(SaveMaterial, WritesTheDefaultMaterialAsSortedPrettyJson)
{
    test::TempDir dir;
    // The test does not create the Materials folder itself, so saving has to do so.
    ASSERT_TRUE(saveMaterial(MaterialAsset{}, dir / "Materials/Default.omat").has_value());
    // The float 0.8 is widened to double before printing, hence 0.800000011920929. The comparison
    // also covers the two-space indent and the final newline.
    EXPECT_EQ(test::readFileBytes(dir / "Materials/Default.omat"), R"({
  "baseColor": [
    0.800000011920929,
    0.800000011920929,
    0.800000011920929
  ],
  "baseColorTexture": "",
  "emissive": [
    0.0,
    0.0,
    0.0
  ],
  "emissiveStrength": 0.0,
  "emissiveTexture": "",
  "format": 1,
  "metallic": 0.0,
  "metallicRoughnessTexture": "",
  "normalTexture": "",
  "pattern": 0,
  "roughness": 0.5
}
)");
}

TEST(SaveMaterial, RoundTripsEveryMemberExactly)
{
    test::TempDir dir;
    MaterialAsset material;
    material.baseColor = {0.1f, 1e-30f, -3.4e38f};
    material.metallic = 0.3f;
    material.roughness = 1.0f / 3.0f;
    // 16777217 is 2^24 + 1, which a float cannot hold, so the member already contains 16777216
    // before it is saved.
    material.emissive = {2.5f, 0.0f, 16777217.0f};
    material.emissiveStrength = 1e20f;
    material.pattern = -7;
    material.baseColorTexture = "Textures/Brick.png";
    material.metallicRoughnessTexture = "Models/Crate.glb#tex2";
    material.normalTexture = "Textures/Größe \"n\".png";
    material.emissiveTexture = "Textures/光.tga";

    const auto file = dir / "round.omat";
    ASSERT_TRUE(saveMaterial(material, file).has_value());
    // The quotes inside the name are escaped for JSON, while the bytes of ö and ß must appear
    // unchanged.
    EXPECT_NE(test::readFileBytes(file).find("Größe \\\"n\\\".png"), std::string::npos) << "UTF-8 is written unescaped";
    const auto loaded = loadMaterial(file);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message;
    // Exact equality is reasonable because each float fits a double without loss and the written
    // decimals must lead back to the same value.
    EXPECT_EQ(*loaded, material);
}

TEST(MaterialFromJson, KeepsDefaultsForAbsentKeysAndIgnoresOthers)
{
    // The format key is not checked on reading: 2, a string and null all load. Key names are
    // case-sensitive, so BaseColor counts as unknown and its wrong type does not matter.
    const char* documents[] = {
        "{}",
        R"({"format": 1})",
        R"({"format": 2})",
        R"({"format": "orvane.material"})",
        R"({"format": null})",
        R"({"version": [1, 2], "albedo": "x", "BaseColor": 5})",
    };
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        const auto material = fromText(document);
        ASSERT_TRUE(material.has_value()) << material.error().message;
        EXPECT_EQ(*material, MaterialAsset{});
    }
}

TEST(MaterialFromJson, ConvertsNumbers)
{
    // 18446744073709551615 is 2^64 - 1, beyond the signed 64-bit range, so it must be read as
    // unsigned. As a float it rounds to 2^64, as does the literal in the expectation.
    const auto colour = fromText(R"({"baseColor": [1, 0, 0], "emissive": [0.5, 18446744073709551615, -2]})");
    ASSERT_TRUE(colour.has_value());
    EXPECT_EQ(colour->baseColor, glm::vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(colour->emissive, glm::vec3(0.5f, 18446744073709551615.0f, -2.0f));

    // A double beyond float's range becomes an infinity of its sign.
    const auto huge = fromText(R"({"metallic": 1e39, "roughness": -1e300})");
    ASSERT_TRUE(huge.has_value());
    EXPECT_EQ(huge->metallic, std::numeric_limits<float>::infinity());
    EXPECT_EQ(huge->roughness, -std::numeric_limits<float>::infinity());

    struct Case {
        const char* value;
        std::int32_t pattern;
    };
    // Fractions are cut toward zero, so -1.5 gives -1. Integers keep their low 32 bits: 4294967297
    // is 2^32 + 1 and gives 1, and 2^64 - 1 has all bits set and gives -1. For fractional values
    // the range applies after the cut, so 2147483647.9 still fits.
    const Case patterns[] = {
        {"2.9", 2},
        {"-1.5", -1},
        {"7", 7},
        {"4294967297", 1},
        {"-4294967297", -1},
        {"18446744073709551615", -1},
        {"2147483647.9", 2147483647},
        {"-2147483648.7", -2147483647 - 1},
    };
    for (const Case& c : patterns) {
        SCOPED_TRACE(c.value);
        const auto material = fromText(std::string(R"({"pattern": )") + c.value + "}");
        ASSERT_TRUE(material.has_value()) << material.error().message;
        EXPECT_EQ(material->pattern, c.pattern);
    }
}

TEST(MaterialFromJson, NamesTheFirstKeyOfTheWrongType)
{
    struct Case {
        const char* document;
        const char* message;
    };
    // Numbers written with a fraction or exponent do not wrap: 2147483648.0 is refused although
    // the integer 4294967297 is accepted for pattern. Booleans are not numbers, and null does not
    // count as an absent key.
    const Case cases[] = {
        {"[]", "a material must be a JSON object"},
        {"3", "a material must be a JSON object"},
        {R"("material")", "a material must be a JSON object"},
        {"null", "a material must be a JSON object"},
        {R"({"baseColor": [1, 0]})", "'baseColor' must be [x, y, z]"},
        {R"({"baseColor": [1, 0, 0, 1]})", "'baseColor' must be [x, y, z]"},
        {R"({"baseColor": [1, "0", 0]})", "'baseColor' must be [x, y, z]"},
        {R"({"baseColor": [1, true, 0]})", "'baseColor' must be [x, y, z]"},
        {R"({"baseColor": {"x": 1, "y": 0, "z": 0}})", "'baseColor' must be [x, y, z]"},
        {R"({"emissive": null})", "'emissive' must be [x, y, z]"},
        {R"({"metallic": true})", "'metallic' must be a number"},
        {R"({"metallic": "0.5"})", "'metallic' must be a number"},
        {R"({"metallic": null})", "'metallic' must be a number"},
        {R"({"roughness": [0.5]})", "'roughness' must be a number"},
        {R"({"emissiveStrength": {}})", "'emissiveStrength' must be a number"},
        {R"({"pattern": false})", "'pattern' must be a number"},
        {R"({"pattern": 2147483648.0})", "'pattern' must be a number"},
        {R"({"pattern": -2147483649.0})", "'pattern' must be a number"},
        {R"({"pattern": 1e300})", "'pattern' must be a number"},
        {R"({"baseColorTexture": 3})", "'baseColorTexture' must be a string"},
        {R"({"metallicRoughnessTexture": ["a"]})", "'metallicRoughnessTexture' must be a string"},
        {R"({"normalTexture": null})", "'normalTexture' must be a string"},
        {R"({"emissiveTexture": false})", "'emissiveTexture' must be a string"},
        // Keys are read in a fixed order, whatever their order in the document.
        {R"({"emissive": 1, "metallic": true})", "'metallic' must be a number"},
        {R"({"emissiveTexture": 1, "pattern": "2", "baseColor": []})", "'baseColor' must be [x, y, z]"},
        {R"({"normalTexture": 1, "pattern": "2"})", "'pattern' must be a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        const auto material = fromText(c.document);
        // This has to stop the test on success, since the next line reads the error, which exists
        // only on failure.
        ASSERT_FALSE(material.has_value());
        EXPECT_EQ(material.error().message, c.message);
    }
}

// JSON text has no spelling for NaN or infinity, so these values can only reach materialFromJson
// in a document built in code. They still have the JSON number type, so a type check alone would
// let them through.
TEST(MaterialFromJson, RefusesNonFinitePatternsBuiltInCode)
{
    for (const double value : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        // The inner braces form a pair that starts with a string, which the library turns into an
        // object with one key.
        const auto material = materialFromJson(Json{{"pattern", value}});
        ASSERT_FALSE(material.has_value());
        EXPECT_EQ(material.error().message, "'pattern' must be a number");
    }
}

TEST(LoadMaterial, ReportsFilesThatAreNoMaterial)
{
    test::TempDir dir;
    struct Case {
        const char* name;
        std::string text;
        std::string problem; // after "<path>: "; empty when the file loads
    };
    // Depth 200 must load and depth 100000 must fail as an ordinary error instead of exhausting
    // the stack. The byte C3 announces a second byte that "(" cannot be, and 1e400 exceeds even a
    // double. The null row stands for writers that turn NaN into null, as this JSON library does
    // by default.
    const Case cases[] = {
        {"nested within the bound", "{\"x\": " + std::string(200, '[') + std::string(200, ']') + "}", ""},
        {"nested too deep", "{\"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}", "not valid JSON"},
        {"line comment", "// material\n{}", "not valid JSON"},
        {"block comment", "{/* none */}", "not valid JSON"},
        {"trailing garbage", "{} x", "not valid JSON"},
        {"two documents", "{}{}", "not valid JSON"},
        {"empty", "", "not valid JSON"},
        {"whitespace", " \n", "not valid JSON"},
        {"invalid UTF-8", "{\"normalTexture\": \"a\xC3(\"}", "not valid JSON"},
        {"bare invalid byte", "{\xFF}", "not valid JSON"},
        {"number out of range", "{\"metallic\": 1e400}", "not valid JSON"},
        {"unclosed", std::string(1000, '['), "not valid JSON"},
        {"array", "[1, 2, 3]", "a material must be a JSON object"},
        {"written by a writer that kept NaN", R"({"metallic": null})", "'metallic' must be a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one path, so each write must replace the text of the row before.
        const auto file = dir / "m.omat";
        test::writeFileBytes(file, c.text);
        const auto material = loadMaterial(file);
        if (c.problem.empty()) {
            EXPECT_TRUE(material.has_value()) << material.error().message;
        } else {
            ASSERT_FALSE(material.has_value());
            EXPECT_EQ(material.error().message, file.string() + ": " + c.problem);
        }
    }
    const auto bom = dir / "bom.omat";
    // The three leading bytes are the UTF-8 byte order mark, which loading has to skip before
    // parsing.
    test::writeFileBytes(bom, "\xEF\xBB\xBF{\"roughness\": 0.25}");
    EXPECT_EQ(loadMaterial(bom)->roughness, 0.25f);

    const auto missing = loadMaterial(dir / "missing.omat");
    ASSERT_FALSE(missing.has_value());
    // A read error is passed on word for word, without a second path in front of it.
    EXPECT_EQ(missing.error().message, fs::readTextFile(dir / "missing.omat").error().message);
}

TEST(SaveMaterial, RefusesNonFiniteNumbersAndWritesNothing)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* key;
        // A plain function pointer is enough because the lambdas capture nothing. Each one changes
        // a single number, and the vector rows hit z in one case and x in the other, so a check of
        // only the first component would fail.
        void (*spoil)(MaterialAsset&, float);
    };
    const Case cases[] = {
        {"baseColor", [](MaterialAsset& m, float v) { m.baseColor.z = v; }},
        {"metallic", [](MaterialAsset& m, float v) { m.metallic = v; }},
        {"roughness", [](MaterialAsset& m, float v) { m.roughness = v; }},
        {"emissive", [](MaterialAsset& m, float v) { m.emissive.x = v; }},
        {"emissiveStrength", [](MaterialAsset& m, float v) { m.emissiveStrength = v; }},
    };
    test::TempDir dir;
    const auto file = dir / "kept.omat";
    MaterialAsset previous;
    // A pattern other than the default makes the kept file differ from what the refused materials
    // would write, so an overwrite cannot go unnoticed.
    previous.pattern = 2;
    ASSERT_TRUE(saveMaterial(previous, file).has_value());
    const std::string before = test::readFileBytes(file);
    for (const Case& c : cases) {
        for (const float bad : {inf, -inf, nan}) {
            SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(bad));
            MaterialAsset material;
            c.spoil(material, bad);
            const auto saved = saveMaterial(material, file);
            ASSERT_FALSE(saved.has_value());
            EXPECT_EQ(saved.error().message, file.string() + ": '" + c.key + "' must be a finite number");
            // The old content must survive, so validation has to come before the file is opened
            // for writing.
            EXPECT_EQ(test::readFileBytes(file), before);
            // The same material goes to a path that does not exist yet, to show that a refusal
            // leaves no empty or partial file behind.
            EXPECT_FALSE(saveMaterial(material, dir / "new.omat").has_value());
            EXPECT_FALSE(std::filesystem::exists(dir / "new.omat"));
        }
    }
}

TEST(SaveMaterial, RefusesTextThatIsNotUtf8AndWritesNothing)
{
    test::TempDir dir;
    // C3 lacks its continuation byte and FF never occurs in UTF-8. ED A0 80 would decode to
    // U+D800, and C0 AF is a two-byte form of the slash, so a check of lead and continuation bits
    // alone would accept both.
    const std::string invalid[] = {"a\xC3(", "\xFF", "\xED\xA0\x80" /* surrogate */, "\xC0\xAF" /* overlong */};
    for (const std::string& text : invalid) {
        MaterialAsset material;
        material.emissiveTexture = text;
        const auto saved = saveMaterial(material, dir / "bad.omat");
        ASSERT_FALSE(saved.has_value());
        // Unlike the messages for numbers, this one does not name the key.
        EXPECT_EQ(saved.error().message, (dir / "bad.omat").string() + ": texture references must be valid UTF-8");
        EXPECT_FALSE(std::filesystem::exists(dir / "bad.omat"));
    }
}

} // namespace
} // namespace orvane
