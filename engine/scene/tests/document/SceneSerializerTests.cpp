/*
 * Tests how a scene is turned into JSON text and files and how it comes back, mostly by comparing
 * whole strings, so a change of key order, number form or message wording shows up as a failure.
 * Many tests start from one shared sample scene, write it, read it again and compare the two
 * texts; others feed hand-written JSON to the reader and check the resulting scene, error or log
 * warnings. Two behaviours run through the reading tests: structural faults stop the load with an
 * error, while bad values inside an environment or a component are passed over or replaced. The
 * expected strings therefore act as the file format's specification.
 */
#include <orvane/scene/SceneSerializer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <orvane/core/JsonText.h>
#include <orvane/scene/AnimationComponents.h>
#include <orvane/scene/CameraComponent.h>
#include <orvane/scene/ComponentRegistry.h>
#include <orvane/scene/EnvironmentSettings.h>
#include <orvane/scene/PhysicsComponents.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/test/Files.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/TempDir.h>

namespace orvane {
namespace {

using Json = nlohmann::json;
using test::LogCapture;

// A scene with a hierarchy, changed fields, components and settings, and
// non-ASCII names: the kind of scene that round trips must keep exactly.
std::unique_ptr<Scene> richScene()
{
    // The names are spelled as UTF-8 bytes, so the test data does not depend on the encoding the
    // compiler assumes for the source.
    auto scene = std::make_unique<Scene>("Level \xc3\xa9t\xc3\xa9");
    scene->environment().exposure = 1.25f;
    scene->environment().skyTexture = "Content/sky.hdr";
    scene->environment().virtualShadowMaps = false;
    const Entity sun = scene->createEntity("Sun", Uuid(0xa1));
    // 0.07 has no exact float form; widened to double it prints as 0.07000000029802322, so a
    // writer that rounds differently changes the text.
    scene->registry().emplace<LightComponent>(sun).intensity = 0.07f;
    const Entity player = scene->createEntity("Player", Uuid(0xb2));
    // The negative zero and the tiny z are there because careless number formatting would turn
    // them into 0. The x of 1.5 is relied on by the clone test, which looks for it in Camera's
    // world matrix.
    scene->registry().get<TransformComponent>(player).position = {1.5f, -0.0f, 1e-7f};
    scene->registry().emplace<RigidBodyComponent>(player).motion = BodyMotion::Dynamic;
    const Entity camera = scene->createEntity("Camera \xe2\x86\x92", Uuid(0xc3), player);
    scene->registry().emplace<CameraComponent>(camera).fov = 75.0f;
    const Entity hand = scene->createEntity("Hand", Uuid(0xd4), player);
    scene->registry().emplace<ModelNodeComponent>(hand).node = 12;
    scene->createEntity("Finger", Uuid(0xe5), hand);
    // Moved in front of Camera, so the sibling order is not creation order.
    scene->setParent(hand, player, 0);
    // The tree is Sun and Player as roots, Hand then Camera under Player, and Finger under Hand.
    // The fixed ids 0xa1 to 0xe5 let tests look entities up after a reload, so changing them or
    // the order breaks expectations further down.
    return scene;
}

// Collects the names in the order the records stand in the document. The document must have an
// "entities" array whose records all carry a string name, since the const lookup does not create
// missing keys.
std::vector<std::string> documentOrder(const Json& document)
{
    std::vector<std::string> names;
    for (const Json& record : document["entities"]) {
        names.push_back(record["name"].get<std::string>());
    }
    return names;
}

// Pins the full text of a default scene, so a changed default or a new environment setting has to
// be entered here as well. The settings are floats printed as doubles, which is why 0.05 appears
// as 0.05000000074505806. Keys come out in alphabetical order.
TEST(SceneSerializer, WritesAnEmptySceneWithEveryEnvironmentKey)
{
    const Scene scene("Empty");
    EXPECT_EQ(SceneSerializer::toString(scene), R"({
  "entities": [],
  "environment": {
    "ambientIntensity": 0.5,
    "bloomIntensity": 0.05000000074505806,
    "contrast": 1.0,
    "dofBlur": 0.0,
    "exposure": 0.8999999761581421,
    "focusDistance": 10.0,
    "focusRange": 6.0,
    "fogDensity": 0.00800000037997961,
    "fogHeightFalloff": 0.11999999731779099,
    "groundColor": [
      0.1599999964237213,
      0.14000000059604645,
      0.11999999731779099
    ],
    "saturation": 1.0,
    "skyHorizonColor": [
      0.5600000023841858,
      0.6700000166893005,
      0.8199999928474426
    ],
    "skyIntensity": 1.0,
    "skyRotation": 0.0,
    "skyTexture": "",
    "skyZenithColor": [
      0.07000000029802322,
      0.20000000298023224,
      0.5600000023841858
    ],
    "sunShafts": 0.0,
    "temperature": 0.0,
    "tint": 0.0,
    "vignette": 0.3499999940395355,
    "virtualShadowMaps": true
  },
  "format": "orvane.scene",
  "name": "Empty",
  "version": 1
})");
    // The same empty scene must also survive the path through the JSON document, with no text in
    // between.
    auto read = SceneSerializer::fromJson(SceneSerializer::toJson(scene));
    ASSERT_TRUE(read.has_value()) << read.error().message;
    EXPECT_EQ((*read)->name(), "Empty");
    EXPECT_EQ((*read)->entityCount(), 0u);
}

// A saved scene with every environment setting away from its default: each setting
// is read into its own member, and writing the scene again gives the same bytes.
TEST(SceneSerializer, ReadsAndWritesEverySavedEnvironmentSettingUnchanged)
{
    // The numbers are sums of powers of two, such as 0.1875 = 3/16, so they pass through float
    // unchanged and print just as they are typed. The single-number settings all differ from one
    // another, so a value that lands in the wrong member cannot go unnoticed.
    const std::string saved = R"({
  "entities": [],
  "environment": {
    "ambientIntensity": 1.5,
    "bloomIntensity": 0.25,
    "contrast": 1.25,
    "dofBlur": 4.0,
    "exposure": 2.0,
    "focusDistance": 12.5,
    "focusRange": 7.5,
    "fogDensity": 0.0625,
    "fogHeightFalloff": 0.5,
    "groundColor": [
      0.0625,
      0.1875,
      0.3125
    ],
    "saturation": 0.875,
    "skyHorizonColor": [
      0.5,
      0.625,
      0.75
    ],
    "skyIntensity": 3.5,
    "skyRotation": -90.0,
    "skyTexture": "Content/Textures/noon.hdr",
    "skyZenithColor": [
      0.125,
      0.25,
      0.375
    ],
    "sunShafts": 1.75,
    "temperature": -0.5,
    "tint": 0.125,
    "vignette": 0.75,
    "virtualShadowMaps": false
  },
  "format": "orvane.scene",
  "name": "Dusk",
  "version": 1
})";
    // Filled in by member rather than taken from the reader. If reading and writing both swapped
    // the same two settings, the text would still match, and only this comparison would fail.
    EnvironmentSettings expected;
    expected.skyZenithColor = {0.125f, 0.25f, 0.375f};
    expected.skyHorizonColor = {0.5f, 0.625f, 0.75f};
    expected.groundColor = {0.0625f, 0.1875f, 0.3125f};
    expected.ambientIntensity = 1.5f;
    expected.exposure = 2.0f;
    expected.fogDensity = 0.0625f;
    expected.fogHeightFalloff = 0.5f;
    expected.bloomIntensity = 0.25f;
    expected.vignette = 0.75f;
    expected.skyTexture = "Content/Textures/noon.hdr";
    expected.skyIntensity = 3.5f;
    expected.skyRotation = -90.0f;
    expected.contrast = 1.25f;
    expected.saturation = 0.875f;
    expected.temperature = -0.5f;
    expected.tint = 0.125f;
    expected.dofBlur = 4.0f;
    expected.focusDistance = 12.5f;
    expected.focusRange = 7.5f;
    expected.sunShafts = 1.75f;
    expected.virtualShadowMaps = false;

    auto scene = SceneSerializer::fromString(saved);
    ASSERT_TRUE(scene.has_value()) << scene.error().message;
    EXPECT_EQ((*scene)->environment(), expected);
    // An exact match also means that toString adds no newline at the end; the newline in files
    // comes from save.
    EXPECT_EQ(SceneSerializer::toString(**scene), saved);
}

