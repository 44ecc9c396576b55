// Project names, descriptor files and project paths.

#include <orvane/project/Project.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>

namespace orvane {
namespace {

using test::readFileBytes;
using test::TempDir;
using test::writeFileBytes;

// Pins how Project behaves: which names it accepts, how descriptor text is read, filled in,
// rejected and written, and how a loaded object follows a file that changes under it. The tests
// that need files plant exact bytes in their own TempDir, go through Project::load and then
// compare accessors, error texts or the bytes left on disk. Error messages are compared whole, so
// their wording and the path inside them are part of what is pinned. One test moves the current
// folder of the whole process and must put it back before it ends.
TEST(ProjectName, FollowsTheNameRule)
{
    struct Case {
        std::string name;
        bool valid;
    };
    // The limit is 64 characters, so the names of 64 and 65 letters pin both sides of it. Spaces
    // may stand inside a name but not at either end, and dots, slashes, backslashes and colons are
    // refused, so a name cannot act as a path. The last case passes the length 5 explicitly, since
    // the bare literal would end at the zero byte and test the valid name "Ga".
    const std::vector<Case> cases = {
        {"Game", true},
        {"My Game 2", true},
        {"a", true},
        {"-x_1", true},
        {"_", true},
        {"2048", true},
        {std::string(64, 'a'), true},
        {std::string(65, 'a'), false},
        {"", false},
        {" Game", false},
        {"Game ", false},
        {" ", false},
        {".Game", false},
        {"Game.", false},
        {"My.Game", false},
        {"..", false},
        {"../x", false},
        {"Game/1", false},
        {"Game\\1", false},
        {"Game:1", false},
        {"Gam\xc3\xa9", false}, // an accented letter in UTF-8
        {"Game\n", false},
        {"Game\tOne", false},
        {std::string("Ga\0me", 5), false},
    };
    for (const Case& c : cases) {
        // The quotes make a leading or trailing space visible in a failure message.
        SCOPED_TRACE("name: '" + c.name + "'");
        EXPECT_EQ(Project::isValidName(c.name), c.valid);
    }
}

// Loads a hand-written descriptor, saves it unchanged and compares the file byte by byte, then
// loads the result. A change in key order, indentation or escaping therefore fails here even when
// the values still read back correctly.
TEST(ProjectDescriptor, SavesTheGoldenTextAndLoadsItBack)
{
    const TempDir dir;
    const auto file = dir / "Space Race.orvane";
    writeFileBytes(file, R"({"format": "orvane.project", "version": 1, "name": "Space Race",
        "description": "Gr\u00fc\u00dfe \u2013 \"quoted\"\nsecond line", "engineVersion": "0.0.9",
        "defaultScene": "Content/Scenes/Level.oscene", "created": 1700000000, "unknownKey": [1, 2]})");

    Result<Project> loaded = Project::load(file);
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_EQ(loaded->name(), "Space Race");
    // The literal is split after \x9f because a hex escape swallows each hex digit that follows
    // it, and the next letter is an e. The bytes are the UTF-8 form of the escapes in the input:
    // 00fc gives c3 bc, 00df gives c3 9f and 2013 gives e2 80 93.
    EXPECT_EQ(loaded->description(), "Gr\xc3\xbc\xc3\x9f"
                                     "e \xe2\x80\x93 \"quoted\"\nsecond line");
    EXPECT_EQ(loaded->engineVersion(), "0.0.9");
    EXPECT_EQ(loaded->defaultScene(), "Content/Scenes/Level.oscene");
    EXPECT_EQ(loaded->createdUnix(), 1700000000);
    EXPECT_EQ(loaded->rootDir(), dir.path());
    EXPECT_EQ(loaded->descriptorFile(), file);
    EXPECT_EQ(loaded->descriptorPath(), file);
    // The scene is stored relative to the project and joined to the root here, while
    // defaultScene() above returns the stored text as it is.
    EXPECT_EQ(loaded->defaultScenePath(), dir / "Content/Scenes/Level.oscene");
    EXPECT_EQ(loaded->scenesDir(), dir / "Content" / "Scenes");
    EXPECT_EQ(loaded->thumbnailPath(), dir / "Saved" / "Thumbnail.png");

