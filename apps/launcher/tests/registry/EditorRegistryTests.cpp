// The registry over a temporary install root and temporary settings, with fake
// editors: shell scripts that print a version banner.

#include <orvane/launcher/EditorInstaller.h>
#include <orvane/launcher/EditorRegistry.h>
#include <orvane/launcher/ReleaseSignature.h>
#include <orvane/launcher/ReleaseSource.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include <QByteArray>
#include <QElapsedTimer>
#include <QSettings>

#include <gtest/gtest.h>

#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/TimerBounds.h>

#include <orvane/test/QStringPrinter.h>
#include "TestApplication.h"
#include "installer/InstallFixtures.h"

namespace orvane::launcher {
namespace {

// Exercises the registry, which joins editors installed under a root with local builds remembered
// in the settings. addLocalBuild() runs the given file, takes the version from its output and
// stores "version|path"; localBuilds() reads these entries back and filters them, and all() merges
// them with the installed editors. The fixture points home, settings and install root at temporary
// folders before a test body runs. The tests look at the stored list directly as well, to tell
// what is remembered from what is reported. The last tests check values fixed by the build.
QString text(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// Sets an environment variable for the object's life.
class ScopedVariable {
public:
    // The members are initialised before the body runs, so the old value is read before it is
    // overwritten. Only the pointer to the name is kept, so the name must outlive the object, as a
    // string literal does.
    ScopedVariable(const char* name, const QByteArray& value)
        : name_(name),
          old_(qgetenv(name)),
          wasSet_(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    // A variable that was not set is removed again rather than set to an empty value. qgetenv
    // gives an empty result in both cases, which is why wasSet_ is kept beside old_.
    ~ScopedVariable()
    {
        if (wasSet_) {
            qputenv(name_, old_);
        } else {
            qunsetenv(name_);
        }
    }
    // A copy would restore the variable a second time, at the end of its own life.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    QByteArray old_;
    bool wasSet_;
};

class EditorRegistryTest : public ::testing::Test {
protected:
    EditorRegistryTest()
    {
        // Qt reads the configuration folder once per program; point it here as well.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, text(home / ".config"));
    }

    // Writes a script that prints the banner whatever its arguments are. The banner stands between
    // single quotes in the shell, so it must not contain one itself. Calling this again with the
    // same name overwrites the script at the same path.
    std::filesystem::path editor(const std::string& name, const std::string& banner)
    {
        const auto file = editors / name / "orvane-editor";
        writeExecutable(file, "#!/bin/sh\nprintf '%s\\n' '" + banner + "'\n");
        return file;
    }

    // Each call makes a new QSettings object. Those for the same settings share their values
    // within a process, so what the registry has just written is visible here.
    static QStringList stored() { return QSettings().value(QStringLiteral("hub/localEditors")).toStringList(); }
    static void store(const QStringList& entries) { QSettings().setValue(QStringLiteral("hub/localEditors"), entries); }

    // Comes first because a QSettings object without arguments takes its organisation and
    // application name from the application.
    QCoreApplication& application = testApplication();
    test::TempDir home;
    // Must stay below home, whose path it uses. Destruction runs in reverse, so the variable is
    // restored before the folder is deleted.
    ScopedVariable homeVariable{"HOME", QByteArray::fromStdString(home.path().string())};
    ScopedVariable configVariable{"XDG_CONFIG_HOME", QByteArray::fromStdString((home / ".config").string())};
    test::TempDir editors;
    test::TempDir root;
    EditorRegistry registry{text(root.path())};
};

TEST_F(EditorRegistryTest, RegistersAnEditorByTheVersionItPrints)
{
    struct Case {
        const char* banner;
        std::optional<QString> version;
    };
    const Case cases[] = {
        {"Orvane Engine 0.1.0-beta.3 (Release)", QStringLiteral("0.1.0-beta.3")},
        {"Orvane 2.0.0", QStringLiteral("2.0.0")},
        {"orvane 2.0.0", std::nullopt},
        {"Orvane Engine 2.0 (Release)", std::nullopt},
        {"Orvane 1.2.3+dev", std::nullopt},
    };
    int number = 0;
    // The script's number rises with each case, so every build has a path of its own and an
    // accepted one adds an entry instead of replacing one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.banner);
        const auto file = editor("build-" + std::to_string(++number), c.banner);
        // Kept to show that a refused build leaves the list exactly as it was.
        const QStringList before = stored();
        const auto result = registry.addLocalBuild(text(file));
        if (!c.version) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().message, file.string() + " is not a Orvane editor");
            EXPECT_EQ(stored(), before);
            continue;
        }
        ASSERT_TRUE(result) << result.error().message;
        EXPECT_EQ(result->version, *c.version);
        EXPECT_EQ(result->executable, text(file));
        EXPECT_EQ(result->folder, text(file.parent_path()));
        EXPECT_EQ(result->source, "local");
        // A local build was never installed, so it carries no time.
        EXPECT_FALSE(result->installedAt.isValid());
        // The new entry goes to the end in the form "version|path", for example "2.0.0|" followed
        // by the path of the second script.
        EXPECT_EQ(stored().last(), *c.version + u'|' + text(file));
    }
    EXPECT_EQ(stored().size(), 2);
}

TEST_F(EditorRegistryTest, StoresTheAbsolutePathButReportsThePathAsGiven)
{
    const auto file = editor("build", "Orvane 1.0.0");
    const QString spelled = text(editors / "build" / "." / "orvane-editor");
    const auto result = registry.addLocalBuild(spelled);
    ASSERT_TRUE(result) << result.error().message;
    // The "." step is gone from the stored path, so the entry does not depend on how the path was
    // spelled.
    EXPECT_EQ(stored(), QStringList{"1.0.0|" + text(file)});

    // Takes away the right to execute, so the same spelling now fails and the message shows which
    // form of the path is reported.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const auto refused = registry.addLocalBuild(spelled);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, spelled.toStdString() + " is not an executable");
}

TEST_F(EditorRegistryTest, RefusesWhatCannotRunAsAnEditor)
{
    const auto readable = editor("readable", "Orvane Engine 1.0.0 (Release)");
    std::filesystem::permissions(readable, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const auto noInterpreter = editors / "no-interpreter";
    // The file may be executed but has neither a #! line nor a binary format, so the system cannot
    // start it. That the banner stands in its text does not help, because only printed output
    // counts.
    writeExecutable(noInterpreter, "Orvane Engine 1.0.0 (Release)\n");
    const auto crashing = editors / "crashing";
    // Here the process does start, then kills itself before printing. It is reported as no editor,
    // unlike the file above, which never ran.
    writeExecutable(crashing, "#!/bin/sh\nkill -SEGV $$\n");
    struct Case {
        std::filesystem::path path;
        const char* error;
    };
    // The folder itself is among the cases: folders usually carry execute permission too, so that
    // permission alone must not be enough.
    const Case cases[] = {
        {readable, " is not an executable"},       {editors / "absent", " is not an executable"},
        {editors.path(), " is not an executable"}, {noInterpreter, " did not answer --version"},
        {crashing, " is not a Orvane editor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        const auto result = registry.addLocalBuild(text(c.path));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, c.path.string() + c.error);
    }
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(EditorRegistryTest, KillsAnEditorThatDoesNotAnswerWithinFifteenSeconds)
{
    // It would answer after 20 s; being killed before then is what makes it fail.
    const auto file = editors / "sleeper";
    writeExecutable(file, "#!/bin/sh\nsleep 20\necho 'Orvane Engine 1.0.0 (Release)'\n");
    QElapsedTimer clock;
    clock.start();
    const auto result = registry.addLocalBuild(text(file));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, file.string() + " did not answer --version");
    // Shows that the wait lasts for the whole limit and is not given up early. The bound goes
    // through earliestFiring() instead of being 15 s flat.
    EXPECT_GE(clock.elapsed(), test::earliestFiring(std::chrono::seconds(15)).count());
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(EditorRegistryTest, RegisteringAgainLeavesOneEntryAtTheEndWithTheNewVersion)
{
    const auto first = editor("first", "Orvane 1.0.0");
    const auto second = editor("second", "Orvane 3.0.0");
    ASSERT_TRUE(registry.addLocalBuild(text(first)));
    ASSERT_TRUE(registry.addLocalBuild(text(second)));
    // Same path, new banner: the editor was rebuilt in place.
    editor("first", "Orvane 1.1.0");
    ASSERT_TRUE(registry.addLocalBuild(text(first)));

    // The old entry for the path is dropped and the new one appended. The list goes from 1.0.0
    // first, 3.0.0 second to 3.0.0 second, 1.1.0 first.
    EXPECT_EQ(stored(), (QStringList{"3.0.0|" + text(second), "1.1.0|" + text(first)}));
    const auto builds = registry.localBuilds();
    ASSERT_EQ(builds.size(), 2u);
    EXPECT_EQ(builds[0].version, "3.0.0");
    EXPECT_EQ(builds[1].version, "1.1.0");
}

TEST_F(EditorRegistryTest, LeavesOutVanishedAndInvalidEntriesWithoutForgettingThem)
{
    const auto kept = editor("kept", "Orvane 1.0.0");
    const auto barred = editor("with|bar", "Orvane 2.0.0");
    const auto vanishing = editor("vanishing", "Orvane 3.0.0");
    // Only the first two entries can be listed once the third file is deleted. The path of the
    // second holds a bar itself, so an entry must be split at its first bar only. The others have
    // an invalid version, no version at all, or a folder in place of a file.
    const QStringList entries = {
        "1.0.0|" + text(kept),
        "2.0.0|" + text(barred),
        "3.0.0|" + text(vanishing),
        "not-a-version|" + text(kept),
        text(kept),
        "1.0.0|" + text(editors.path()),
    };
    store(entries);
    std::filesystem::remove(vanishing);

    auto builds = registry.localBuilds();
    ASSERT_EQ(builds.size(), 2u);
    // The list is sorted by version, newest first, and not in stored order, where 1.0.0 precedes
    // 2.0.0.
    EXPECT_EQ(builds[0].executable, text(barred));
    EXPECT_EQ(builds[0].folder, text(editors / "with|bar"));
    EXPECT_EQ(builds[1].executable, text(kept));
    // Reading must not write the filtered list back, or an editor that is missing for a while
    // would be lost for good.
    EXPECT_EQ(stored(), entries);

    // Only the file is put back, without registering it again; the entry that stayed in the
    // settings is enough to list it.
    editor("vanishing", "Orvane 3.0.0");
    builds = registry.localBuilds();
    ASSERT_EQ(builds.size(), 3u);
    EXPECT_EQ(builds[0].version, "3.0.0");
}

TEST_F(EditorRegistryTest, RemovesOnlyTheExactPath)
{
    const auto file = editor("build", "Orvane 1.0.0");
    ASSERT_TRUE(registry.addLocalBuild(text(file)));
    const QStringList entries = stored();

    // Paths are compared as plain text. The first two spellings lead to the same file and still
    // remove nothing, as do changed separators, changed case and an empty path.
    for (const QString& other :
         {text(editors / "build" / "." / "orvane-editor"), text(editors.path()) + "//build/orvane-editor",
          QString(text(file)).replace(u'/', u'\\'), text(file).toUpper(), QString()}) {
        SCOPED_TRACE(other.toStdString());
        registry.removeLocalBuild(other);
        EXPECT_EQ(stored(), entries);
    }
    // The path that localBuilds() reports is the one removal accepts, so callers should pass it on
    // unchanged.
    registry.removeLocalBuild(registry.localBuilds().front().executable);
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_TRUE(QSettings().contains(QStringLiteral("hub/localEditors"))); // written back, empty
}

TEST_F(EditorRegistryTest, ListsAllEditorsNewestFirstWithInstalledOnesBeforeLocalBuilds)
{
    writeInstalledEditor(root.path(), "1.0.0", installRecord("1.0.0"));
    writeInstalledEditor(root.path(), "2.0.0", installRecord("2.0.0"));
    const auto sameVersion = editor("same", "Orvane 1.0.0");
    const auto newest = editor("newest", "Orvane 3.0.0");
    // The entries are stored directly, so no script is run to learn a version.
    store({"1.0.0|" + text(sameVersion), "3.0.0|" + text(newest)});

    const auto editors = registry.all();
    ASSERT_EQ(editors.size(), 4u);
    EXPECT_EQ(editors[0].executable, text(newest));
    EXPECT_EQ(editors[1].version, "2.0.0");
    // Version 1.0.0 exists twice, and the installed copy comes before the local build.
    // exactMatch() below settles the same tie in the same way.
    EXPECT_EQ(editors[2].source, "https://releases.example.com/1.0.0.zip");
    EXPECT_EQ(editors[3].executable, text(sameVersion));
    EXPECT_EQ(registry.installed().size(), 2u);

    const auto match = registry.exactMatch(QStringLiteral("1.0.0"));
    ASSERT_TRUE(match);
    EXPECT_EQ(match->executable, text(root / "1.0.0" / "bin" / "orvane-editor"));
    EXPECT_EQ(registry.exactMatch(QStringLiteral("3.0.0"))->source, "local");
    // There is no matching by prefix: "3.0" does not find 3.0.0, and "1.0.0-beta" does not find
    // 1.0.0.
    EXPECT_FALSE(registry.exactMatch(QStringLiteral("3.0")));
    EXPECT_FALSE(registry.exactMatch(QStringLiteral("1.0.0-beta")));
}

TEST_F(EditorRegistryTest, KeepsThePreferredChannel)
{
    // Holds only while nothing is stored, so it must come before the first call that sets a
    // channel.
    EXPECT_EQ(EditorRegistry::preferredChannel(), Channel::Stable);
    for (const Channel channel : {Channel::Beta, Channel::Alpha, Channel::Stable}) {
        EditorRegistry::setPreferredChannel(channel);
        EXPECT_EQ(EditorRegistry::preferredChannel(), channel);
        EXPECT_EQ(QSettings().value(QStringLiteral("hub/channel")).toString(), channelName(channel));
    }
    // Stored text that is no channel name reads as Alpha, even "Beta" with a capital or an empty
    // text. That differs from a missing key, which gives Stable.
    for (const char* unknown : {"Beta", "nightly", ""}) {
        SCOPED_TRACE(unknown);
        QSettings().setValue(QStringLiteral("hub/channel"), QString::fromUtf8(unknown));
        EXPECT_EQ(EditorRegistry::preferredChannel(), Channel::Alpha);
    }
}

TEST(EditorRegistry, OpensAProjectWithItsPathAsOneArgument)
{
    const QString project = QStringLiteral("/home/someone/My Games/Space Race/Space Race.oproj");
    // The blanks in the path need no quoting, because the arguments are a list and the path is one
    // element of it.
    EXPECT_EQ(EditorRegistry::openProjectArguments(project), (QStringList{"--editor", project}));
}

TEST(EditorRegistry, ReadsTheFeedAddressOfTheBuild)
{
    EXPECT_EQ(EditorRegistry::feedUrl(), QStringLiteral(ORVANE_CONFIGURED_RELEASE_FEED));
}

TEST(ReleaseSource, FromBuildGivesWhatTheBuildWasConfiguredWith)
{
    const ReleaseSource source = ReleaseSource::fromBuild();
    EXPECT_EQ(source.feedUrl, QStringLiteral(ORVANE_CONFIGURED_RELEASE_FEED));
    // Key and install root are compared with the functions that supply them, the two addresses
    // with the macros set by the build.
    EXPECT_EQ(source.publicKey, releasePublicKey());
    EXPECT_EQ(source.installRoot, EditorInstaller::defaultInstallRoot());
    EXPECT_EQ(source.webSite, QStringLiteral(ORVANE_CONFIGURED_WEBSITE));
}

} // namespace
} // namespace orvane::launcher