// Light is added before Camera, yet Camera is expected first, so the order of the text does not
// depend on the order in which components were added. Fields left alone are written too, with
// their defaults.
TEST(SceneSerializer, WritesAnEntityWithEveryFieldOfEachComponentInKeyOrder)
{
    Scene scene("One");
    // The short id shows the padding: 0x1234abcd is written as 16 lower-case digits,
    // "000000001234abcd".
    const Entity lamp = scene.createEntity("Lamp", Uuid(0x1234abcd));
    auto& light = scene.registry().emplace<LightComponent>(lamp);
    // Enums are stored as their number, so Spot appears as 2. Renumbering LightType would change
    // the meaning of saved scenes.
    light.type = LightType::Spot;
    light.intensity = 0.07f;
    scene.registry().emplace<CameraComponent>(lamp);
    scene.registry().get<TransformComponent>(lamp).rotation = {0.0f, 90.0f, -45.5f};

    // Transform is present although the test never adds it, because createEntity supplies it.
    // There is no entry for the world transform, which is derived, and no "parent" key, because
    // Lamp is a root.
    EXPECT_EQ(SceneSerializer::entityToJson(scene, lamp).dump(2), R"({
  "components": {
    "Camera": {
      "fov": 60.0,
      "near": 0.05000000074505806,
      "primary": true
    },
    "Light": {
      "castShadows": false,
      "color": [
        1.0,
        1.0,
        1.0
      ],
      "intensity": 0.07000000029802322,
      "range": 10.0,
      "spotAngle": 35.0,
      "spotSoftness": 0.25,
      "type": 2
    },
    "Transform": {
      "position": [
        0.0,
        0.0,
        0.0
      ],
      "rotation": [
        0.0,
        90.0,
        -45.5
      ],
      "scale": [
        1.0,
        1.0,
        1.0
      ]
    }
  },
  "name": "Lamp",
  "uuid": "000000001234abcd"
})");
}

