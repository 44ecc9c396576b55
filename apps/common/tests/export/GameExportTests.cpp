// The game export on real files: what the game folder holds, what is refused before
// anything is written, which platforms an install lists, and hostile projects (names,
// links, odd files) that must not make the export write outside its folder.

#include <orvane/appcommon/GameExport.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <orvane/test/Files.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/TestApplication.h>

#include "export/CopyTree.h"

namespace orvane::app {
namespace {

namespace fs = std::filesystem;

// Creates the missing parent folders first, so a test can name a deep path in one call. The
// default single byte serves where just the file's presence matters.
void put(const fs::path& file, std::string_view bytes = "x")
{
    fs::create_directories(file.parent_path());
    orvane::test::writeFileBytes(file, bytes);
}

// Every entry below `root`, relative with forward slashes; links are listed, not entered.
std::set<std::string> treeOf(const fs::path& root)
{
    std::set<std::string> entries;
    for (fs::recursive_directory_iterator walk(root), end; walk != end; ++walk) {
        // The relative path is worked out from the text alone. fs::relative would resolve links
        // first and list a link under its target's name. Folders are entries as well, so an
        // expected set has to name them too.
        entries.insert(walk->path().lexically_relative(root).generic_string());
    }
    return entries;
}

// Gives each test a small runtime and a small project side by side in one temporary folder. Both
// are valid as they stand, so a test adds just the files its case is about.
class GameExportTest : public ::testing::Test {
protected:
    GameExportTest()
    {
        put(runtime / "bin" / "orvane-editor", "#!/bin/sh\n");
        put(runtime / "lib" / "libengine.so");
        put(runtime / "LICENSE", "licence");
        put(project / "Game.orvane", "{}");
        put(project / "Content" / "Scenes" / "Main.oscene", "{}");
    }

    GameExport request(const fs::path& output, std::string name = "Game") const
    {
        // The empty fifth field names no platform, which means the host, linux-x64 in these tests;
        // the null last field asks for no list of warnings.
        return {project, std::move(name), output, runtime, {}, nullptr};
    }