    ASSERT_TRUE(loaded->save());
    // Keys sorted, raw UTF-8, the running engine's version, unknown keys dropped.
    EXPECT_EQ(readFileBytes(file), "{\n"
                                   "  \"created\": 1700000000,\n"
                                   "  \"defaultScene\": \"Content/Scenes/Level.oscene\",\n"
                                   "  \"description\": \"Gr\xc3\xbc\xc3\x9f"
                                   "e \xe2\x80\x93 \\\"quoted\\\"\\nsecond line\",\n"
                                   "  \"engineVersion\": \"0.1.0-beta.3\",\n"
                                   "  \"format\": \"orvane.project\",\n"
                                   "  \"name\": \"Space Race\",\n"
                                   "  \"version\": 1\n"
                                   "}\n");
    EXPECT_EQ(loaded->engineVersion(), "0.0.9") << "saving does not change the value read";

    // The first load named the file; this one names the folder, so finding the descriptor in a
    // folder is covered as well.
    Result<Project> reloaded = Project::load(dir.path());
    ASSERT_TRUE(reloaded) << reloaded.error().message;
    EXPECT_EQ(reloaded->name(), loaded->name());
    EXPECT_EQ(reloaded->description(), loaded->description());
    EXPECT_EQ(reloaded->defaultScene(), loaded->defaultScene());
    EXPECT_EQ(reloaded->createdUnix(), loaded->createdUnix());
    // The one value that differs from the object that saved: the file holds the running engine's
    // version, the object still holds 0.0.9.
    EXPECT_EQ(reloaded->engineVersion(), "0.1.0-beta.3");
}

// Covers descriptors that leave members out. A missing name comes from the file's stem, so the
// cases without one expect "Space Race" from "Space Race.orvane".
TEST(ProjectDescriptor, FillsMissingMembersWithDefaults)
{
    struct Case {
        const char* label;
        std::string text;
        std::string name;
        std::string defaultScene;
        std::int64_t created;
    };
    // Versions below 1 load like version 1, here 0 and -3; version 2 is refused in the failure
    // test further down. A creation time may be negative, and one written as 1.7e9 becomes the
    // integer 1700000000.
    const std::vector<Case> cases = {
        {"only the format", R"({"format": "orvane.project"})", "Space Race", "Content/Scenes/Main.oscene", 0},
        {"version 0", R"({"format": "orvane.project", "version": 0, "name": "A"})", "A", "Content/Scenes/Main.oscene",
         0},
        {"negative version", R"({"format": "orvane.project", "version": -3, "created": -5})", "Space Race",
         "Content/Scenes/Main.oscene", -5},
        {"time written as a floating-point number", R"({"format": "orvane.project", "created": 1.7e9})", "Space Race",
         "Content/Scenes/Main.oscene", 1700000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new folder for each case leaves one descriptor in it, so loading by folder has a
        // single candidate.
        const TempDir dir;
        writeFileBytes(dir / "Space Race.orvane", c.text);
        Result<Project> project = Project::load(dir.path());
        ASSERT_TRUE(project) << project.error().message;
        EXPECT_EQ(project->name(), c.name);
        EXPECT_EQ(project->description(), "");
        EXPECT_EQ(project->engineVersion(), "");
        EXPECT_EQ(project->defaultScene(), c.defaultScene);
        EXPECT_EQ(project->createdUnix(), c.created);
    }
}

// Each case describes a small folder, a path to load and the exact message expected. The message
// must contain the loaded path, which is known only once the temporary folder exists.
TEST(ProjectDescriptor, ReportsEveryLoadFailure)
{
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::string>> files; // under the folder; "" content and "/" suffix: a folder
        std::string load; // relative to the folder; "" loads the folder
        std::string message; // "{}" stands for the loaded path
    };
    // Shared by broken JSON, a foreign or missing format and a member of the wrong type: the
    // caller gets one message for them and is not told which member was at fault.
    const std::string notDescriptor = "'{}' is not a Orvane project descriptor";
    const std::string noDescriptor = "no .orvane descriptor found in '{}'";
    // The smallest text that loads. The folder cases use it so that their failure comes from the
    // file's name or from there being no file, not from the content.
    const std::string valid = R"({"format": "orvane.project"})";
    // The extension is matched in exact case, and a folder called Game.orvane does not count as a
    // descriptor. A known key of the wrong type refuses the whole file, unlike a missing key,
    // which gets a default; 1e300 is a number but does not fit 64 bits. A bad name is quoted in
    // escaped form, so a line break shows as a backslash and an n. A name taken from the stem
    // meets the same rule, and "My.Game" fails it for the dot.
    const std::vector<Case> cases = {
        {"extension in upper case only", {{"Game.ORVANE", valid}}, "", noDescriptor},
        {"folder without a descriptor", {{"notes.txt", valid}}, "", noDescriptor},
        {"a folder with the extension", {{"Game.orvane/", ""}}, "", noDescriptor},
        {"missing file", {}, "Missing.orvane", "cannot open '{}' for reading"},
        {"array", {{"G.orvane", "[]"}}, "G.orvane", notDescriptor},
        {"empty text", {{"G.orvane", ""}}, "G.orvane", notDescriptor},
        {"syntax error", {{"G.orvane", R"({"format": "orvane.project",)"}}, "G.orvane", notDescriptor},
        {"comment", {{"G.orvane", "// x\n" + valid}}, "G.orvane", notDescriptor},
        {"scene document", {{"G.orvane", R"({"format": "orvane.scene"})"}}, "G.orvane", notDescriptor},
        {"no format", {{"G.orvane", R"({"name": "G"})"}}, "G.orvane", notDescriptor},
        {"format a number", {{"G.orvane", R"({"format": 1})"}}, "G.orvane", notDescriptor},
        {"created a string",
         {{"G.orvane", R"({"format": "orvane.project", "created": "today"})"}},
         "G.orvane",
         notDescriptor},
        {"created beyond 64 bits",
         {{"G.orvane", R"({"format": "orvane.project", "created": 1e300})"}},
         "G.orvane",
         notDescriptor},
        {"name a number", {{"G.orvane", R"({"format": "orvane.project", "name": 7})"}}, "G.orvane", notDescriptor},
        {"description null",
         {{"G.orvane", R"({"format": "orvane.project", "description": null})"}},
         "G.orvane",
         notDescriptor},
        {"defaultScene an array",
         {{"G.orvane", R"({"format": "orvane.project", "defaultScene": []})"}},
         "G.orvane",
         notDescriptor},
        {"version a string",
         {{"G.orvane", R"({"format": "orvane.project", "version": "1"})"}},
         "G.orvane",
         notDescriptor},
        {"version 2",
         {{"G.orvane", R"({"format": "orvane.project", "version": 2})"}},
         "G.orvane",
         "project '{}' was saved by a newer engine (format 2)"},
        {"name climbing out",
         {{"G.orvane", R"({"format": "orvane.project", "name": "../x"})"}},
         "G.orvane",
         R"(project '{}' has an invalid name "../x": use letters, digits, spaces, '-' or '_' (max 64))"},
        {"name with a line break",
         {{"G.orvane", R"({"format": "orvane.project", "name": "a\nb"})"}},
         "G.orvane",
         R"(project '{}' has an invalid name "a\nb": use letters, digits, spaces, '-' or '_' (max 64))"},
        {"invalid file stem as the name",
         {{"My.Game.orvane", valid}},
         "My.Game.orvane",
         R"(project '{}' has an invalid name "My.Game": use letters, digits, spaces, '-' or '_' (max 64))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const TempDir dir;
        for (const auto& [name, content] : c.files) {
            // The trailing slash alone decides that a folder is made; the content of such an entry
            // is ignored.
            if (name.ends_with('/')) {
                std::filesystem::create_directory(dir / name);
            } else {
                writeFileBytes(dir / name, content);
            }
        }
        const std::filesystem::path path = c.load.empty() ? dir.path() : dir / c.load;
        Result<Project> project = Project::load(path);
        // The checks below read project.error(), which needs a failed result, so a load that
        // succeeds has to end the test here.
        ASSERT_FALSE(project);
        std::string expected = c.message;
        // Replaces the first placeholder only, and each message in the table has exactly one. A
        // message without it would make find return npos, and replace would throw
        // std::out_of_range.
        expected.replace(expected.find("{}"), 2, path.string());
        EXPECT_EQ(project.error().message, expected);
    }
}

// The project's name and the file's name part ways after a rename: setName changes the text inside
// the descriptor, and the file stays "Old Name.orvane".
TEST(ProjectDescriptor, RenamingRewritesTheLoadedFileOnly)
{
    const TempDir dir;
    writeFileBytes(dir / "Old Name.orvane", R"({"format": "orvane.project", "name": "Old Name", "created": 5})");
    Result<Project> project = Project::load(dir.path());
    ASSERT_TRUE(project) << project.error().message;

    project->setName("New Name");
    project->setDescription("changed");
    ASSERT_TRUE(project->save());

    // Lists the whole folder instead of probing for "New Name.orvane". The comparison then also
    // fails on any other entry the save leaves behind, such as a temporary or lock file.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        files.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(files, std::vector<std::string>{"Old Name.orvane"});
    Result<Project> reloaded = Project::load(dir.path());
    ASSERT_TRUE(reloaded) << reloaded.error().message;
    EXPECT_EQ(reloaded->name(), "New Name");
    EXPECT_EQ(reloaded->description(), "changed");
    // The creation time was not set again by this test, so a 5 here shows that a save carries over
    // values it was not asked to change.
    EXPECT_EQ(reloaded->createdUnix(), 5);
}

// The descriptor may change under a window that holds it (another tool, version
// control): a change is written over what the file holds then, the values read
// again are taken in, and a descriptor that is gone is not made again from memory.
TEST(ProjectDescriptor, ChangesAreWrittenOverWhatTheFileHoldsNow)
{
    const TempDir dir;
    // The old engine version makes isCurrentEngineVersion() false at first, so the true expected
    // after the save shows a real change.
    writeFileBytes(dir / "Game.orvane", R"({"format": "orvane.project", "name": "Game", "engineVersion": "0.0.1"})");
    Result<Project> project = Project::load(dir.path());
    ASSERT_TRUE(project) << project.error().message;
    EXPECT_FALSE(project->isCurrentEngineVersion());
    // Nothing has written to the file since the load, so there is no change to see and nothing to
    // take in.
    EXPECT_FALSE(project->descriptorChangedOnDisk());
    EXPECT_EQ(project->reloadIfChangedOnDisk(), false);

    // Plays the other tool. It changes the name, adds a description and a time, and drops the
    // engine version, while the object in memory still holds "Game".
    writeFileBytes(dir / "Game.orvane",
                   R"({"format": "orvane.project", "name": "Theirs", "description": "their text", "created": 7})");
    EXPECT_TRUE(project->descriptorChangedOnDisk());
    // The callback sets one member on a project that already holds the values read again from the
    // file. Setting the scene first and calling save() would instead write the stale name "Game"
    // over "Theirs".
    ASSERT_TRUE(project->saveChanges([](Project& current) { current.setDefaultScene("Content/Other.oscene"); }));
    EXPECT_FALSE(project->descriptorChangedOnDisk());
    EXPECT_TRUE(project->isCurrentEngineVersion());
    // The object that saved has taken in the other tool's name too, not just the file.
    EXPECT_EQ(project->name(), "Theirs");
    // A separate load reads what is really on disk, independent of the state kept by the object
    // that saved.
    const Project written = Project::load(dir / "Game.orvane").value();
    EXPECT_EQ(written.name(), "Theirs");
    EXPECT_EQ(written.description(), "their text");
    EXPECT_EQ(written.createdUnix(), 7);
    EXPECT_EQ(written.defaultScene(), "Content/Other.oscene");
    // The text planted above had no engine version, so the save itself must have put the current
    // one in.
    EXPECT_TRUE(written.isCurrentEngineVersion());

    writeFileBytes(dir / "Game.orvane", R"({"format": "orvane.project", "name": "Again"})");
    // No change of this object's own is involved here: the reload replaces the name in memory and
    // reports that it did.
    EXPECT_EQ(project->reloadIfChangedOnDisk(), true);
    EXPECT_EQ(project->name(), "Again");

    // With the descriptor gone, both saveChanges and reloadIfChangedOnDisk come back false, the
    // file is not created again, and the name last read, "Again", stays in memory.
    std::filesystem::remove(dir / "Game.orvane");
    EXPECT_FALSE(project->saveChanges([](Project& current) { current.setDescription("mine"); }));
    EXPECT_FALSE(project->reloadIfChangedOnDisk());
    EXPECT_FALSE(std::filesystem::exists(dir / "Game.orvane"));
    EXPECT_EQ(project->name(), "Again");
}

// A save of the descriptor leaves its lock file beside it; that file (also one an
// older editor left beside another descriptor) is the engine's, while a game's own
// files named "<file>.lock" are the user's, beside "<file>" and at the top too.
TEST(ProjectDescriptor, TellsItsLockFileFromTheGamesOwnLockFiles)
{
    const TempDir dir;
    writeFileBytes(dir / "Game.orvane", R"({"format": "orvane.project", "name": "Game"})");
    Result<Project> project = Project::load(dir.path());
    ASSERT_TRUE(project) << project.error().message;
    // The loop below does not plant Game.orvane.lock; the lock file of the first case is the one
    // this save leaves.
    ASSERT_TRUE(project->saveChanges([](Project& current) { current.setDescription("saved"); }));
    // Mostly pairs of a file and its lock file. Three names stand alone: Gone.orvane.lock has no
    // partner, while Dir.orvane.lock and Folder.orvane get a folder as partner further down. The
    // files are empty, so the answer cannot depend on what a descriptor beside a lock file
    // contains.
    for (const char* file :
         {"Old.orvane", "Old.orvane.lock", "Input.json", "Input.json.lock", "notes.lock", "Gone.orvane.lock",
          "Content/Audio/door", "Content/Audio/door.lock", "Data/vault", "Data/vault.lock", "Content/Game.orvane",
          "Content/Game.orvane.lock", ".orvane", ".orvane.lock", "Dir.orvane.lock", "Folder.orvane"}) {
        // Does nothing for names at the top, whose parent is the existing project folder;
        // Content/Audio and Data are made on their first use.
        std::filesystem::create_directories((dir / file).parent_path());
        writeFileBytes(dir / file, "");
    }
    // One folder stands where a descriptor would be and the other where a lock file would be, so
    // both sides of a pair have to be files.
    std::filesystem::create_directory(dir / "Dir.orvane");
    std::filesystem::create_directory(dir / "Folder.orvane.lock");
    struct Case {
        const char* relative;
        bool lockFile;
    };
    // A lock file of the engine is a file directly in the root, named "<stem>.orvane.lock", with a
    // file "<stem>.orvane" beside it. The stem may not be empty: .orvane.lock is refused although
    // .orvane exists. Wrongly answering true would class a user's file as the engine's.
    const Case cases[] = {
        {"Game.orvane.lock", true},
        {"Old.orvane.lock", true},
        {"Game.orvane", false},
        {"Input.json.lock", false},
        {"notes.lock", false},
        {"Gone.orvane.lock", false}, // no descriptor beside it
        {"Content/Audio/door.lock", false},
        {"Data/vault.lock", false},
        {"Content/Game.orvane.lock", false}, // not at the project's top
        {".orvane.lock", false},
        {"Dir.orvane.lock", false}, // beside a folder
        {"Folder.orvane.lock", false}, // a folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        EXPECT_EQ(Project::isDescriptorLockFile(dir.path(), c.relative), c.lockFile);
    }
}

// setDefaultScene takes any text; whether the scene lies in the project is a separate question,
// which defaultSceneInProject() answers.
TEST(ProjectDescriptor, ADefaultSceneOutsideTheProjectIsNotInIt)
{
    const TempDir dir;
    writeFileBytes(dir / "Game.orvane", R"({"format": "orvane.project"})");
    Project project = Project::load(dir.path()).value();
    struct Case {
        std::string scene;
        bool inside;
    };
    // The path is resolved before it is judged: "Content/../Main.oscene" becomes "Main.oscene" and
    // is inside, while "Content/../../x.oscene" becomes "../x.oscene" and is outside. None of
    // these scenes exists on disk, so the answer has to come from the path and not from finding a
    // file.
    const std::vector<Case> cases = {
        {"Content/Scenes/Main.oscene", true},
        {"Content/../Main.oscene", true},
        {"../outside/x.oscene", false},
        {"Content/../../x.oscene", false},
        {"..", false},
        {(dir / ".." / "x.oscene").string(), false},
        {"/tmp/x.oscene", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        project.setDefaultScene(c.scene);
        EXPECT_EQ(project.defaultSceneInProject(), c.inside);
    }
}

// The setters accept bad values and save() is where they are refused. A refused save must leave
// the old descriptor as it was, or the project could no longer be opened.
TEST(ProjectDescriptor, RefusesToSaveWhatCouldNotBeLoadedBack)
{
    struct Case {
        const char* label;
        std::string name;
        std::string description;
        std::string message; // "{}" stands for the descriptor file
    };
    // The name breaks the same rule that loading applies, and the byte ff cannot occur in UTF-8,
    // which JSON text has to be.
    const std::vector<Case> cases = {
        {"invalid name", "../escape", "",
         R"(cannot save '{}': invalid project name "../escape": use letters, digits, spaces, '-' or '_' (max 64))"},
        {"description not UTF-8", "Game", "bad \xff byte", "cannot save '{}': text is not valid UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const TempDir dir;
        // One line with format before name is not the layout a save produces, so even a rewrite
        // with unchanged values would show up in the byte comparison below.
        const std::string original = R"({"format": "orvane.project", "name": "Game"})";
        writeFileBytes(dir / "Game.orvane", original);
        Result<Project> project = Project::load(dir.path());
        ASSERT_TRUE(project) << project.error().message;
        project->setName(c.name);
        project->setDescription(c.description);

        Result<void> saved = project->save();
        ASSERT_FALSE(saved);
        std::string expected = c.message;
        expected.replace(expected.find("{}"), 2, (dir / "Game.orvane").string());
        EXPECT_EQ(saved.error().message, expected);
        EXPECT_EQ(readFileBytes(dir / "Game.orvane"), original);
        // A refused save must not leave a half-finished temporary file beside the descriptor
        // either.
        EXPECT_FALSE(std::filesystem::exists(dir / "Game.orvane.tmp"));
    }
}

// relativePath turns a path into text relative to the project's root, with "." and ".." steps
// resolved first.
TEST(ProjectDescriptor, RelativePathsAreNormalisedAgainstTheRoot)
{
    const TempDir dir;
    const auto root = dir / "Game";
    std::filesystem::create_directory(root);
    writeFileBytes(root / "Game.orvane", R"({"format": "orvane.project"})");
    // Loaded through a path with a ".." step: the root is still normalised.
    Result<Project> project = Project::load(dir / "Game" / ".." / "Game" / "Game.orvane");
    ASSERT_TRUE(project) << project.error().message;
    // The cases below are built from root, so a root kept in its unresolved form would make their
    // expected values meaningless; the test stops here in that case.
    ASSERT_EQ(project->rootDir(), root);

    struct Case {
        std::filesystem::path path;
        std::string relative;
    };
    // The root itself gives ".", and a path outside the project is not refused but climbs out with
    // "..". A path that is already relative is read against the current folder, not against the
    // root, which is why the test has to change folder.
    const std::vector<Case> cases = {
        {root / "Content" / "Models" / "a.glb", "Content/Models/a.glb"},
        {root / "Content" / ".." / "Content" / "x", "Content/x"},
        {root / "Content" / "." / "x", "Content/x"},
        {root, "."},
        {dir / "Other" / "b.png", "../Other/b.png"},
        {"Scripts/Game.cpp", "Scripts/Game.cpp"}, // against the current folder, set to the root below
    };
    // The current folder belongs to the whole process, so it is remembered here and restored after
    // the loop. The loop uses EXPECT, which does not leave the function; an ASSERT failing there
    // would skip the restore and leave later tests in a folder that gets removed.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(root);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(project->relativePath(c.path), c.relative);
    }
    std::filesystem::current_path(previous);
}

} // namespace
} // namespace orvane