TEST(SceneSerializer, ListsEntitiesInPreOrderWithParentsOnlyOnChildren)
{
    const auto scene = richScene();
    const Json document = SceneSerializer::toJson(*scene);
    // Each entity is followed by its whole subtree before its next sibling: Player, then Hand with
    // Finger, then Camera. The reader needs parents to come first, as it refuses a child whose
    // parent has not been read yet.
    EXPECT_EQ(documentOrder(document),
              (std::vector<std::string>{"Sun", "Player", "Hand", "Finger", "Camera \xe2\x86\x92"}));
    const Json& entities = document["entities"];
    // A root has no "parent" key at all, rather than a null or empty one. An empty string there
    // would be refused on reading as an invalid UUID.
    EXPECT_FALSE(entities[0].contains("parent"));
    EXPECT_FALSE(entities[1].contains("parent"));
    EXPECT_EQ(entities[2]["parent"], "00000000000000b2");
    EXPECT_EQ(entities[3]["parent"], "00000000000000d4");

    // A handle to a destroyed entity gives an empty record with an all-zero id instead of failing,
    // so callers cannot take the result as proof that the entity exists.
    Scene other("Other");
    const Entity gone = other.createEntity("Gone", Uuid(7));
    other.destroyEntity(gone);
    EXPECT_EQ(SceneSerializer::entityToJson(other, gone),
              Json::parse(R"({"components": {}, "name": "", "uuid": "0000000000000000"})"));
}

TEST(SceneSerializer, SaveLoadAndCloneKeepTheTextByteForByte)
{
    test::TempDir dir;
    const auto scene = richScene();
    const std::string text = SceneSerializer::toString(*scene);
    // The test does not create the Scenes folder, so save has to make missing parent folders
    // itself.
    ASSERT_TRUE(SceneSerializer::save(*scene, dir / "Scenes/level.oscene").has_value());
    // The file holds the text of toString plus one newline, so the two must not be compared
    // without allowing for it.
    EXPECT_EQ(test::readFileBytes(dir / "Scenes/level.oscene"), text + "\n");

    auto loaded = SceneSerializer::load(dir / "Scenes/level.oscene");
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message;
    EXPECT_EQ(SceneSerializer::toString(**loaded), text);

    // The clone keeps the ids of the original, which is what lets Camera be found by 0xc3 below.
    // Comparing the text covers ids, order and values at once.
    auto clone = SceneSerializer::clone(*scene);
    ASSERT_TRUE(clone.has_value()) << clone.error().message;
    EXPECT_EQ(SceneSerializer::toString(**clone), text);
    const Scene& copy = **clone;
    const Entity camera = copy.findByUuid(Uuid(0xc3));
    EXPECT_EQ(copy.nameOf(copy.parentOf(camera)), "Player");
    // World matrices are recomputed after reading.
    EXPECT_EQ(copy.registry().get<WorldTransformComponent>(camera).matrix[3].x, 1.5f);
}

// Field values that stress the text form: escapes and multi-byte characters,
// numbers at the edges of the shortest round-trip form, the integer limits.
FieldValue oddValue(const FieldDesc& field, std::size_t i)
{
    // 3.4e38 lies just below the largest float and 5e-45 is subnormal. The last two entries have
    // no JSON number form and must come out as null.
    static const float kFloats[] = {0.07f,
                                    -0.0f,
                                    1e-7f,
                                    3.4e38f,
                                    1e21f,
                                    123456.78f,
                                    5e-45f,
                                    -2.5e-5f,
                                    1e15f,
                                    std::numeric_limits<float>::quiet_NaN(),
                                    -std::numeric_limits<float>::infinity()};
    static const std::int32_t kIntegers[] = {std::numeric_limits<std::int32_t>::min(), -1, 0, 7,
                                             std::numeric_limits<std::int32_t>::max()};
    static const char* const kTexts[] = {"quote \" back \\ tab \t\b\f\n\r", "ctrl \x01\x1f del \x7f",
                                         "caf\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x98\x80", ""};
    // Wraps around, so any index is allowed. For a vector with i = 9 the parts are NaN, minus
    // infinity and then 0.07 from the start of the table again.
    const auto floatAt = [&](std::size_t k) { return kFloats[k % std::size(kFloats)]; };
    switch (field.kind) {
    case FieldKind::Bool:
        return FieldValue(i % 2 == 0);
    case FieldKind::Int:
        return FieldValue(kIntegers[i % std::size(kIntegers)]);
    case FieldKind::Enum:
        // The remainder keeps the number within the field's options, and the max avoids a division
        // by zero for an enum field that lists none.
        return FieldValue(static_cast<std::int32_t>(i % std::max<std::size_t>(1, field.options.size())));
    case FieldKind::Float:
        return FieldValue(floatAt(i));
    case FieldKind::Vec3:
    case FieldKind::Color:
        return FieldValue(glm::vec3(floatAt(i), floatAt(i + 1), floatAt(i + 2)));
    case FieldKind::Text:
    case FieldKind::Asset:
        return FieldValue(std::string(kTexts[i % std::size(kTexts)]));
    }
    // Every kind listed above returns, so this is reached only by a kind without a case. A new
    // FieldKind needs its own case to be tested with a value that fits it.
    return FieldValue(false);
}