    // Has to stay the first member: the initialisers of runtime and project build their paths from
    // it.
    orvane::test::TempDir sandbox;
    fs::path runtime = sandbox / "install";
    fs::path project = sandbox / "Game";
};

TEST_F(GameExportTest, ExportsTheFilteredProjectBesideTheRuntimeAndAnExecutableRunScript)
{
    // Of the project's own Saved folder, just ScriptBuild/bin ships. The thumbnail and the CMake
    // cache below stay behind.
    put(project / "Saved" / "Thumbnail.png");
    put(project / "Saved" / "ScriptBuild" / "bin" / "libgame.so", "library");
    put(project / "Saved" / "ScriptBuild" / "build" / "CMakeCache.txt");
    put(project / ".git" / "config");
    // A Saved folder deeper down is ordinary content; the name is special at the top of the
    // project alone.
    put(project / "Content" / "Deep" / "Saved" / "kept.txt");
    put(project / "Game.orvane.lock", ""); // the descriptor's, made by its saves
    // The game's own files ship whatever their names, "<file>.lock" beside "<file>" too.
    put(project / "Content" / "Audio" / "door");
    put(project / "Content" / "Audio" / "door.lock");
    put(project / "Data" / "vault");
    put(project / "Data" / "vault.lock");
    put(project / "Input.json");
    put(project / "Input.json.lock");
    put(project / "Content" / "notes.lock");
    // What a killed session host's downloads left (hidden names no user gives a file)
    // stays out at any depth; a name that only holds the same text ships.
    put(project / "Content" / "Audio" / ".orvane-download.door.AbC123", std::string(4096, 'x'));
    put(project / "Content" / "Deep" / "a" / ".orvane-download.b.png.x1Y2z3");
    put(project / "Content" / "Audio" / "my.orvane-download.txt");
    // Of these four files enemy.lua alone ships. The C++ sources stay out in both folders, and so
    // does notes.txt, although a text file under Content is copied.
    put(project / "Scripts" / "Player.cpp");
    put(project / "Scripts" / "notes.txt");
    put(project / "Scripts" / "AI" / "enemy.lua");
    put(project / "Scripts" / "AI" / "Boss.cc");
    put(sandbox / "outside" / "secret.txt");
    fs::create_directory_symlink(sandbox / "outside", project / "Content" / "Linked");
    // A named pipe without a writer blocks whoever opens it for reading, so a copy that tried to
    // read it would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((project / "Content" / "pipe").c_str(), 0600), 0);

    const fs::path output = sandbox / "Export";
    const auto script = exportGame(request(output));
    ASSERT_TRUE(script.has_value()) << script.error().message;
    // The returned path has its links resolved, so the expected one is resolved as well; the two
    // would differ where the temporary folder is reached through a link.
    EXPECT_EQ(*script, fs::weakly_canonical(output) / "run.sh");

    // The whole tree is compared, so a file too many fails as surely as a missing one.
    // Game/Content/Deep/a is listed without children: its one file was a download's leftover, and
    // the emptied folder is still created.
    const std::set<std::string> expected{"run.sh",
                                         "LICENSE",
                                         "bin",
                                         "bin/orvane-editor",
                                         "lib",
                                         "lib/libengine.so",
                                         "Game",
                                         "Game/Game.orvane",
                                         "Game/Content",
                                         "Game/Content/Scenes",
                                         "Game/Content/Scenes/Main.oscene",
                                         "Game/Content/Deep",
                                         "Game/Content/Deep/Saved",
                                         "Game/Content/Deep/Saved/kept.txt",
                                         "Game/Content/Deep/a",
                                         "Game/Content/Linked",
                                         "Game/Content/notes.lock",
                                         "Game/Content/Audio",
                                         "Game/Content/Audio/door",
                                         "Game/Content/Audio/door.lock",
                                         "Game/Content/Audio/my.orvane-download.txt",
                                         "Game/Data",
                                         "Game/Data/vault",
                                         "Game/Data/vault.lock",
                                         "Game/Input.json",
                                         "Game/Input.json.lock",
                                         "Game/Scripts",
                                         "Game/Scripts/AI",
                                         "Game/Scripts/AI/enemy.lua",
                                         "Game/Saved",
                                         "Game/Saved/ScriptBuild",
                                         "Game/Saved/ScriptBuild/bin",
                                         "Game/Saved/ScriptBuild/bin/libgame.so"};
    EXPECT_EQ(treeOf(output), expected);
    // The link is copied as a link and nothing was written through it.
    EXPECT_TRUE(fs::is_symlink(output / "Game" / "Content" / "Linked"));
    // The target is kept exactly as written, an absolute path outside the project; it is not
    // rewritten to point into the export.
    EXPECT_EQ(fs::read_symlink(output / "Game" / "Content" / "Linked"), sandbox / "outside");
    EXPECT_EQ(treeOf(sandbox / "outside"), std::set<std::string>{"secret.txt"});
    EXPECT_EQ(orvane::test::readFileBytes(output / "Game" / "Saved" / "ScriptBuild" / "bin" / "libgame.so"), "library");

    // Compared byte for byte, as the script's quoting matters. readlink -f finds the real folder
    // even when the script is started through a link, the quotes keep paths with spaces whole, and
    // chmod repairs a player that lost its executable bit when the folder was copied.
    EXPECT_EQ(orvane::test::readFileBytes(*script),
              "#!/bin/sh\n"
              "# Starts Game (made with the Orvane engine).\n"
              "HERE=\"$(dirname \"$(readlink -f \"$0\")\")\"\n"
              "[ -x \"$HERE/bin/orvane-editor\" ] || chmod +x \"$HERE/bin/orvane-editor\" \"$0\" 2>/dev/null\n"
              "exec \"$HERE/bin/orvane-editor\" --project \"$HERE/Game\" --play \"$@\"\n");
    // The mask keeps the nine read, write and execute bits, so a set-group or sticky bit does not
    // affect the comparison.
    EXPECT_EQ(fs::status(*script).permissions() & fs::perms::all, static_cast<fs::perms>(0755));
}

TEST_F(GameExportTest, AnotherPlatformShipsNoGameLibraryAndSaysSo)
{
    const fs::path windowsRuntime = sandbox / "install" / "platforms" / "windows-x64";
    put(windowsRuntime / "bin" / "orvane-editor.exe");
    // One C++ source, nested and with a less common ending, is enough to call for the warning.
    put(project / "Scripts" / "Sub" / "Jump.cxx");
    // A library built for the host is present on purpose: it must be left out, as the other
    // platform could not load it.
    put(project / "Saved" / "ScriptBuild" / "bin" / "libgame.so");
    std::vector<std::string> warnings;
    GameExport windows{project, "My Game", sandbox / "Win", windowsRuntime, "windows-x64", &warnings};
    orvane::test::LogCapture log;

    const auto script = exportGame(windows);
    ASSERT_TRUE(script.has_value()) << script.error().message;
    // The launcher takes the game's name, while the project folder inside the export keeps its
    // own, Game, as the script below shows.
    EXPECT_EQ(script->filename(), "My Game.bat");
    // %~dp0 already ends in a backslash, so the paths follow it directly. The empty quotes after
    // start fill its window title; without them the quoted program path would be taken as the
    // title.
    EXPECT_EQ(orvane::test::readFileBytes(*script),
              "@echo off\r\nstart \"\" \"%~dp0bin\\orvane-editor.exe\" --project \"%~dp0Game\" --play %*\r\n");
    const std::string warning =
        "C++ behaviours are not included: they are compiled for linux-x64, not windows-x64. Lua and visual "
        "scripts work; to ship C++ behaviours, export from an editor on windows-x64.";
    EXPECT_EQ(warnings, std::vector<std::string>{warning});
    EXPECT_EQ(log.count(LogLevel::Warn, "Export"), 1u);
    EXPECT_FALSE(fs::exists(sandbox / "Win" / "Game" / "Saved"));

    // Without C++ sources there is nothing to warn about.
    fs::remove_all(project / "Scripts");
    warnings.clear();
    // The first folder now holds an export and would be refused as not empty.
    windows.outputDir = sandbox / "Win2";
    ASSERT_TRUE(exportGame(windows).has_value());
    EXPECT_TRUE(warnings.empty());
}

TEST_F(GameExportTest, RefusesBeforeWritingAnything)
{
    orvane::test::testApplication(); // the running install: this test's build, without platforms
    put(sandbox / "Full" / "keep.txt");
    fs::create_directories(sandbox / "Empty");
    fs::create_directories(sandbox / "GameExport"); // beside the project, sharing its name's start
    fs::create_directories(project / "Empty");
    // The link leads to an empty folder inside the project, so the check for an empty output lets
    // it pass; the export has to resolve the link to see where it would write.
    fs::create_directory_symlink(project / "Empty", sandbox / "Shortcut");
    struct Case {
        const char* what;
        GameExport request;
        std::string error; // empty: accepted
    };
    const fs::path nowhere = sandbox / "no-runtime";
    // When a request breaks two rules the order of the checks shows: the project folder itself is
    // reported as not empty, not as lying inside the project. The dot-dot case resolves to
    // Game/Out, inside the project, though its text begins in Full. GameExport shares the text
    // "Game" with the project, so a plain comparison of path prefixes would refuse it wrongly.
    std::vector<Case> cases{
        {"non-empty output", request(sandbox / "Full"),
         (sandbox / "Full").string() + " is not empty: choose an empty or new folder"},
        {"output is the project", request(project), project.string() + " is not empty: choose an empty or new folder"},
        {"output links into the project", request(sandbox / "Shortcut"), "export into a folder outside the project"},
        {"output inside the project", request(project / "Build" / "Out"), "export into a folder outside the project"},
        {"output through a dot-dot", request(sandbox / "Full" / ".." / "Game" / "Out"),
         "export into a folder outside the project"},
        {"a dot in the name", request(sandbox / "A", "a.b"), "invalid game name 'a.b'"},
        {"a path as the name", request(sandbox / "B", "../../evil"), "invalid game name '../../evil'"},
        {"a line break in the name", request(sandbox / "C", "x\nrm -rf ~"), "invalid game name 'x\nrm -rf ~'"},
        {"a quote in the name", request(sandbox / "D", "x\" $(id)"), "invalid game name 'x\" $(id)'"},
        {"an empty name", request(sandbox / "E", ""), "invalid game name ''"},
        {"no player in the runtime", GameExport{project, "Game", sandbox / "F", nowhere, {}, nullptr},
         "no linux-x64 runtime at " + nowhere.string()},
        {"a platform the install lacks", GameExport{project, "Game", sandbox / "G", {}, "web-wasm", nullptr},
         "this editor cannot export for web-wasm: add its build support to the editor in the Orvane Hub (Editors)"},
        {"an empty output", request(sandbox / "Empty"), ""},
        {"a sibling named like the project", request(sandbox / "GameExport"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken before the call, so a refusal can be shown to have neither created the folder nor
        // changed what it held.
        const bool existed = fs::exists(c.request.outputDir);
        const auto before = existed ? treeOf(c.request.outputDir) : std::set<std::string>{};
        const auto result = exportGame(c.request);
        if (c.error.empty()) {
            EXPECT_TRUE(result.has_value()) << result.error().message;
            // An accepted request does write to its folder, so the comparisons below do not apply
            // to it.
            continue;
        }
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message, c.error);
        if (c.request.outputDir != project) {
            EXPECT_EQ(fs::exists(c.request.outputDir), existed);
            if (existed) {
                EXPECT_EQ(treeOf(c.request.outputDir), before);
            }
        }
    }
    // The loop looked at Build/Out alone; this also catches a parent folder created before the
    // refusal.
    EXPECT_FALSE(fs::exists(project / "Build"));
    EXPECT_FALSE(fs::exists(sandbox / "evil.bat"));
}

TEST_F(GameExportTest, ListsTheHostFirstThenPlatformsWithAPlayerInByteOrder)
{
    EXPECT_EQ(exportTargets(runtime).size(), 1u) << "no platforms folder: the host only";
    const fs::path platforms = runtime / "platforms";
    put(platforms / "windows-x64" / "bin" / "orvane-editor.exe");
    put(platforms / "windows-arm" / "bin" / "orvane-editor"); // a Windows name needs the .exe
    put(platforms / "linux-arm64" / "bin" / "orvane-editor");
    // Must not give a second linux-x64 entry: the host is listed once, with the install itself as
    // its runtime folder.
    put(platforms / "linux-x64" / "bin" / "orvane-editor"); // the host's own name
    put(platforms / "Zeta" / "bin" / "orvane-editor");
    put(platforms / "web" / "bin" / "orvane-editor");
    put(platforms / "webgl" / "bin" / "orvane-editor");
    put(platforms / "nothing" / "lib" / "libengine.so");
    // A plain file among the platform folders, which the listing has to pass over.
    put(platforms / "README");

    std::vector<std::string> names;
    for (const ExportTarget& target : exportTargets(runtime)) {
        names.push_back(target.platform);
    }
    // Byte order puts capitals before small letters, so Zeta precedes linux-arm64, and a name
    // precedes a longer one that starts with it, so web comes before webgl. The host stands first
    // regardless of its name. windows-arm and nothing are absent because neither holds the player
    // its name calls for.
    EXPECT_EQ(names, (std::vector<std::string>{"linux-x64", "Zeta", "linux-arm64", "web", "webgl", "windows-x64"}));
    EXPECT_EQ(exportTargets(runtime).front().runtimeDir, runtime);
    EXPECT_EQ(exportTargets(runtime).back().runtimeDir, platforms / "windows-x64");
    // The prefix "windows" decides on the .exe: "windows" alone has it, and "window", one letter
    // short, does not.
    EXPECT_EQ(playerExecutable("windows"), fs::path("bin/orvane-editor.exe"));
    EXPECT_EQ(playerExecutable("window"), fs::path("bin/orvane-editor"));
}

TEST_F(GameExportTest, ALibraryFolderThatLinksOutOfTheProjectIsNotShipped)
{
    put(sandbox / "elsewhere" / "private.key");
    fs::create_directories(project / "Saved" / "ScriptBuild");
    // Here the library folder itself is the link. Links under Content are copied as links, but
    // this one is dropped, and not even an empty Saved folder is created for it. The export still
    // succeeds.
    fs::create_directory_symlink(sandbox / "elsewhere", project / "Saved" / "ScriptBuild" / "bin");
    ASSERT_TRUE(exportGame(request(sandbox / "Out")).has_value());
    EXPECT_FALSE(fs::exists(sandbox / "Out" / "Game" / "Saved"));
}

// A socket file at `path`, as a program that bound a Unix socket there leaves behind.
// Made by type rather than by binding one, which would limit the whole path to the
// 107 bytes of a socket address and fail under a long TMPDIR.
bool makeSocketFile(const fs::path& path)
{
    // On Linux, mknod makes a socket node without special rights, unlike a device node.
    return ::mknod(path.c_str(), S_IFSOCK | 0600, 0) == 0;
}

TEST_F(GameExportTest, EveryEntryLeftOutIsNamedWithItsKindInTheWarnings)
{
    ASSERT_EQ(::mkfifo((project / "Content" / "pipe").c_str(), 0600), 0);
    fs::create_directories(project / "Content" / "Net");
    ASSERT_TRUE(makeSocketFile(project / "Content" / "Net" / "game.sock"));
    // The runtime is copied by the same rules, so its odd entries are reported as well.
    ASSERT_EQ(::mkfifo((runtime / "lib" / "trace").c_str(), 0600), 0);
    std::vector<std::string> warnings;
    GameExport first = request(sandbox / "First");
    first.warnings = &warnings;
    ASSERT_TRUE(exportGame(first).has_value());
    // All the entries share a single warning, with paths as they would stand in the export: the
    // project's begin with Game/, the runtime's with its own folders. Net/game.sock precedes pipe
    // because a capital N sorts before a small p.
    EXPECT_EQ(warnings, std::vector<std::string>{"Left out of the export, as only files, folders and links are copied:"
                                                 "\n\u2022 Game/Content/Net/game.sock: a socket"
                                                 "\n\u2022 Game/Content/pipe: a named pipe"
                                                 "\n\u2022 lib/trace: a named pipe"});

    // However many there are, the note stays readable: the first ones, then a count.
    fs::create_directories(project / "Content" / "Pipes");
    // These 60 pipes join the three odd entries made above, 63 in all. The note names 50 of them
    // and counts the other 13.
    for (int i = 0; i < 60; ++i) {
        ASSERT_EQ(::mkfifo((project / "Content" / "Pipes" / std::to_string(i)).c_str(), 0600), 0);
    }
    warnings.clear();
    GameExport second = request(sandbox / "Second");
    second.warnings = &warnings;
    ASSERT_TRUE(exportGame(second).has_value());
    ASSERT_EQ(warnings.size(), 1U);
    // One line break before each of the 50 named entries and one before the closing count make 51.
    EXPECT_EQ(std::count(warnings[0].begin(), warnings[0].end(), '\n'), 51);
    EXPECT_TRUE(warnings[0].ends_with("\n\u2022 \u2026 and 13 more, each named in the log.")) << warnings[0];
}

TEST(CopyTree, ReportsWhatItCannotCreateOrRead)
{
    const orvane::test::TempDir sandbox;
    put(sandbox / "blocker");
    // The target lies below a plain file, so no folder can be created there whatever the user's
    // rights; a test based on permissions would pass wrongly when run as root.
    const auto blocked = copyTree(sandbox.path(), sandbox / "blocker" / "inside", {});
    ASSERT_FALSE(blocked.has_value());
    // Just the start is compared, since the text after the colon is the reason and its wording may
    // vary between systems.
    EXPECT_TRUE(
        blocked.error().message.starts_with("cannot create " + (sandbox / "blocker" / "inside").string() + ": "));

    const auto missing = copyTree(sandbox / "missing", sandbox / "to", {});
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(missing.error().message.starts_with("cannot read " + (sandbox / "missing").string() + ": "));
}

} // namespace
} // namespace orvane::app
