// Build support for other platforms, its removal and the removal of editors.

#include <orvane/launcher/EditorInstaller.h>

#include <nlohmann/json.hpp>

#include <orvane/test/LogCapture.h>

#include "installer/InstallHarness.h"

namespace orvane::launcher {
namespace {

// Installs, replaces and removes build support for Windows inside an installed 1.0.0 editor, and
// uninstalls editors. Packages are published on the test server, and an installation that gets
// under way is followed with waitForEnd(), after which its outcome is read from supportInstalled
// or failures. These lists keep growing within a test, so they are cleared before a new outcome is
// compared. Removal and uninstalling need no waiting: they return their result directly.
class PlatformSupport : public InstallTest {
protected:
    PlatformSupport()
    {
        // The folder must be written before find() is called, since the result is dereferenced at
        // once and needs a valid record on disk.
        writeInstalledEditor(root.path(), "1.0.0", installRecord("1.0.0"));
        editor = *installer.find(QStringLiteral("1.0.0"));
    }

    // A Windows editor package of the release, with a marker file.
    QByteArray windowsPackage(const std::string& marker)
    {
        EditorTree tree;
        // The marker's name tells two packages for the same platform apart, which is how a later
        // test sees whose files are in place.
        tree.files = {{"bin/orvane-editor.exe", "MZ windows editor"}, {marker, "marker"}};
        return tree.zip(scratch);
    }