// Holds toString to the output of the JSON library for the same scene, character by character.
// toJson is the reference here, so a new kind of value has to be handled alike in both.
TEST(SceneSerializer, TextIsTheDocumentAsTheJsonLibraryPrintsIt)
{
    auto scene = richScene();
    scene->setName("tab\t \"quoted\" \xf0\x9f\x98\x80");
    scene->environment().fogDensity = 1e-30f;
    scene->environment().skyZenithColor = {-0.0f, std::numeric_limits<float>::infinity(), 0.3f};
    // One entity with every described component, each field given an odd value.
    const Entity all = scene->createEntity("every \x02 component", Uuid(0xf00d), scene->findByUuid(Uuid(0xd4)));
    // Counts on across all components instead of starting again for each one. Fields of the same
    // kind in different components thus get different entries of the tables.
    std::size_t i = 0;
    for (const ComponentDesc& desc : ComponentRegistry::builtin().components()) {
        desc.add(scene->registry(), all);
        for (const FieldDesc& field : desc.fields) {
            field.set(scene->registry(), all, oddValue(field, i++));
        }
    }
    // The largest id fills all 16 digits, and the empty name has to be written as an empty string
    // rather than left out.
    scene->createEntity("", Uuid(std::numeric_limits<std::uint64_t>::max()));

    const Json document = SceneSerializer::toJson(*scene);
    EXPECT_EQ(SceneSerializer::toString(*scene), document.dump(2));
    // With no entities and no name, this covers the short form of an empty array, which the
    // library prints as [] on one line even when indenting.
    EXPECT_EQ(SceneSerializer::toString(Scene("")), SceneSerializer::toJson(Scene("")).dump(2));
}

