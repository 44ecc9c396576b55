/*
 * Covers how game texts are loaded, how the current language is picked and how a key becomes a
 * text. Tables come either straight from setTexts() or from JSON files under Content/Localization
 * in a temporary project, with the file name before ".json" serving as the language code. The
 * current language is state that lasts across calls: the first table sets it, setLanguage() and
 * chooseLanguage() move it, and a reload keeps it while its table is still there. Lookups then go
 * from that language to English to the caller's fallback.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/runtime/Localization.h>
#include <orvane/test/Fifo.h>
#include <orvane/test/Files.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/TempDir.h>

namespace orvane::runtime_tests {
namespace {

// Writes one file where load() looks for tables. The folder is created on first use, so a project
// that never calls this has none, and creating it again is harmless.
void writeTable(const test::TempDir& project, const std::string& fileName, std::string_view text)
{
    const auto folder = project / "Content" / "Localization";
    std::filesystem::create_directories(folder);
    test::writeFileBytes(folder / fileName, text);
}

TEST(Localization, ChoosesSavedThenSystemThenItsLanguageThenEnglishThenTheSmallest)
{
    struct Case {
        std::string name;
        std::vector<std::string> loaded;
        std::string saved, system;
        std::string expected;
    };
    // The full locale is tried before its first two letters: "de_AT" picks "de_AT" when that is
    // loaded, while "de_DE" with only "de" and "en" picks "de". A saved code counts only if it is
    // loaded, so "pl" falls through to the system locale.
    const std::vector<Case> cases{
        {"saved choice", {"de", "en", "fr"}, "fr", "de_DE", "fr"},
        {"two letters of the locale", {"de", "en"}, "", "de_DE", "de"},
        {"whole locale name", {"de", "de_AT", "en"}, "", "de_AT", "de_AT"},
        {"saved but not loaded", {"de", "en"}, "pl", "de_DE", "de"},
        {"nothing matches: English", {"de", "en"}, "", "fr_FR", "en"},
        {"no English: the smallest code", {"ja", "de"}, "", "fr_FR", "de"},
        {"a one-letter locale is ignored", {"d", "de"}, "", "d", "d"},
        {"nothing loaded", {}, "en", "en_US", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Localization texts;
        for (const std::string& code : c.loaded) {
            // An empty table still makes its code a loaded language. The first one also becomes
            // current, so with "ja" then "de" the expected "de" shows that chooseLanguage() picks
            // afresh instead of keeping "ja".
            texts.setTexts(code, {});
        }
        texts.chooseLanguage(c.saved, c.system);
        EXPECT_EQ(texts.language(), c.expected);
    }
}

TEST(Localization, LooksUpTheCurrentLanguageThenEnglishThenTheFallback)
{
    Localization texts;
    // With no tables at all the fallback is returned, and without a fallback the key itself.
    EXPECT_EQ(texts.text("menu.resume", "Resume"), "Resume");
    EXPECT_EQ(texts.text("menu.resume"), "menu.resume");

    texts.setTexts("en", {{"menu.resume", "Resume game"}, {"menu.quit", "Quit"}});
    texts.setTexts("de", {{"menu.quit", "Beenden"}});
    EXPECT_EQ(texts.language(), "en"); // the first table installed became current
    ASSERT_TRUE(texts.setLanguage("de"));
    // A code that is not loaded is refused and the current language stays "de", which the lookups
    // below rely on.
    EXPECT_FALSE(texts.setLanguage("fr"));
    EXPECT_EQ(texts.language(), "de");

    EXPECT_EQ(texts.text("menu.quit", "x"), "Beenden");
    // The German table has no "menu.resume", so the English text wins over the caller's fallback
    // "Resume".
    EXPECT_EQ(texts.text("menu.resume", "Resume"), "Resume game");
    EXPECT_EQ(texts.text("menu.back", "Back"), "Back");
    // The codes come back sorted, not in the order they were installed: "en" went in first.
    EXPECT_EQ(texts.languages(), (std::vector<std::string>{"de", "en"}));
}

TEST(Localization, LoadsJsonTablesAndSkipsWhatIsNotOne)
{
    test::TempDir project;
    // A table with some unusable members is still loaded: the number is skipped, the string beside
    // it is kept, and no warning is given.
    writeTable(project, "en.json", R"({"menu.quit": "Quit", "count": 3, "nested": {"a": "b"}})");
    writeTable(project, "de.json", R"({"menu.quit": "Beenden"})");
    writeTable(project, "fr.json", R"(["not", "an", "object"])");
    writeTable(project, "es.json", R"({"menu.quit": )");
    // The upper-case name is not taken as a table: it is missing from the count and the languages,
    // "menu.quit" stays "Quit", and it causes no warning.
    writeTable(project, "EN.JSON", R"({"menu.quit": "QUIT"})");
    writeTable(project, "notes.txt", "hello");

    test::LogCapture log;
    Localization texts;
    EXPECT_EQ(texts.load(project.path()), 2u);
    EXPECT_EQ(texts.languages(), (std::vector<std::string>{"de", "en"}));
    EXPECT_EQ(texts.language(), "en");
    EXPECT_EQ(texts.text("menu.quit"), "Quit");
    EXPECT_EQ(texts.text("count"), "count"); // not a string: skipped
    auto warnings = log.texts(LogLevel::Warn);
    // Sorted so that the check does not depend on the order in which the files were visited.
    std::sort(warnings.begin(), warnings.end());
    EXPECT_EQ(warnings, (std::vector<std::string>{"es.json is not a JSON object of texts",
                                                  "fr.json is not a JSON object of texts"}));
}

// Only regular files are tables: a FIFO in someone else's project must not stall the
// load, and neither it nor a folder named like a table is worth a warning.
TEST(Localization, SkipsFifosAndFoldersNamedLikeTables)
{
    test::TempDir project;
    writeTable(project, "en.json", R"({"menu.quit": "Quit"})");
    const auto folder = project / "Content" / "Localization";
    ASSERT_TRUE(test::makeFifo(folder / "fr.json"));
    std::filesystem::create_directory(folder / "de.json");

    test::LogCapture log;
    Localization texts;
    std::size_t loaded = 0;
    // Opening a FIFO for reading normally blocks until something opens it for writing, so a load
    // that tried would hang here. The time limit turns that hang into a failed test.
    ASSERT_TRUE(test::finishesWithin(std::chrono::seconds(5), folder / "fr.json",
                                     [&] { loaded = texts.load(project.path()); }));
    EXPECT_EQ(loaded, 1u);
    EXPECT_EQ(texts.languages(), (std::vector<std::string>{"en"}));
    EXPECT_TRUE(log.texts(LogLevel::Warn).empty());
}

TEST(Localization, ReloadingKeepsTheCurrentLanguageWhileItIsStillThere)
{
    test::TempDir project;
    writeTable(project, "de.json", R"({"menu.quit": "Beenden"})");
    writeTable(project, "en.json", R"({"menu.quit": "Quit"})");
    writeTable(project, "fr.json", R"({"menu.quit": "Quitter"})");
    Localization texts;
    texts.load(project.path());
    // French is a choice the default rules would not make while English is loaded, so finding it
    // after the reload proves it was kept rather than picked again.
    ASSERT_TRUE(texts.setLanguage("fr"));
    EXPECT_EQ(texts.load(project.path()), 3u);
    EXPECT_EQ(texts.language(), "fr");

    // Once the current language's file is gone the choice falls back, first to English, then to
    // German as the one table left.
    std::filesystem::remove(project / "Content" / "Localization" / "fr.json");
    EXPECT_EQ(texts.load(project.path()), 2u);
    EXPECT_EQ(texts.language(), "en");
    std::filesystem::remove(project / "Content" / "Localization" / "en.json");
    EXPECT_EQ(texts.load(project.path()), 1u);
    EXPECT_EQ(texts.language(), "de");

    // Without the folder nothing loads and the code stays as it was.
    test::TempDir empty;
    EXPECT_EQ(texts.load(empty.path()), 0u);
    EXPECT_EQ(texts.language(), "de");
    EXPECT_TRUE(texts.languages().empty());
    // The old tables are dropped even though the language code is kept: "Beenden" is gone and the
    // key comes back.
    EXPECT_EQ(texts.text("menu.quit"), "menu.quit");
}

} // namespace
} // namespace orvane::runtime_tests
