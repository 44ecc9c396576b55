// Importing models from the command line: copies with their files, placement side
// by side, one save at the end, and failures that leave the scene file alone.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/test/Files.h>

#include "ProgramRun.h"

namespace orvane::app {
namespace {

using test::contains;
using test::ProgramRun;
using test::qtPath;

// One triangle in an external buffer, with a base-colour texture in an external
// image: "<name>.gltf", "<name>.bin" and "textures/<name>.png" in `folder`.
std::filesystem::path writeTriangleModel(const std::filesystem::path& folder, const std::string& name)
{
    // Creates `folder` itself as well, which the writes below need.
    std::filesystem::create_directories(folder / "textures");
    // Nine floats of 4 bytes make the 36 that both byteLength entries state, and read in threes
    // they are the 3 VEC3 positions (0,0,0), (1,0,0) and (0,1,0), from which the accessor's min
    // and max follow. A change here has to be carried into all of those.
    const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    test::writeFileBytes(folder / (name + ".bin"),
                         std::string_view(reinterpret_cast<const char*>(positions), sizeof(positions)));
    // Plain text, not a real PNG, so the import has to get by without decoding it. The name inside
    // makes the images of two models differ, so a swapped copy would show.
    test::writeFileBytes(folder / "textures" / (name + ".png"), "image bytes of " + name);
    // `name` is pasted unescaped into JSON strings and relative URIs, so it must hold no quotes,
    // backslashes or characters that a URI reserves.
    const std::string gltf = R"({
  "asset": {"version": "2.0"},
  "scene": 0, "scenes": [{"nodes": [0]}],
  "nodes": [{"name": "Body", "mesh": 0}],
  "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "material": 0}]}],
  "materials": [{"pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}],
  "textures": [{"source": 0}],
  "images": [{"uri": "textures/)" +
                             name + R"(.png"}],
  "buffers": [{"uri": ")" + name +
                             R"(.bin", "byteLength": 36}],
  "bufferViews": [{"buffer": 0, "byteLength": 36}],
  "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                 "min": [0, 0, 0], "max": [1, 1, 0]}]
})";
    const std::filesystem::path file = folder / (name + ".gltf");
    test::writeFileBytes(file, gltf);
    return file;
}

// A failed load is recorded as a test failure and gives null, so the test goes on and the caller
// has to check. The streamed error() is evaluated only when the expectation fails, so a loaded
// scene is not asked for an error.
std::unique_ptr<Scene> loadScene(const std::filesystem::path& file)
{
    auto scene = SceneSerializer::load(file);
    EXPECT_TRUE(scene.has_value()) << scene.error().message;
    return scene ? std::move(*scene) : nullptr;
}

// Searches the roots only, not their children, and returns the first match; a second root of the
// same name would go unseen. Callers compare with nullEntity before they ask the registry for a
// component.
Entity rootNamed(const Scene& scene, std::string_view name)
{
    for (const Entity root : scene.roots()) {
        if (scene.nameOf(root) == name) {
            return root;
        }
    }
    return nullEntity;
}

// gtest builds a new fixture object for each test, so each has its own ProgramRun and starts from
// a freshly created "Game" made from the empty template. The two path helpers point into that
// project: the scene file that imports write back, and the folder that receives the copies.
class HeadlessImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on without its
        // project.
        ASSERT_EQ(run_.editor({"--headless", "--create", "Game", "--template", "empty"}).exitCode, 0);
    }

    std::filesystem::path sceneFile() const { return run_.work() / "Game/Content/Scenes/Main.oscene"; }
    std::filesystem::path models() const { return run_.work() / "Game/Content/Models"; }

    ProgramRun run_;
};