// These faults make the whole scene unreadable, so reading stops with an error instead of a
// warning. The messages are compared in full.
TEST(SceneSerializer, ReportsStructuralProblemsAsErrors)
{
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    // Leaves the object open after a comma; each case that uses it adds the remaining members and
    // the closing brace.
    const std::string head = R"({"format": "orvane.scene", "version": 1, )";
    // A missing version counts as 0, while one of the wrong type is quoted as it stands, hence
    // \"1\" with its quotes. A missing uuid is reported as an empty one, but a null uuid as not
    // being a string. Ids are compared by value, so "ff" and "00000000000000FF" are duplicates. An
    // entity that names itself as parent gets the same error as one that names an unknown parent.
    const Case cases[] = {
        {"not JSON", "{\"format\": ", "scene file is not valid JSON"},
        {"comment", "// scene\n{}", "scene file is not valid JSON"},
        {"array", "[]", "not a Orvane scene file"},
        {"no format", R"({"version": 1, "entities": []})", "not a Orvane scene file"},
        {"format in other case", R"({"format": "Orvane.Scene", "version": 1, "entities": []})",
         "not a Orvane scene file"},
        {"format not a string", R"({"format": 1, "version": 1, "entities": []})", "not a Orvane scene file"},
        {"no version", R"({"format": "orvane.scene", "entities": []})",
         "unsupported scene format version 0 (supported: 1..1)"},
        {"version 2", R"({"format": "orvane.scene", "version": 2, "entities": []})",
         "unsupported scene format version 2 (supported: 1..1)"},
        {"version as text", R"({"format": "orvane.scene", "version": "1", "entities": []})",
         "unsupported scene format version \"1\" (supported: 1..1)"},
        {"version huge", R"({"format": "orvane.scene", "version": 1e300, "entities": []})",
         "unsupported scene format version 1e+300 (supported: 1..1)"},
        {"name not text", head + R"("name": 5, "entities": []})", "scene name must be a string"},
        {"no entities", head + "\"name\": \"x\"}", "scene has no 'entities' array"},
        {"entities object", head + R"("entities": {}})", "scene has no 'entities' array"},
        {"entry not object", head + R"("entities": [1]})", "entity entry is not an object"},
        {"no uuid", head + R"("entities": [{"name": "A"}]})", "entity 'A': invalid UUID '': expected 1-16 hex digits"},
        {"bad uuid", head + R"("entities": [{"uuid": "xyz"}]})", "entity '': invalid UUID 'xyz': not a hex number"},
        {"uuid number", head + R"("entities": [{"uuid": 5, "name": "A"}]})", "entity 'A': uuid must be a string"},
        {"uuid null", head + R"("entities": [{"uuid": null}]})", "entity '': uuid must be a string"},
        {"entity name not text", head + R"("entities": [{"uuid": "1", "name": 1}]})",
         "entity 0000000000000001: name must be a string"},
        {"parent empty", head + R"("entities": [{"uuid": "1", "parent": ""}]})",
         "invalid UUID '': expected 1-16 hex digits"},
        {"parent bad", head + R"("entities": [{"uuid": "1", "parent": "12345678901234567"}]})",
         "invalid UUID '12345678901234567': expected 1-16 hex digits"},
        {"child before parent", head + R"("entities": [{"uuid": "2", "parent": "1"}, {"uuid": "1"}]})",
         "entity 0000000000000002 references unknown parent 0000000000000001"},
        {"own parent", head + R"("entities": [{"uuid": "3", "parent": "3"}]})",
         "entity 0000000000000003 references unknown parent 0000000000000003"},
        {"duplicate", head + R"("entities": [{"uuid": "ff"}, {"uuid": "00000000000000FF"}]})",
         "duplicate entity uuid 00000000000000ff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto scene = SceneSerializer::fromString(c.text);
        // This has to be an ASSERT, because the next line takes the error out of the result and
        // there is none if reading succeeded. It ends the test at the first such case, whose name
        // comes from the trace.
        ASSERT_FALSE(scene.has_value());
        EXPECT_EQ(scene.error().message, c.message);
    }
}

// Text and files are read without building the whole document; what comes out must
// be what reading the whole document gives: the same scene, or the same error, and
// the same warnings, also where a member comes twice, the entities come before the
// format, or the text breaks after records that would have warned.
TEST(SceneSerializer, ReadingTextGivesWhatReadingTheWholeDocumentGives)
{
    // Put after the entities, so the reader meets the records before it knows whether the format
    // and version are acceptable.
    const std::string tail = R"("format": "orvane.scene", "version": 1})";
    // An unknown component warns when its record is read.
    const std::string warning = R"({"uuid": "1", "name": "A", "components": {"Nope": {}}})";
    // Names the entity with id 1 as its parent, so it can be read only where the warning record
    // has come before it.
    const std::string child = R"({"uuid": "2", "name": "B", "parent": "1"})";
    // Ends up with 301 opening and 301 closing brackets: well-formed JSON that is rejected, if at
    // all, for its depth. The test does not fix the outcome, only that both ways of reading agree
    // on it.
    std::string deep = "[";
    for (int i = 0; i < 300; ++i) {
        deep += "[";
    }
    deep += std::string(301, ']');
    // Where a member comes twice, the JSON library keeps the last one, so the records of an
    // earlier "entities" must leave neither entities nor warnings behind. With " trailing" after
    // the closing brace the text is not JSON at all, so the warning of a record already passed
    // must not appear either.
    const std::string cases[] = {
        R"({"entities": [)" + warning + "," + child + R"(], "name": "Level", )" + tail,
        R"({"entities": [], "entities": [)" + warning + R"(], "name": "Twice", "name": "Last", )" + tail,
        R"({"entities": [)" + warning + R"(], "entities": {}, )" + tail,
        R"({"entities": [)" + warning + R"(], "format": "orvane.prefab", "version": 1})",
        R"({"entities": [)" + warning + R"(], "name": 5, )" + tail,
        R"({"entities": [)" + warning + "," + child + "]," + tail + " trailing",
        R"({"entities": [)" + warning + R"(, 7, )" + child + "]," + tail,
        R"({"entities": [)" + warning + R"(, {"uuid": "1"}, )" + child + "]," + tail,
        R"({"entities": [)" + warning + R"(, {"uuid": "3", "components": )" + deep + "}]," + tail,
        R"({"environment": {"exposure": "bright"}, "environment": {"exposure": 2}, "entities": [], )" + tail,
        R"({"entities": [], "version": "1", "version": 1, "format": "x", "format": "orvane.scene"})",
        "[" + warning + "]",
        "",
    };
    const test::TempDir dir;
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 120));
        LogCapture wholeLog;
        // With the last argument false, parse returns a discarded value instead of throwing. The
        // next statement turns this, and a document that is too deep, into the error that
        // fromString gives.
        const auto parsed = Json::parse(text, nullptr, false);
        const auto whole = parsed.is_discarded() || !jsonDepthWithin(parsed)
                               ? Result<std::unique_ptr<Scene>>(makeError("scene file is not valid JSON"))
                               : SceneSerializer::fromJson(parsed);
        // Taken before the second reading starts, so warnings from that reading cannot get into
        // this list.
        const auto wholeWarnings = wholeLog.texts(LogLevel::Warn);
        // Holds the scene's text on success and the message on failure, so one string comparison
        // serves both outcomes. The has_value checks below keep the two from being confused.
        const auto wholeText = whole ? SceneSerializer::toString(**whole) : whole.error().message;

        LogCapture textLog;
        const auto fromText = SceneSerializer::fromString(text);
        EXPECT_EQ(textLog.texts(LogLevel::Warn), wholeWarnings);
        ASSERT_EQ(fromText.has_value(), whole.has_value());
        EXPECT_EQ(fromText ? SceneSerializer::toString(**fromText) : fromText.error().message, wholeText);

        test::writeFileBytes(dir / "case.oscene", text);
        const auto fromFile = SceneSerializer::load(dir / "case.oscene");
        ASSERT_EQ(fromFile.has_value(), whole.has_value());
        // Loading from a file puts the path in front of an error, but a scene that was read must
        // give the same text as before.
        EXPECT_EQ(fromFile ? SceneSerializer::toString(**fromFile) : fromFile.error().message,
                  whole ? wholeText : (dir / "case.oscene").string() + ": " + wholeText);
    }
}

