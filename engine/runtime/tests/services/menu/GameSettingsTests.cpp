/*
 * Checks that the player's settings survive a trip through a JSON file and that bad input does no
 * harm. Loading has no error result: what cannot be used is replaced by defaults, member by member
 * if the document parses to an object and as a whole if it does not. Saving does report failure,
 * and it must leave the existing file as it was and no temporary file beside the target.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/runtime/GameSettings.h>
#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>

namespace orvane::runtime_tests {
namespace {

// Compares with a freshly made GameSettings instead of literals, so the check follows the defaults
// when they change.
void expectDefaults(const GameSettings& settings)
{
    const GameSettings defaults;
    EXPECT_EQ(settings.masterVolume, defaults.masterVolume);
    EXPECT_EQ(settings.quality, defaults.quality);
    EXPECT_EQ(settings.fullscreen, defaults.fullscreen);
    EXPECT_EQ(settings.vsync, defaults.vsync);
    EXPECT_EQ(settings.language, defaults.language);
}

TEST(GameSettings, SavesAllFiveMembersAndReadsThemBack)
{
    test::TempDir dir;
    const auto file = dir / "Saved" / "settings.json"; // the folder is created
    GameSettings settings;
    // Each member gets a value other than its default, so one that was not written or not read
    // back would show up as the default.
    settings.masterVolume = 0.8f;
    settings.quality = 1;
    settings.fullscreen = true;
    settings.vsync = false;
    settings.language = "fr";
    ASSERT_TRUE(settings.save(file));

    // Fixes the exact bytes: members in alphabetical order, two spaces of indent, no newline at
    // the end. The volume is 0.8f widened to double, hence the long digits; narrowing it again
    // gives the same float, so the exact comparison below holds.
    EXPECT_EQ(test::readFileBytes(file), "{\n"
                                         "  \"fullscreen\": true,\n"
                                         "  \"language\": \"fr\",\n"
                                         "  \"masterVolume\": 0.800000011920929,\n"
                                         "  \"quality\": 1,\n"
                                         "  \"vsync\": false\n"
                                         "}");
    const GameSettings loaded = GameSettings::load(file);
    EXPECT_EQ(loaded.masterVolume, 0.8f);
    EXPECT_EQ(loaded.quality, 1);
    EXPECT_TRUE(loaded.fullscreen);
    EXPECT_FALSE(loaded.vsync);
    EXPECT_EQ(loaded.language, "fr");
}

TEST(GameSettings, ReadingClampsAndKeepsDefaultsForMissingOrMistypedMembers)
{
    struct Case {
        std::string text;
        float volume;
        int quality;
        bool vsync;
        std::string language;
    };
    // Rows that leave a member out expect its default: volume 1, quality 2, vsync on, no language.
    // Numbers are clamped, volume to 0..1 and quality to 0..2, even when they do not fit the
    // member's type, as with 1e300. A quality of 1.0 is accepted as 1, but "fullscreen": 1 is no
    // boolean and leaves fullscreen off.
    const std::vector<Case> cases{
        {R"({"masterVolume": 2.5, "quality": -1})", 1.0f, 0, true, ""},
        {R"({"masterVolume": -3, "quality": 99999999999})", 0.0f, 2, true, ""},
        {R"({"masterVolume": 1e300, "quality": 1.0})", 1.0f, 1, true, ""},
        {R"({"vsync": false, "language": "de"})", 1.0f, 2, false, "de"},
        {R"({"masterVolume": "loud", "quality": "high", "vsync": "no", "language": 5, "fullscreen": 1})", 1.0f, 2, true,
         ""},
        {R"({"masterVolume": null, "quality": [1]})", 1.0f, 2, true, ""},
    };
    test::TempDir dir;
    const auto file = dir / "settings.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        test::writeFileBytes(file, c.text);
        const GameSettings loaded = GameSettings::load(file);
        EXPECT_EQ(loaded.masterVolume, c.volume);
        EXPECT_EQ(loaded.quality, c.quality);
        EXPECT_FALSE(loaded.fullscreen);
        EXPECT_EQ(loaded.vsync, c.vsync);
        EXPECT_EQ(loaded.language, c.language);
    }
}

TEST(GameSettings, UnreadableOrMalformedFilesGiveTheDefaults)
{
    test::TempDir dir;
    expectDefaults(GameSettings::load(dir / "missing.json"));
    expectDefaults(GameSettings::load(dir.path())); // a folder
    // The last two texts hold a readable "vsync": false, but one lacks its closing brace and the
    // other ends in a comment, which JSON does not allow. Vsync must stay on, so nothing is taken
    // from a document that fails to parse.
    for (const std::string text : {"", "[1, 2]", "\"text\"", "{\"vsync\": false", "{\"vsync\": false} // note"}) {
        SCOPED_TRACE(text);
        test::writeFileBytes(dir / "settings.json", text);
        expectDefaults(GameSettings::load(dir / "settings.json"));
    }
}

TEST(GameSettings, AFailedSaveReportsTheFileAndLeavesNothingBehind)
{
    test::TempDir dir;
    const auto file = dir / "settings.json";
    GameSettings settings;
    ASSERT_TRUE(settings.save(file));
    // Kept to prove, byte for byte, that the failed saves below did not touch this file.
    const std::string before = test::readFileBytes(file);

    // Replacing a folder fails; the old file elsewhere is untouched by a failed save.
    std::filesystem::create_directories(dir / "taken" / "inside");
    // Differs from the saved quality of 2, so any write to the file would alter its bytes.
    settings.quality = 0;
    const auto failed = settings.save(dir / "taken");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "could not write " + (dir / "taken").string());
    // The temporary file is named after the target with ".tmp" added, and a failed save has to
    // remove it.
    EXPECT_FALSE(std::filesystem::exists(dir / "taken.tmp"));

    // A parent that is a file cannot be created.
    const auto blocked = settings.save(file / "nested.json");
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().message, "could not write " + (file / "nested.json").string());
    EXPECT_EQ(test::readFileBytes(file), before);

    // Saving over the file replaces it whole and leaves no temporary file.
    ASSERT_TRUE(settings.save(file));
    EXPECT_EQ(GameSettings::load(file).quality, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "settings.json.tmp"));
}

} // namespace
} // namespace orvane::runtime_tests
