/*
 * Tests how Preferences are loaded from QSettings, saved to it and merged into AppOptions. The
 * fixture points QSettings at a temporary folder before a test body runs, so a test sees only what
 * it stored itself. Some tests write raw keys to check how load() treats odd values, others go
 * through save() and load(), and the rest check the merge and the projects folder fallback.
 */
#include <orvane/appcommon/Preferences.h>

#include <optional>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QVariant>

#include <orvane/appcommon/PathText.h>
#include <orvane/core/Paths.h>
#include <orvane/test/ScopedVariable.h>
#include <orvane/test/TempDir.h>

namespace orvane::app {
namespace {

// Each test gets a settings store of its own under a temporary folder.
class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A QSettings built without arguments, as in the helpers below, takes its location from
        // these two names. The path must be set before such an object is built, since it does not
        // move existing ones.
        QCoreApplication::setOrganizationName("Orvane");
        QCoreApplication::setApplicationName("Orvane");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, toQString(store_.path()));
    }

    static void store(const char* key, const QVariant& value)
    {
        QSettings settings;
        settings.setValue(key, value);
    }

    static QVariant stored(const char* key) { return QSettings().value(key); }

    orvane::test::TempDir store_;
};

TEST_F(PreferencesTest, NothingStoredGivesTheDefaults)
{
    const Preferences preferences = Preferences::load();
    EXPECT_FALSE(preferences.gpu.has_value());
    EXPECT_EQ(preferences.validation, Preferences::kValidationDefault);
    EXPECT_TRUE(preferences.vsync);
    EXPECT_TRUE(preferences.projectsDirectory.isEmpty());
}

TEST_F(PreferencesTest, StoredValuesOutsideTheirRangeReadAsDefaults)
{
    struct Case {
        const char* name;
        int gpu;
        int validation;
        std::optional<std::uint32_t> expectedGpu;
        int expectedValidation;
    };
    // GPU indexes start at 0, so only negatives mean automatic: -5 reads as nullopt, while 0 stays
    // device 0. Validation 7 and -1 both read as 0, and a bad validation does not disturb the GPU
    // stored beside it.
    const Case cases[] = {
        {"automatic GPU", -1, 1, std::nullopt, 1}, {"any negative GPU", -5, 2, std::nullopt, 2},
        {"GPU zero is a device", 0, 0, 0u, 0},     {"unknown validation", 3, 7, 3u, 0},
        {"negative validation", 1, -1, 1u, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store("preferences/gpu", c.gpu);
        store("preferences/validation", c.validation);
        const Preferences preferences = Preferences::load();
        EXPECT_EQ(preferences.gpu, c.expectedGpu);
        EXPECT_EQ(preferences.validation, c.expectedValidation);
    }
}

TEST_F(PreferencesTest, SaveWritesEveryKeyAndLoadReadsItBack)
{
    Preferences preferences;
    // Zero is the index easiest to confuse with no choice, so it must come back as a set value.
    preferences.gpu = 0;
    preferences.validation = Preferences::kValidationOff;
    preferences.vsync = false;
    preferences.projectsDirectory = "/data/Spiele ünd Projekte";
    preferences.save();

    const Preferences loaded = Preferences::load();
    EXPECT_EQ(loaded.gpu, std::optional<std::uint32_t>(0u));
    EXPECT_EQ(loaded.validation, Preferences::kValidationOff);
    EXPECT_FALSE(loaded.vsync);
    EXPECT_EQ(loaded.projectsDirectory, preferences.projectsDirectory);

    // An automatic choice is stored as -1, which other flavours read the same way.
    Preferences{}.save();
    EXPECT_EQ(stored("preferences/gpu").toInt(), -1);
    EXPECT_FALSE(Preferences::load().gpu.has_value());
}

TEST_F(PreferencesTest, ApplyFillsOnlyWhatTheCommandLineLeftOpen)
{
    Preferences preferences;
    preferences.gpu = 0;
    preferences.validation = Preferences::kValidationOn;
    preferences.vsync = false;

    // Nothing is set here, so all three preferences must come through, including the GPU 0 and the
    // false vsync.
    AppOptions open;
    preferences.applyTo(open);
    EXPECT_EQ(open.gpu, std::optional<std::uint32_t>(0u));
    EXPECT_EQ(open.validation, std::optional<bool>(true));
    EXPECT_EQ(open.vsync, std::optional<bool>(false));

    // Each value differs from its preference, so an overwrite would show; validation false and GPU
    // 1 must count as given.
    AppOptions given;
    given.gpu = 1;
    given.validation = false;
    given.vsync = true;
    preferences.applyTo(given);
    EXPECT_EQ(given.gpu, std::optional<std::uint32_t>(1u));
    EXPECT_EQ(given.validation, std::optional<bool>(false));
    EXPECT_EQ(given.vsync, std::optional<bool>(true));

    // Off must arrive as an explicit false, unlike the default, which leaves the option unset.
    preferences.validation = Preferences::kValidationOff;
    AppOptions off;
    preferences.applyTo(off);
    EXPECT_EQ(off.validation, std::optional<bool>(false));
}

TEST_F(PreferencesTest, DefaultPreferencesLeaveDeviceChoicesUnsetAndTurnVsyncOn)
{
    AppOptions options;
    Preferences::load().applyTo(options);
    EXPECT_FALSE(options.gpu.has_value());
    EXPECT_FALSE(options.validation.has_value());
    // Vsync is a plain bool in Preferences with no unset state, so even the defaults fill it.
    EXPECT_EQ(options.vsync, std::optional<bool>(true));
}

TEST_F(PreferencesTest, AnEmptyProjectsFolderMeansTheDefaultOne)
{
    const orvane::test::TempDir home;
    // The default folder follows HOME, so it must be replaced before the first lookup. Declared
    // after the folder, the variable also goes out of scope before the folder does.
    const orvane::test::ScopedVariable homeVariable("HOME", home.path().string());
    Preferences preferences;
    EXPECT_EQ(preferences.effectiveProjectsDirectory(), toQString(paths::defaultProjectsDir()));
    EXPECT_EQ(preferences.effectiveProjectsDirectory(), toQString(home / "Orvane Projects"));
    preferences.projectsDirectory = "/srv/games";
    EXPECT_EQ(preferences.effectiveProjectsDirectory(), "/srv/games");
}

} // namespace
} // namespace orvane::app