// One model is named by its full path and one by a relative path. The report repeats each as it
// was given, while the target is shown relative to the project.
TEST_F(HeadlessImport, ModelsStandSideBySideAndValidationCountsThem)
{
    const auto crate = writeTriangleModel(run_.work() / "downloads", "crate");
    const auto barrel = writeTriangleModel(run_.work() / "downloads", "barrel");
    // Counted before the import, so the sums below do not depend on what the empty template holds.
    const auto before = loadScene(sceneFile())->entityCount();

    const auto result = run_.editor({"--headless", "--project", "Game", "--import", qtPath(crate), "--import",
                                     "downloads/barrel.gltf", "--validate"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Each model brings its root and one node.
    const std::string expected = "Imported '" + crate.string() +
                                 "' -> Content/Models/crate.gltf (1 meshes, 1 nodes)\n"
                                 "Imported 'downloads/barrel.gltf' -> Content/Models/barrel.gltf (1 meshes, 1 nodes)\n"
                                 "Project 'Game' OK: scene 'Main', " +
                                 std::to_string(before + 4) + " entities\n";
    // Two models with two entities each give the 4. Comparing the whole output also fixes the
    // order: both imports in the order given, then the validation, whose count already includes
    // them. A scene that began with 3 entities would report 7.
    EXPECT_EQ(result.out, expected);

    const auto scene = loadScene(sceneFile());
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->entityCount(), before + 4);
    const Entity crateRoot = rootNamed(*scene, "crate");
    const Entity barrelRoot = rootNamed(*scene, "barrel");
    ASSERT_NE(crateRoot, nullEntity);
    ASSERT_NE(barrelRoot, nullEntity);
    // Both triangles span x from 0 to 1 and would cover each other if left in place, so the first
    // stays at 0 and the second moves to 2.5. Both values are exact in binary, so comparing floats
    // with EQ is sound.
    EXPECT_EQ(scene->registry().get<TransformComponent>(crateRoot).position.x, 0.0f);
    EXPECT_EQ(scene->registry().get<TransformComponent>(barrelRoot).position.x, 2.5f);

    // The copies bring their buffers and textures along, byte for byte.
    for (const char* file : {"crate.bin", "textures/crate.png", "barrel.bin", "textures/barrel.png"}) {
        SCOPED_TRACE(file);
        // Each file keeps its relative path under Models, because that is how the .gltf refers to
        // it.
        EXPECT_EQ(test::readFileBytes(models() / file), test::readFileBytes(run_.work() / "downloads" / file));
    }
}

// The good crate comes first and the bad file second, so each failure strikes after one import has
// already worked. The cases share one project, so from the second case on Models already holds the
// copies of the round before; only the scene file is held to be unchanged.
TEST_F(HeadlessImport, AFailedImportLeavesTheSceneFileAsItWas)
{
    const auto crate = writeTriangleModel(run_.work() / "downloads", "crate");
    test::writeFileBytes(run_.work() / "notes.txt", "not a model");
    test::writeFileBytes(run_.work() / "broken.gltf", "{ this is not json");
    const std::string sceneBefore = test::readFileBytes(sceneFile());

    struct Case {
        const char* name;
        QString second;
    };
    // These fail for different reasons: the first exists but is no model, the second has the right
    // suffix but is not JSON, and the third does not exist.
    const Case cases[] = {
        {"not a model file", "notes.txt"},
        {"a model that cannot be read", "broken.gltf"},
        {"no such file", "missing.glb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = run_.editor(
            {"--headless", "--project", "Game", "--import", qtPath(crate), "--import", c.second, "--validate"});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(contains(result.err, "[error] [Headless] ")) << result.err;
        // --validate was asked for as well, so a missing OK line shows that the run stopped at the
        // failed import.
        EXPECT_FALSE(contains(result.out, " OK: ")) << result.out;
        // Bytes are compared rather than entities, so a save that changed only the layout of the
        // text would fail as well.
        EXPECT_EQ(test::readFileBytes(sceneFile()), sceneBefore);
    }
    // What was copied before the failure stays in the project.
    EXPECT_TRUE(std::filesystem::exists(models() / "crate.gltf"));
}

// Imports write the default scene back, so a descriptor from elsewhere must not
// point that write at another project's scene.
TEST_F(HeadlessImport, NeverWritesASceneOutsideTheProject)
{
    const auto crate = writeTriangleModel(run_.work() / "downloads", "crate");
    std::filesystem::create_directories(run_.work() / "Intruder");
    // Seen from the Intruder folder, this path leads to the scene of "Game", which exists and
    // loads. The refusal therefore cannot be put down to a missing file.
    test::writeFileBytes(run_.work() / "Intruder/Intruder.orvane",
                         R"({"format": "orvane.project", "version": 1, "name": "Intruder", )"
                         R"("defaultScene": "../Game/Content/Scenes/Main.oscene"})");
    const std::string sceneBefore = test::readFileBytes(sceneFile());

    const auto result = run_.editor({"--headless", "--project", "Intruder", "--import", qtPath(crate)});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(contains(result.err, "[error] [Headless] project 'Intruder' names a default scene outside its folder"))
        << result.err;
    EXPECT_EQ(test::readFileBytes(sceneFile()), sceneBefore);
    // The refusal has to come before the copying starts, unlike a model that fails midway, where
    // earlier copies stay.
    EXPECT_FALSE(std::filesystem::exists(run_.work() / "Intruder/Content/Models"));
}

// The same through links a project brings along: a linked Content folder (whose
// scene file then lies elsewhere) or a linked Models folder must not carry the copy
// and the scene's save outside the project.
TEST_F(HeadlessImport, NeverWritesThroughALinkedFolderOfTheProject)
{
    namespace stdfs = std::filesystem;
    const auto crate = writeTriangleModel(run_.work() / "downloads", "crate");
    const stdfs::path elsewhere = run_.work() / "elsewhere";
    stdfs::create_directories(elsewhere);
    // The scene file moves along with its folder, so from here on sceneFile() reaches it only
    // through the link made next.
    stdfs::rename(run_.work() / "Game/Content", elsewhere / "Content");
    // A relative link target is resolved from the folder that holds the link: from "Game", this is
    // "elsewhere/Content" under run_.work().
    stdfs::create_directory_symlink("../elsewhere/Content", run_.work() / "Game/Content");
    // A second project is needed because all of Game's Content is linked by now. "Other" keeps a
    // real scene inside its folder, so it gets past the scene check and is stopped by its Models
    // folder.
    ASSERT_EQ(run_.editor({"--headless", "--create", "Other", "--template", "empty"}).exitCode, 0);
    stdfs::create_directories(run_.work() / "outside");
    // Clears the place for the link, which cannot be created over an existing folder; remove_all
    // accepts that there may be nothing to remove.
    stdfs::remove_all(run_.work() / "Other/Content/Models");
    // This link sits one level deeper, in "Other/Content", so it takes two steps up to reach
    // run_.work().
    stdfs::create_directory_symlink("../../outside", run_.work() / "Other/Content/Models");

    struct Case {
        const char* project;
        std::string error;
        stdfs::path scene;
    };
    // Each scene is given by its real location, so for "Game" the comparison reads the file in
    // "elsewhere" and not the path through the link.
    const Case cases[] = {
        {"Game",
         "[error] [Headless] project 'Game' names a default scene outside its folder: "
         "'Content/Scenes/Main.oscene'",
         elsewhere / "Content/Scenes/Main.oscene"},
        {"Other",
         "[error] [Headless] cannot import into '" + (run_.work() / "Other/Content/Models").string() +
             "': it leads outside the project folder",
         run_.work() / "Other/Content/Scenes/Main.oscene"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.project);
        const std::string sceneBefore = test::readFileBytes(c.scene);
        const auto result = run_.editor({"--headless", "--project", c.project, "--import", qtPath(crate)});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(contains(result.err, c.error)) << result.err;
        EXPECT_EQ(test::readFileBytes(c.scene), sceneBefore);
    }
    // A copy that followed Game's link would have made this folder, and one that followed Other's
    // would lie directly in "outside".
    EXPECT_FALSE(stdfs::exists(elsewhere / "Content/Models"));
    EXPECT_TRUE(stdfs::is_empty(run_.work() / "outside"));
}

TEST_F(HeadlessImport, ASampleModelImportsWithItsEmbeddedTexture)
{
    const char* data = std::getenv("ORVANE_TESTDATA_DIR");
    // getenv gives null for an unset variable, and a path must not be built from a null pointer,
    // hence the test first.
    const std::filesystem::path sample =
        data == nullptr ? std::filesystem::path() : std::filesystem::path(data) / "gltf/BoxTextured/BoxTextured.gltf";
    // Skipped rather than failed, so the suite also runs where the samples are not installed. The
    // second check covers a variable that is set but leads to a folder without this sample.
    if (sample.empty() || !std::filesystem::exists(sample)) {
        GTEST_SKIP() << "glTF sample models not found: set ORVANE_TESTDATA_DIR";
    }
    const auto result = run_.editor({"--headless", "--project", "Game", "--import", qtPath(sample)});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(contains(result.out, "-> Content/Models/BoxTextured.gltf (")) << result.out;
    // The model must arrive byte for byte, so the import may not rewrite it on the way.
    EXPECT_EQ(test::readFileBytes(models() / "BoxTextured.gltf"), test::readFileBytes(sample));
    // The scene names the texture inside the copied model.
    EXPECT_TRUE(contains(test::readFileBytes(sceneFile()), "Content/Models/BoxTextured.gltf#tex0"));
}

} // namespace
} // namespace orvane::app
