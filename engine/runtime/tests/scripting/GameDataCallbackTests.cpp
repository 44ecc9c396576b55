/*
 * Checks how behaviours reach saved values and translated texts through two callbacks, save and
 * localize, each of which takes an operation number. The runner passes the calls on to a SaveData
 * or Localization object that the test owns and installs. Texts are copied into the caller's
 * buffer and cut to fit, while the result gives the full length, so a caller can notice the cut.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include <orvane/runtime/Localization.h>
#include <orvane/runtime/SaveData.h>
#include <orvane/test/TempDir.h>

#include "scripting/CallbackFixture.h"

namespace orvane::test {
namespace {

using GameDataCallbacks = CallbackTest;

// Operation 0 stores a number and 1 reads it, 2 stores a text and 3 reads it, 4 asks whether a key
// exists, 5 removes a key and 6 clears everything. Any number beyond that is refused with 0.
TEST_F(GameDataCallbacks, SavedNumbersAndTextsGoThroughEveryOperation)
{
    TempDir folder;
    SaveData data(folder.path(), "GameSave.json");
    runner.setSaveData(&data);

    EXPECT_EQ(api->save(user(), 0, "coins", nullptr, 12.5, nullptr, 0, nullptr), 1);
    double number = 0.0;
    EXPECT_EQ(api->save(user(), 1, "coins", nullptr, 0.0, nullptr, 0, &number), 1);
    EXPECT_EQ(number, 12.5);
    EXPECT_EQ(api->save(user(), 1, "coins", nullptr, 0.0, nullptr, 0, nullptr), 1);
    EXPECT_EQ(api->save(user(), 1, "missing", nullptr, 0.0, nullptr, 0, &number), 0);

    EXPECT_EQ(api->save(user(), 2, "hero", "Ada Lovelace", 0.0, nullptr, 0, nullptr), 1);
    char out[5] = {'x', 'x', 'x', 'x', 'x'};
    // The name has 12 characters but the buffer has 5 places: four characters and the terminator
    // fit, which leaves "Ada ".
    EXPECT_EQ(api->save(user(), 3, "hero", nullptr, 0.0, out, sizeof(out), nullptr), 12);
    EXPECT_STREQ(out, "Ada ");
    EXPECT_EQ(api->save(user(), 3, "hero", nullptr, 0.0, nullptr, 64, nullptr), 12);
    // "coins" holds a number, so reading it as text gives -1, which cannot be confused with the
    // length 0 of an empty text.
    EXPECT_EQ(api->save(user(), 3, "coins", nullptr, 0.0, out, sizeof(out), nullptr), -1);
    // Null key and text count as empty texts.
    EXPECT_EQ(api->save(user(), 2, nullptr, nullptr, 0.0, nullptr, 0, nullptr), 1);
    EXPECT_EQ(data.text(""), std::optional<std::string>(""));

    EXPECT_EQ(api->save(user(), 4, "hero", nullptr, 0.0, nullptr, 0, nullptr), 1);
    EXPECT_EQ(api->save(user(), 5, "hero", nullptr, 0.0, nullptr, 0, nullptr), 1);
    EXPECT_EQ(api->save(user(), 4, "hero", nullptr, 0.0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(api->save(user(), 6, nullptr, nullptr, 0.0, nullptr, 0, nullptr), 1);
    EXPECT_FALSE(data.has("coins"));
    EXPECT_EQ(api->save(user(), 7, "coins", nullptr, 0.0, nullptr, 0, nullptr), 0);

    // With no save data installed every operation answers 0, including the text read that gave -1
    // above.
    runner.setSaveData(nullptr);
    for (int op = 0; op <= 6; ++op) {
        EXPECT_EQ(api->save(user(), op, "coins", "x", 1.0, out, sizeof(out), &number), 0) << op;
    }
}

TEST_F(GameDataCallbacks, LocalisedTextsAreCopiedOut)
{
    // Without localisation the key itself is the text.
    char out[8];
    // Filled with x so that a terminator found later must have been written by the callback.
    std::memset(out, 'x', sizeof(out));
    // Ten characters are reported, but eight places hold seven and the terminator.
    EXPECT_EQ(api->localize(user(), 0, "0123456789", out, sizeof(out)), 10);
    EXPECT_STREQ(out, "0123456");
    EXPECT_EQ(api->localize(user(), 0, nullptr, out, sizeof(out)), -1);
    EXPECT_EQ(api->localize(user(), 1, "de", out, sizeof(out)), 0);
    std::memset(out, 'x', sizeof(out));
    EXPECT_EQ(api->localize(user(), 2, nullptr, out, sizeof(out)), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(api->localize(user(), 3, nullptr, out, sizeof(out)), 0);

    Localization localization;
    localization.setTexts("en", {{"menu.play", "Play"}});
    localization.setTexts("de", {{"menu.play", "Spielen"}});
    runner.setLocalization(&localization);
    EXPECT_EQ(api->localize(user(), 0, "menu.play", out, sizeof(out)), 4);
    EXPECT_STREQ(out, "Play");
    // Operation 1 switches the language and needs no buffer. The same key then gives "Spielen",
    // whose seven characters and terminator fill the buffer exactly.
    EXPECT_EQ(api->localize(user(), 1, "de", nullptr, 0), 1);
    EXPECT_EQ(api->localize(user(), 0, "menu.play", out, sizeof(out)), 7);
    EXPECT_STREQ(out, "Spielen");
    // A key without a translation is returned as its own text, here nine characters long.
    EXPECT_EQ(api->localize(user(), 0, "menu.quit", out, sizeof(out)), 9);
    EXPECT_EQ(api->localize(user(), 1, "fr", nullptr, 0), 0);
    EXPECT_EQ(api->localize(user(), 1, nullptr, nullptr, 0), 0);
    // Operation 2 reads the current language, still "de" because the two failed switches before it
    // changed nothing.
    EXPECT_EQ(api->localize(user(), 2, nullptr, out, sizeof(out)), 2);
    EXPECT_STREQ(out, "de");
    // Operation 5 lists the languages separated by commas; "de" comes first although "en" was
    // added earlier.
    EXPECT_EQ(api->localize(user(), 5, nullptr, out, sizeof(out)), 5);
    EXPECT_STREQ(out, "de,en");
    // With a capacity of 0 the length is still reported and the buffer keeps its old text.
    EXPECT_EQ(api->localize(user(), 5, nullptr, out, 0), 5);
    EXPECT_STREQ(out, "de,en");
}

} // namespace
} // namespace orvane::test