TEST(SceneSerializer, FailedLoadIntoLeavesTheSceneEmptyWithTheRightName)
{
    struct Case {
        const char* document;
        const char* name;
    };
    // The three names show the order of the steps. Version 3 is refused before the name is taken,
    // so "Before" stays; with a good header the name is already set when the bad uuid is met,
    // giving "Doc", or "Untitled" if the document has none.
    const Case cases[] = {
        {R"({"format": "orvane.scene", "version": 3, "name": "Doc", "entities": []})", "Before"},
        {R"({"format": "orvane.scene", "version": 1, "name": "Doc", "entities": [{"uuid": "q"}]})", "Doc"},
        {R"({"format": "orvane.scene", "version": 1, "entities": [{"uuid": "q"}]})", "Untitled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        // Starts from a full scene each time, so anything left over from before the failed load
        // would be seen.
        auto scene = richScene();
        scene->setName("Before");
        ASSERT_FALSE(SceneSerializer::loadInto(*scene, Json::parse(c.document)).has_value());
        EXPECT_EQ(scene->name(), c.name);
        EXPECT_EQ(scene->entityCount(), 0u);
        EXPECT_TRUE(scene->roots().empty());
        // The lookup by id has to be cleared along with the entities; otherwise the old id of Sun
        // would still give a handle to an entity that is gone.
        EXPECT_TRUE(isNull(scene->findByUuid(Uuid(0xa1))));
        // The sample scene sets exposure to 1.25, so finding the default here proves that the
        // environment was reset as well.
        EXPECT_EQ(scene->environment().exposure, EnvironmentSettings{}.exposure);
    }
}

TEST(SceneSerializer, ReadsLenientlyWhereTheFormatAllows)
{
    auto scene = richScene();
    LogCapture log;
    // Accepts 1.0 as version 1, an environment that is not an object, a record without a name, a
    // null or numeric parent, components given as text and an unknown key. None of these may log
    // anything, unlike bad values inside a component.
    const auto read = SceneSerializer::loadInto(*scene, Json::parse(R"({
      "format": "orvane.scene", "version": 1.0, "environment": 7,
      "entities": [
        {"uuid": "FF"},
        {"uuid": "0", "name": "Fresh", "parent": null},
        {"uuid": "a", "parent": 12, "components": "none"},
        {"uuid": "b", "parent": "ff", "name": "Child", "extra": true}
      ]})"));
    ASSERT_TRUE(read.has_value()) << read.error().message;
    EXPECT_TRUE(log.messages().empty());
    EXPECT_EQ(scene->name(), "Untitled");
    // The sample scene had a sky texture and shadow maps turned off. An unusable environment
    // therefore means the defaults, not the settings the scene had before.
    EXPECT_EQ(scene->environment().skyTexture, "");
    EXPECT_TRUE(scene->environment().virtualShadowMaps);

    const Json document = SceneSerializer::toJson(*scene);
    // Child is the last record read but comes second, since it is written under its parent "ff".
    // The two records without a name are both called "Entity".
    EXPECT_EQ(documentOrder(document), (std::vector<std::string>{"Entity", "Child", "Fresh", "Entity"}));
    EXPECT_EQ(document["entities"][0]["uuid"], "00000000000000ff");
    EXPECT_EQ(document["entities"][1]["parent"], "00000000000000ff");
    // The record gave "0" as its id, and the entity must end up with a valid one. The test cannot
    // know which, so it only checks that the id parses and is valid.
    const Uuid fresh = Uuid::parse(document["entities"][2]["uuid"].get<std::string>()).value();
    EXPECT_TRUE(fresh.isValid());
    EXPECT_FALSE(document["entities"][2].contains("parent"));
    EXPECT_FALSE(document["entities"][3].contains("parent"));
}

TEST(SceneSerializer, IgnoresEnvironmentSettingsOfTheWrongShape)
{
    EnvironmentSettings settings;
    settings.exposure = 3.0f;
    // A setting changes only if its value has the right type and fits a float. The largest float
    // is about 3.4e38, so 1e38 is taken while -1e39 and 1e300 are not; the integer 2 is fine for
    // vignette. A colour needs exactly three numbers, and one bad part leaves the whole colour as
    // it was.
    SceneSerializer::applyEnvironment(settings, Json::parse(R"({
      "exposure": "bright", "skyZenithColor": [1, 2], "skyHorizonColor": [1, 2, 3, 4],
      "groundColor": [0.5, "1", 2], "virtualShadowMaps": 1, "skyTexture": null, "unknown": 1,
      "vignette": 2, "tint": null, "contrast": 1e300, "skyRotation": -1e39, "focusRange": 1e38
    })"));
    EnvironmentSettings expected;
    // Exposure keeps the 3.0 set beforehand and does not go back to its default: applyEnvironment
    // lays values over the settings it is given.
    expected.exposure = 3.0f;
    expected.vignette = 2.0f;
    expected.focusRange = 1e38f;
    EXPECT_EQ(SceneSerializer::environmentToJson(settings), SceneSerializer::environmentToJson(expected));
}

TEST(SceneSerializer, WarnsAboutBadComponentValuesAndReadsTheRest)
{
    Scene scene("S");
    const Entity entity = scene.createEntity("E", Uuid(0x42));
    // This reference and the one to node are used through the whole test. That works because every
    // call below passes false as its last argument; with true, a document naming only ModelNode
    // would remove the light and leave the reference dangling.
    auto& light = scene.registry().emplace<LightComponent>(entity);
    light.intensity = 9.0f;
    auto& node = scene.registry().emplace<ModelNodeComponent>(entity).node;
    node = 5;

    struct Case {
        const char* components;
        const char* warning; // empty: none expected
    };
    const std::string range = " on entity 0000000000000042 is out of range - using the default";
    // An int field refuses even 2.0, since a number written with a fraction is a different JSON
    // type. An unknown field is passed over silently, but an unknown component gives a warning.
    // The order matters for node: the last but one case sets it to 6 and the last one back to 5.
    const Case cases[] = {
        {R"({"ModelNode": {"node": 2.5}})", "invalid value for ModelNode.node on entity 0000000000000042"},
        {R"({"ModelNode": {"node": 2.0}})", "invalid value for ModelNode.node on entity 0000000000000042"},
        {R"({"ModelNode": {"node": "3"}})", "invalid value for ModelNode.node on entity 0000000000000042"},
        {R"({"Light": {"intensity": null}})", "invalid value for Light.intensity on entity 0000000000000042"},
        {R"({"Light": {"color": [1, "0", 1]}})", "invalid value for Light.color on entity 0000000000000042"},
        {R"({"Light": {"castShadows": 1}})", "invalid value for Light.castShadows on entity 0000000000000042"},
        {R"({"Light": {"type": true}})", "invalid value for Light.type on entity 0000000000000042"},
        {R"({"Light": {"noSuchField": 1}, "ModelNode": {"node": 6}})", ""},
        {R"({"Sparkle": {}, "ModelNode": {"node": 5}})",
         "skipping unknown component 'Sparkle' on entity 0000000000000042"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.components);
        LogCapture log;
        SceneSerializer::applyComponents(scene, entity, Json::parse(c.components), false);
        const auto warnings = log.texts(LogLevel::Warn);
        if (*c.warning == '\0') {
            EXPECT_TRUE(warnings.empty());
        } else {
            EXPECT_EQ(warnings, std::vector<std::string>{c.warning});
        }
        // A value of the wrong type leaves the field as it was, so the 9.0 set at the start
        // survives all the cases.
        EXPECT_EQ(light.intensity, 9.0f);
        EXPECT_EQ(light.type, LightType::Directional);
    }
    // The value comes from the last case, not from the start, which shows that components after an
    // unknown one are still read.
    EXPECT_EQ(node, 5);

    // A number of the right type but outside the range or options gives the default.
    struct RangeCase {
        const char* components;
        const char* field;
    };
    const RangeCase ranges[] = {
        {R"({"Light": {"type": 7}})", "Light.type"},
        {R"({"Light": {"spotAngle": 500}})", "Light.spotAngle"},
        {R"({"Light": {"range": 1e300}})", "Light.range"},
        {R"({"ModelNode": {"node": 5000000000}})", "ModelNode.node"},
        {R"({"ModelNode": {"node": -2}})", "ModelNode.node"},
    };
    // Assigned through the reference, so the component stays in place. The values that follow
    // differ from the defaults, as otherwise falling back to a default could not be told from
    // keeping the old value.
    light = LightComponent{};
    light.type = LightType::Point;
    light.spotAngle = 20.0f;
    light.range = 3.0f;
    for (const RangeCase& c : ranges) {
        SCOPED_TRACE(c.components);
        LogCapture log;
        SceneSerializer::applyComponents(scene, entity, Json::parse(c.components), false);
        EXPECT_EQ(log.texts(LogLevel::Warn), std::vector<std::string>{"value for " + std::string(c.field) + range});
    }
    // Unlike a value of the wrong type, one that is out of range does not keep the old value:
    // spotAngle was 20 and is now the default again. The same goes for node, which goes from 5 to
    // -1, since 5000000000 does not fit 32 bits and -2 is below the range.
    EXPECT_EQ(light.type, LightComponent{}.type);
    EXPECT_EQ(light.spotAngle, LightComponent{}.spotAngle);
    EXPECT_EQ(light.range, LightComponent{}.range);
    EXPECT_EQ(node, -1);

    // A float field takes an integer; text and vectors take their own types.
    SceneSerializer::applyComponents(scene, entity, Json::parse(R"({"Light": {"intensity": 2, "color": [0, 0.5, 1]}})"),
                                     false);
    EXPECT_EQ(light.intensity, 2.0f);
    EXPECT_EQ(light.color, glm::vec3(0.0f, 0.5f, 1.0f));
}

TEST(SceneSerializer, NonFiniteFloatsAreWrittenAsNullAndKeptOnReading)
{
    Scene scene("S");
    const Entity entity = scene.createEntity("E", Uuid(1));
    scene.registry().emplace<CameraComponent>(entity).fov = std::numeric_limits<float>::quiet_NaN();
    scene.environment().tint = std::numeric_limits<float>::infinity();
    const Json document = SceneSerializer::toJson(scene);
    // The document itself must hold null. The JSON library would keep a NaN as a number and print
    // null only in the text, so this shows that the serializer makes the change.
    EXPECT_TRUE(document["entities"][0]["components"]["Camera"]["fov"].is_null());
    EXPECT_TRUE(document["environment"]["tint"].is_null());

    LogCapture log;
    auto read = SceneSerializer::fromString(SceneSerializer::toString(scene));
    ASSERT_TRUE(read.has_value());
    // Only the component field warns about its null; the null tint in the environment is passed
    // over without a word.
    EXPECT_EQ(log.texts(LogLevel::Warn),
              std::vector<std::string>{"invalid value for Camera.fov on entity 0000000000000001"});
    const Entity copy = (*read)->findByUuid(Uuid(1));
    // The scene that is read starts out with defaults, so keeping the current value means the
    // default here. A NaN or an infinity does not survive a round trip.
    EXPECT_EQ((*read)->registry().get<CameraComponent>(copy).fov, CameraComponent{}.fov);
    EXPECT_EQ((*read)->environment().tint, 0.0f);
}

TEST(SceneSerializer, RemoveMissingKeepsTheTransformAndDropsTheRest)
{
    Scene scene("S");
    const Entity entity = scene.createEntity("E", Uuid(1));
    scene.registry().emplace<LightComponent>(entity);
    scene.registry().emplace<CameraComponent>(entity);
    scene.registry().get<TransformComponent>(entity).position = {1.0f, 2.0f, 3.0f};

    // With true as the last argument, the components listed become the complete set: Light is
    // missing from the document and is removed, and Camera is updated in place. Transform is
    // exempt, as every entity needs one, and its values are kept too.
    SceneSerializer::applyComponents(scene, entity, Json::parse(R"({"Camera": {"fov": 90}})"), true);
    EXPECT_FALSE(scene.registry().allOf<LightComponent>(entity));
    EXPECT_EQ(scene.registry().get<CameraComponent>(entity).fov, 90.0f);
    EXPECT_EQ(scene.registry().get<TransformComponent>(entity).position, glm::vec3(1.0f, 2.0f, 3.0f));

    // A null document counts as one that lists no components, so it removes everything but the
    // transform.
    SceneSerializer::applyComponents(scene, entity, Json(), true);
    EXPECT_FALSE(scene.registry().allOf<CameraComponent>(entity));
    EXPECT_TRUE(scene.registry().allOf<TransformComponent>(entity));
}

TEST(SceneSerializer, FailedSavesLeaveTheOldFile)
{
    test::TempDir dir;
    const auto file = dir / "level.oscene";
    test::writeFileBytes(file, "old");

    // A scene its user made read-only stays as it is.
    std::filesystem::permissions(file, std::filesystem::perms::all, std::filesystem::perm_options::remove);
    // Together with the line before, this leaves the owner's read permission as the only one.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read, std::filesystem::perm_options::add);
    const auto blocked = SceneSerializer::save(*richScene(), file);
    ASSERT_FALSE(blocked.has_value());
    EXPECT_EQ(blocked.error().message, "'" + file.string() + "' is read-only");
    EXPECT_EQ(test::readFileBytes(file), "old");
    // Writing has to be allowed again, so that the next save is refused for its text and not for
    // the permissions.
    std::filesystem::permissions(file, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);

    // The byte 0xff never occurs in valid UTF-8, so this name cannot be stored as it is.
    Scene bad("Bad \xff name");
    const auto refused = SceneSerializer::save(bad, file);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, "cannot save '" + file.string() + "': text is not valid UTF-8");
    EXPECT_EQ(test::readFileBytes(file), "old");
    // Here toString is more lenient than save: it puts the replacement character U+FFFD, bytes ef
    // bf bd, in place of the bad byte. Save refuses instead, so a damaged name does not overwrite
    // a good file.
    EXPECT_NE(SceneSerializer::toString(bad).find("Bad \xef\xbf\xbd name"), std::string::npos);
}

TEST(SceneSerializer, LoadNamesTheFileInItsErrors)
{
    test::TempDir dir;
    const auto missing = SceneSerializer::load(dir / "missing.oscene");
    ASSERT_FALSE(missing.has_value());
    // The message for a file that cannot be opened already contains the path, so it gets no path
    // in front, unlike the error for broken content below.
    EXPECT_EQ(missing.error().message, "cannot open '" + (dir / "missing.oscene").string() + "' for reading");

    test::writeFileBytes(dir / "broken.oscene", "{");
    const auto broken = SceneSerializer::load(dir / "broken.oscene");
    ASSERT_FALSE(broken.has_value());
    EXPECT_EQ(broken.error().message, (dir / "broken.oscene").string() + ": scene file is not valid JSON");
}

} // namespace
} // namespace orvane