    InstalledEditor editor;
};

TEST_F(PlatformSupport, RefusesOwnUnknownAndOtherReleasesAndWhileBusy)
{
    const PackageInfo windows = publishPackage(QStringLiteral("win.zip"), windowsPackage("first.txt"), "windows-x64");
    // The copies differ from the good package in their platform alone, so address and checksum
    // cannot be the reason for a refusal.
    PackageInfo own = windows;
    own.platform = currentPlatform();
    PackageInfo unknown = windows;
    unknown.platform = QStringLiteral("macos-arm64");
    const Refusal cases[] = {
        {"own platform", QStringLiteral("1.0.0"), own, "No build support for 'linux-x64'."},
        {"unsupported platform", QStringLiteral("1.0.0"), unknown, "No build support for 'macos-arm64'."},
        {"another release", QStringLiteral("1.0.1"), windows,
         "Build support must come from the editor's own release (1.0.0)."},
        {"no valid version", QStringLiteral("1.0"), windows,
         "Build support must come from the editor's own release (1.0.0)."},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        failures.clear();
        installer.installPlatformSupport(editor, release(c.version), c.package);
        // The failure is already there when the call returns; a refusal does not go through
        // waitForEnd().
        EXPECT_EQ(failures, QStringList{c.error});
        EXPECT_FALSE(installer.busy());
    }
    // The refused calls above must not have caused a single download.
    EXPECT_TRUE(server.requests().empty());

    failures.clear();
    // Holding back the answer keeps the first installation running, so that the second call meets
    // a busy installer.
    server.stall(QStringLiteral("/win.zip"));
    installer.installPlatformSupport(editor, release(QStringLiteral("1.0.0")), windows);
    installer.installPlatformSupport(editor, release(QStringLiteral("1.0.0")), windows);
    EXPECT_EQ(failures, QStringList{"Another installation is in progress."});
    // Refusing the second call must not end the first, which stays busy until it is cancelled.
    EXPECT_TRUE(installer.busy());
    installer.cancel();
    waitForEnd();
    EXPECT_EQ(failures, (QStringList{"Another installation is in progress.", "Installation cancelled."}));
    // The staging name carries version and platform; a cancelled installation must leave no such
    // folder behind.
    EXPECT_FALSE(std::filesystem::exists(root / ".staging-1.0.0-windows-x64"));
}

TEST_F(PlatformSupport, InstallsRecordsListsAndReplacesBuildSupport)
{
    // Must exist before the installation starts in order to catch the line logged at its end.
    test::LogCapture log;
    const PackageInfo first = publishPackage(QStringLiteral("win1.zip"), windowsPackage("first.txt"), "windows-x64");
    installer.installPlatformSupport(editor, release(QStringLiteral("1.0.0")), first);
    waitForEnd();
    ASSERT_EQ(supportInstalled, QStringList{"1.0.0 windows-x64"}) << failures.join(u'\n').toStdString();
    EXPECT_FALSE(installer.busy());
    EXPECT_EQ(EditorInstaller::platformSupport(editor), QList<QString>{"windows-x64"});

    const std::filesystem::path support = root / "1.0.0" / "platforms" / "windows-x64";
    const auto record = nlohmann::json::parse(test::readFileBytes(support / "orvane-platform.json"));
    EXPECT_EQ(record["platform"], "windows-x64");
    EXPECT_EQ(record["version"], "1.0.0");
    EXPECT_EQ(record["sha256"], first.sha256.toStdString());
    EXPECT_EQ(record["source"], first.url.toString().toStdString());
    // The closing Z marks the time as UTC.
    EXPECT_TRUE(QString::fromStdString(record["installedAt"].get<std::string>()).endsWith(u'Z'));
    EXPECT_TRUE(std::filesystem::exists(support / "first.txt"));
    // Support goes below the folder of the editor, so the root gains no entry for it, and the
    // staging folder is gone after success.
    EXPECT_EQ(rootEntries(), (QStringList{".downloads", "1.0.0"}));
    EXPECT_EQ(log.texts(LogLevel::Info, "Launcher").back(),
              "installed windows-x64 build support for Orvane 1.0.0 in " + support.string());

    // Without this the entry of the first run would still be in the list, and the comparison after
    // the second would see two.
    supportInstalled.clear();
    const PackageInfo second = publishPackage(QStringLiteral("win2.zip"), windowsPackage("second.txt"), "windows-x64");
    installer.installPlatformSupport(editor, release(QStringLiteral("1.0.0")), second);
    waitForEnd();
    ASSERT_EQ(supportInstalled, QStringList{"1.0.0 windows-x64"}) << failures.join(u'\n').toStdString();
    EXPECT_TRUE(std::filesystem::exists(support / "second.txt"));
    // New support replaces the old folder as a whole. Had the files been merged, first.txt would
    // still be here next to second.txt.
    EXPECT_FALSE(std::filesystem::exists(support / "first.txt"));

    // A platform folder without its editor is no build support.
    std::filesystem::create_directories(root / "1.0.0" / "platforms" / "linux-arm64" / "bin");
    EXPECT_EQ(EditorInstaller::platformSupport(editor), QList<QString>{"windows-x64"});
}

TEST_F(PlatformSupport, RemovesBuildSupportAndEditors)
{
    const std::filesystem::path support = root / "1.0.0" / "platforms" / "windows-x64";
    // Only the executable is written, without orvane-platform.json; that is enough for the support
    // to be removable.
    writeExecutable(support / "bin" / "orvane-editor.exe", "MZ");
    struct Case {
        const char* name;
        QString platform;
        std::string error; // empty: removed
    };
    const Case cases[] = {
        {"unknown platform", QStringLiteral("macos"), "unknown platform 'macos'"},
        {"not installed", QStringLiteral("linux-x64"), "linux-x64 build support is not installed"},
        {"installed", QStringLiteral("windows-x64"), ""},
        {"removed already", QStringLiteral("windows-x64"), "windows-x64 build support is not installed"},
    };
    // The order of the cases matters: the third deletes the folder, and the fourth relies on
    // finding it gone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<void> removed = installer.removePlatformSupport(editor, c.platform);
        // Success is turned into an empty text, so one column of the table covers both outcomes.
        EXPECT_EQ(removed ? std::string() : removed.error().message, c.error);
    }
    EXPECT_FALSE(std::filesystem::exists(support));
    EXPECT_TRUE(std::filesystem::exists(root / "1.0.0" / "bin" / "orvane-editor"));

    std::filesystem::create_directories(root / "2.0.0" / "bin");
    // A folder with an unreadable record is not an installed editor, so uninstall() must refuse it
    // and leave it on disk.
    test::writeFileBytes(root / "2.0.0" / "orvane-install.json", "{ not a record");
    struct Uninstall {
        const char* name;
        QString version;
        std::string error;
    };
    const Uninstall uninstalls[] = {
        {"absent", QStringLiteral("9.9.9"), "Orvane 9.9.9 is not installed"},
        {"without a valid record", QStringLiteral("2.0.0"), "Orvane 2.0.0 is not installed"},
        {"no version", QStringLiteral("../1.0.0"), "Orvane ../1.0.0 is not installed"},
        {"installed", QStringLiteral("1.0.0"), ""},
    };
    for (const Uninstall& c : uninstalls) {
        SCOPED_TRACE(c.name);
        const Result<void> removed = installer.uninstall(c.version);
        EXPECT_EQ(removed ? std::string() : removed.error().message, c.error);
    }
    // 2.0.0 is still there because its removal was refused, while 1.0.0 is gone with its whole
    // folder.
    EXPECT_EQ(rootEntries(), QStringList{"2.0.0"});
    EXPECT_TRUE(installer.installed().empty());
}

} // namespace
} // namespace orvane::launcher
