// Which version folders count as installed editors, with hostile records among them.

#include <orvane/launcher/EditorInstaller.h>

#include <filesystem>

#include <QByteArray>

#include <gtest/gtest.h>

#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>

#include <orvane/test/QStringPrinter.h>
#include "TestApplication.h"
#include "installer/InstallFixtures.h"

namespace orvane::launcher {
namespace {

// Lays out version folders under a temporary install root and checks which of them the installer
// lists with installed() and returns from find(). The tests write folders and records with the
// fixture helpers, spoil or extend some of them with padding, deletions and links, and only then
// query. The installer exists before the folders do, so the answers must come from the disk at the
// time of the call. The test of the default root stands outside the fixture and changes an
// environment variable of the whole process instead.
QString pathText(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

class InstallRecords : public ::testing::Test {
protected:
    test::TempDir root;
    // Takes its path from root, so it must stay declared below it: members are built in
    // declaration order.
    EditorInstaller installer{pathText(root.path())};
};

TEST_F(InstallRecords, ListsValidRecordsNewestFirst)
{
    const auto older = writeInstalledEditor(root.path(), "1.0.0", installRecord("1.0.0"));
    writeInstalledEditor(root.path(), "1.10.0", installRecord("1.10.0"));
    std::string largest = installRecord("1.2.0-beta.1");
    // Trailing blanks bring the record to exactly 65536 bytes, which is still accepted. The next
    // test uses 65537 bytes and expects the folder to be hidden, so the two together pin the
    // limit.
    largest.append(65536 - largest.size(), ' ');
    writeInstalledEditor(root.path(), "1.2.0-beta.1", largest);

    const auto editors = installer.installed();
    ASSERT_EQ(editors.size(), 3u);
    // Versions are compared by number, not as text: 10 is greater than 2, so 1.10.0 comes before
    // 1.2.0-beta.1, while a text comparison would swap them.
    EXPECT_EQ(editors[0].version, "1.10.0");
    EXPECT_EQ(editors[1].version, "1.2.0-beta.1");
    EXPECT_EQ(editors[2].version, "1.0.0");

    const InstalledEditor& editor = editors[2];
    EXPECT_EQ(editor.folder, pathText(older));
    EXPECT_EQ(editor.executable, pathText(older / "bin" / "orvane-editor"));
    EXPECT_EQ(editor.source, "https://releases.example.com/1.0.0.zip");
    EXPECT_EQ(editor.installedAt, QDateTime(QDate(2024, 5, 1), QTime(12, 30), Qt::UTC));

    const auto found = installer.find(QStringLiteral("1.0.0"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->executable, editor.executable);
}

TEST_F(InstallRecords, HidesFoldersWhoseRecordDoesNotDescribeThem)
{
    writeInstalledEditor(root.path(), "1.0.0", installRecord("1.0.0"));
    struct Case {
        const char* folder;
        std::string record; // empty: no record at all
    };
    std::string padded = installRecord("2.0.7");
    padded.append(65537 - padded.size(), ' ');
    // A folder counts only if its record holds together as a whole. In 2.0.5 and 2.0.6 the version
    // and the executable are good, and a source or installedAt of the wrong type is still enough
    // to hide the folder.
    const Case cases[] = {
        {".downloads", installRecord("1.0.0")},
        {".staging-2.0.0", installRecord("2.0.0")},
        {"2.0.1", ""},
        {"2.0.2", installRecord("1.0.0")}, // a copied version folder
        {"2.0.3", R"({"version": 203, "executable": "bin/orvane-editor"})"},
        {"2.0.4", R"({"version": "2.0.4", "executable": ["bin/orvane-editor"]})"},
        {"2.0.5", R"({"version": "2.0.5", "executable": "bin/orvane-editor", "source": 5})"},
        {"2.0.6", R"({"version": "2.0.6", "executable": "bin/orvane-editor", "installedAt": {}})"},
        {"2.0.7", padded},
        {"2.0.8", installRecord("2.0.8", "../1.0.0/bin/orvane-editor")},
        {"2.0.9", installRecord("2.0.9", "/bin/sh")},
        {"2.0.10", installRecord("2.0.10", "bin/missing-editor")},
        {"2.0.11", installRecord("2.0.11", "bin")},
        {"2.0.12", installRecord("2.0.12", "")},
        {"2.0.13", R"(["2.0.13"])"},
        {"2.0.14", R"({"version": "2.0.14", "executable": "bin/orvane-editor")"},
        {"2.0.15", std::string(300, '[')},
        {"2.0.16", R"({"version": "2.0.16"})"},
        {"2.0.17", installRecord("2.0.17", "link-to-shell")},
        {"2.0.18", installRecord("2.0.18", "bin/link-to-shell")},
    };
    for (const Case& c : cases) {
        const auto dir = writeInstalledEditor(root.path(), c.folder, c.record);
        if (c.record.empty()) {
            std::filesystem::remove(dir / "orvane-install.json");
        }
    }
    // An executable that leads out of its folder through a link.
    std::filesystem::create_symlink("/bin/sh", root / "2.0.17" / "link-to-shell");
    // A relative target is resolved from the folder of the link, 2.0.18/bin, so two steps up reach
    // the root and the link ends at the real executable of 1.0.0. The refusal is therefore not due
    // to a dangling link.
    std::filesystem::create_symlink("../../1.0.0/bin/orvane-editor", root / "2.0.18" / "bin" / "link-to-shell");

    const auto editors = installer.installed();
    ASSERT_EQ(editors.size(), 1u);
    EXPECT_EQ(editors[0].version, "1.0.0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // find() must agree with installed(); otherwise a hidden folder could still be reached by
        // asking for its name.
        EXPECT_FALSE(installer.find(QString::fromUtf8(c.folder)));
    }
}

TEST_F(InstallRecords, KeepsALinkThatStaysInsideItsFolder)
{
    const auto dir = writeInstalledEditor(root.path(), "1.0.0", installRecord("1.0.0", "orvane-editor"));
    std::filesystem::create_symlink("bin/orvane-editor", dir / "orvane-editor");

    const auto editor = installer.find(QStringLiteral("1.0.0"));
    ASSERT_TRUE(editor);
    // The link itself is reported, not the file in bin that it points to.
    EXPECT_EQ(editor->executable, pathText(dir / "orvane-editor"));
}

// "Inside" means below the folder by whole names: 2.0.17 merely starts with the
// text "2.0.1", so a link from 2.0.1 into it leads out of 2.0.1.
TEST_F(InstallRecords, ALinkIntoASiblingWhoseNameExtendsTheFolderNameLeadsOut)
{
    // The sibling is a valid editor, so the link below has an existing target and only its place
    // can rule out 2.0.1.
    writeInstalledEditor(root.path(), "2.0.17", installRecord("2.0.17"));
    const auto dir = writeInstalledEditor(root.path(), "2.0.1", installRecord("2.0.1", "orvane-editor"));
    std::filesystem::create_symlink("../2.0.17/bin/orvane-editor", dir / "orvane-editor");

    EXPECT_FALSE(installer.find(QStringLiteral("2.0.1")));
    const auto editors = installer.installed();
    ASSERT_EQ(editors.size(), 1u);
    EXPECT_EQ(editors[0].version, "2.0.17");
}

TEST_F(InstallRecords, FindsNothingForTextThatIsNoVersion)
{
    // Each of these names a folder holding a valid record of the same text.
    for (const char* name : {"1.0", "v1.0.0", "1.0.0 "}) {
        writeInstalledEditor(root.path(), name, installRecord(name));
    }
    writeInstalledEditor(root.path(), "1.0.0", installRecord("1.0.0"));
    // A record directly in the root makes the empty version a real test: an empty name joined to
    // the root would lead to this file. Likewise "1.0.0/." and "./1.0.0" are paths to a valid
    // folder, yet no versions.
    test::writeFileBytes(root / "orvane-install.json", installRecord("1.0.0"));
    for (const char* version : {"1.0", "v1.0.0", "1.0.0 ", "", "../1.0.0", "1.0.0/.", "./1.0.0"}) {
        SCOPED_TRACE(version);
        EXPECT_FALSE(installer.find(QString::fromUtf8(version)));
    }
    EXPECT_EQ(installer.installed().size(), 1u);
}

TEST(InstallRoot, IsEditorsInTheApplicationsLocalDataFolder)
{
    testApplication();
    test::TempDir data;
    // The environment is shared by all tests of the process, so the value is kept here and put
    // back at the end.
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data.path().string()));
    EXPECT_EQ(EditorInstaller::defaultInstallRoot(), pathText(data / "OrvaneTests" / "LauncherTests" / "Editors"));
    qputenv("XDG_DATA_HOME", old);
}

TEST_F(InstallRecords, AMissingRootHasNoEditors)
{
    // The folder is never created; a missing root has to give an empty answer, not an error.
    EditorInstaller nowhere(pathText(root / "absent"));
    EXPECT_TRUE(nowhere.installed().empty());
    EXPECT_FALSE(nowhere.find(QStringLiteral("1.0.0")));
}

} // namespace
} // namespace orvane::launcher
