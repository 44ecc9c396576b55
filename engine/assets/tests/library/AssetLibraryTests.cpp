// The asset library's blocking getters: references and keys, one load per key shared
// between threads, failure caching and the cache maintenance operations.

#include <orvane/assets/AssetLibrary.h>
#include <orvane/assets/ImportedModel.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <orvane/test/LogCapture.h>

#include "AssetLibraryTestFiles.h"

namespace orvane {
namespace {

using test::AssetProject;
using test::countImports;

TEST(AssetLibrary, ResolvesReferencesToCanonicalKeysAndRefusesMalformedOnes)
{
    // Keys are worked out from the text, so this folder need not exist.
    const AssetLibrary library("/game");
    struct Case {
        const char* reference;
        bool texture;
        const char* expected; // the canonical key, or the error message
    };
    // The index is read after the last '#', which lets "a#b.gltf" be a file name, and is written
    // back without leading zeros (007 becomes 7). Signs, spaces and trailing characters are
    // refused, as is 2147483648, one more than a 32-bit int holds. Paths are normalised before the
    // project test: "Content/maps/../box.gltf" stays inside, while "Content/../../box.gltf"
    // becomes "../box.gltf" and is refused. Image extensions match in either case.
    const Case cases[] = {
        {"Content/box.gltf#0", false, "/game/Content/box.gltf#0"},
        {"Content/box.gltf#007", false, "/game/Content/box.gltf#7"},
        {"Content/maps/../box.gltf#2", false, "/game/Content/box.gltf#2"},
        {"Content/a#b.gltf#1", false, "/game/Content/a#b.gltf#1"},
        {"", false, "invalid mesh reference '' (expected <file>#<index>)"},
        {"Content/box.gltf", false, "invalid mesh reference 'Content/box.gltf' (expected <file>#<index>)"},
        {"#0", false, "invalid mesh reference '#0' (expected <file>#<index>)"},
        {"box.gltf#", false, "invalid mesh reference 'box.gltf#' (expected <file>#<index>)"},
        {"box.gltf#+1", false, "invalid mesh index in 'box.gltf#+1'"},
        {"box.gltf#-1", false, "invalid mesh index in 'box.gltf#-1'"},
        {"box.gltf# 1", false, "invalid mesh index in 'box.gltf# 1'"},
        {"box.gltf#1x", false, "invalid mesh index in 'box.gltf#1x'"},
        {"box.gltf#2147483648", false, "invalid mesh index in 'box.gltf#2147483648'"},
        {"../box.gltf#0", false, "asset reference '../box.gltf#0' must be relative to the project"},
        {"Content/../../box.gltf#0", false,
         "asset reference 'Content/../../box.gltf#0' must be relative to the project"},
        {"/game/box.gltf#0", false, "asset reference '/game/box.gltf#0' must be relative to the project"},
        {"Content/wall.png", true, "/game/Content/wall.png"},
        {"Content/wall.JPEG", true, "/game/Content/wall.JPEG"},
        {"Content/./box.gltf#tex1", true, "/game/Content/box.gltf#tex1"},
        {"Content/box.gltf#1", true, "invalid texture reference 'Content/box.gltf#1'"},
        {"Content/box.gltf#tex", true, "invalid texture index in 'Content/box.gltf#tex'"},
        {"Content/box.gltf#tex-1", true, "invalid texture index in 'Content/box.gltf#tex-1'"},
        {"#tex0", true, "asset reference '#tex0' must be relative to the project"},
        {"", true, "asset reference '' must be relative to the project"},
        {"../wall.png", true, "asset reference '../wall.png' must be relative to the project"},
        {"Content/notes.txt", true, "'Content/notes.txt' is not a supported image (png, jpg, tga, bmp)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        const auto key = c.texture ? library.canonicalTextureKey(c.reference) : library.canonicalKey(c.reference);
        // The one expected column serves both outcomes, so a reference that wrongly resolves shows
        // its key in the failure message.
        EXPECT_EQ(key ? *key : key.error().message, c.expected);
    }

    // The texts built by the key helpers must be accepted by the matching resolver.
    EXPECT_EQ(*library.canonicalKey(AssetLibrary::meshKey("Content/box.gltf", 2)), "/game/Content/box.gltf#2");
    EXPECT_EQ(*library.canonicalTextureKey(AssetLibrary::textureKey("Content/box.gltf", 0)),
              "/game/Content/box.gltf#tex0");

    // The relative test comes before the root test.
    const AssetLibrary rootless("");
    EXPECT_EQ(rootless.canonicalKey("Content/box.gltf#0").error().message,
              "no project root set to resolve 'Content/box.gltf#0'");
    EXPECT_EQ(rootless.canonicalKey("../box.gltf#0").error().message,
              "asset reference '../box.gltf#0' must be relative to the project");
}

TEST(AssetLibrary, EightThreadsAskingForMeshesOfOneModelShareOneImport)
{
    const AssetProject project;
    const test::LogCapture log;
    AssetLibrary library(project.root());

    constexpr int kThreadCount = 8;
    // The threads wait here for one another, so that their requests overlap instead of the first
    // finishing before the last begins.
    std::latch start(kThreadCount);
    // Sized in advance, so each thread writes only its own element and no lock is needed.
    std::vector<const ImportedMesh*> meshes(kThreadCount);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreadCount; ++i) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // With three meshes the threads ask for 0, 1, 2, 0, 1, 2, 0, 1, which covers both
            // different meshes and the same mesh at once.
            const auto mesh = library.mesh(AssetLibrary::meshKey("Content/box.gltf", i % test::kBoxMeshes));
            meshes[i] = mesh ? *mesh : nullptr;
        });
    }
    // Joining makes the threads' writes visible here before the results are read.
    for (std::thread& thread : threads) {
        thread.join();
    }

    // Asked for after the threads but before the imports are counted, so this request too must be
    // answered from the cache.
    const auto model = library.model(project / "Content/box.gltf");
    ASSERT_TRUE(model.has_value()) << model.error().message;
    EXPECT_EQ(countImports(log.texts(LogLevel::Info), "box.gltf"), 1u);
    for (int i = 0; i < kThreadCount; ++i) {
        // Equal addresses show that callers get pointers into the one cached model and not copies.
        EXPECT_EQ(meshes[i], &(*model)->meshes[i % test::kBoxMeshes]) << "thread " << i;
    }
}

TEST(AssetLibrary, EquivalentReferenceTextsShareOneEntry)
{
    const AssetProject project;
    const test::LogCapture log;
    AssetLibrary library(project.root());

    const auto first = library.mesh("Content/box.gltf#1");
    ASSERT_TRUE(first.has_value()) << first.error().message;
    // The variants cover a dot segment, a doubled slash with a leading zero in the index, a parent
    // segment through a folder that does not exist, and a leading dot.
    for (const char* text :
         {"Content/./box.gltf#1", "Content//box.gltf#01", "Content/sub/../box.gltf#1", "./Content/box.gltf#1"}) {
        SCOPED_TRACE(text);
        // A failed lookup turns into null, which cannot equal the mesh found above.
        EXPECT_EQ(library.mesh(text).value_or(nullptr), *first);
        EXPECT_EQ(library.canonicalKey(text).value_or(""), *library.canonicalKey("Content/box.gltf#1"));
    }
    EXPECT_EQ(library.texture("Content/./box.gltf#tex0").value_or(nullptr),
              library.texture("Content/box.gltf#tex0").value_or(nullptr));
    // Mesh and embedded texture requests are counted together, so the texture must come from the
    // model already loaded.
    EXPECT_EQ(countImports(log.texts(LogLevel::Info), "box.gltf"), 1u);
}

TEST(AssetLibrary, MeshBeyondTheModelFailsWhileTheModelStaysCached)
{
    const AssetProject project;
    const test::LogCapture log;
    AssetLibrary library(project.root());

    // The model has meshes 0 to 2, so 3 is the first index past the end.
    const auto beyond = library.mesh("Content/box.gltf#3");
    ASSERT_FALSE(beyond.has_value());
    EXPECT_EQ(beyond.error().message, "'box.gltf' has no mesh 3");
    const auto last = library.mesh("Content/box.gltf#2");
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ((*last)->name, "mesh2");
    // The refused index must neither drop the model nor cause a second import.
    EXPECT_EQ(countImports(log.texts(LogLevel::Info), "box.gltf"), 1u);
}

TEST(AssetLibrary, FailedLoadsAreLoggedOnceAndCachedUntilForgotten)
{
    const AssetProject project;
    const test::LogCapture log;
    AssetLibrary library(project.root());
    // Counts afresh at each call, so the numbers below are running totals over the whole test.
    const auto errors = [&log] { return log.count(LogLevel::Error, "Assets"); };

    const auto broken = library.mesh("Content/broken.gltf#0");
    ASSERT_FALSE(broken.has_value());
    // The second request gets the same message from the cached failure and adds no log line.
    EXPECT_EQ(library.mesh("Content/broken.gltf#0").error().message, broken.error().message);
    EXPECT_EQ(errors(), 1u);

    // The model itself loads, with images 0 and 1; only the entry for image 5 fails.
    const auto noImage = library.texture("Content/box.gltf#tex5");
    ASSERT_FALSE(noImage.has_value());
    EXPECT_EQ(noImage.error().message, "'box.gltf' has no image 5");
    EXPECT_EQ(library.texture("Content/box.gltf#tex5").error().message, noImage.error().message);
    EXPECT_EQ(errors(), 2u);

    // An embedded image of a failed model repeats the model's message in its own entry.
    EXPECT_EQ(library.texture("Content/broken.gltf#tex0").error().message, broken.error().message);
    EXPECT_EQ(errors(), 3u);

    library.forgetFailures();
    EXPECT_FALSE(library.mesh("Content/broken.gltf#0").has_value());
    EXPECT_FALSE(library.texture("Content/box.gltf#tex5").has_value());
    // Three errors from before and one for each of the two requests just repeated. The embedded
    // image of the broken model is not asked for again and adds nothing.
    EXPECT_EQ(errors(), 5u);
    EXPECT_EQ(countImports(log.texts(LogLevel::Info), "box.gltf"), 1u) << "successful entries stay";
}

TEST(AssetLibrary, WithoutRootOnlyPathsLoad)
{
    const AssetProject project;
    const test::LogCapture log;
    AssetLibrary library("");

    // A relative reference needs a root to resolve against, while model() below is given the full
    // path.
    EXPECT_EQ(library.mesh("Content/box.gltf#0").error().message,
              "no project root set to resolve 'Content/box.gltf#0'");
    const auto model = library.model(project / "Content/box.gltf");
    ASSERT_TRUE(model.has_value()) << model.error().message;

    library.setRoot(project.root());
    EXPECT_EQ(library.root(), project.root());
    // The model loaded by its path is found again through the reference, because both lead to the
    // same full path. Setting the root therefore keeps what is cached.
    EXPECT_EQ(library.mesh("Content/box.gltf#0").value_or(nullptr), &(*model)->meshes[0]);
    EXPECT_EQ(countImports(log.texts(LogLevel::Info), "box.gltf"), 1u);
}

TEST(AssetLibrary, InvalidateFileDropsTheModelAndItsEmbeddedImagesOnly)
{
    const AssetProject project;
    const test::LogCapture log;
    AssetLibrary library(project.root());
    // These four requests leave four cached entries: the model, its two embedded images and the
    // separate PNG. The mesh has no entry of its own, as it lives in the model.
    ASSERT_TRUE(library.mesh("Content/box.gltf#0").has_value());
    ASSERT_TRUE(library.texture("Content/box.gltf#tex0").has_value());
    ASSERT_TRUE(library.texture("Content/box.gltf#tex1").has_value());
    ASSERT_TRUE(library.texture("Content/box.gltf.png").has_value());

    // The model and its two images make three. The PNG shares the beginning of the name but is
    // another file.
    EXPECT_EQ(library.invalidateFile(project / "Content/box.gltf"), 3u);
    EXPECT_EQ(library.invalidateFile(project / "Content/box.gltf"), 0u);
    // A file that was never loaded is no error and simply drops nothing.
    EXPECT_EQ(library.invalidateFile(project / "Content/crate.gltf"), 0u);

    ASSERT_TRUE(library.mesh("Content/box.gltf#0").has_value());
    EXPECT_EQ(countImports(log.texts(LogLevel::Info), "box.gltf"), 2u) << "imported again after invalidation";
    // Only the model was loaded again since the first invalidation, not its images, hence 1 and
    // not 3.
    EXPECT_EQ(library.invalidateFile(project / "Content/./box.gltf"), 1u) << "the path is made lexically normal";
    EXPECT_EQ(library.invalidateFile(project / "Content/box.gltf.png"), 1u) << "the longer name stayed cached";
}

TEST(AssetLibrary, OnlyRegularFilesAreRead)
{
    const AssetProject project;
    const test::LogCapture log;
    AssetLibrary library(project.root());
    // Reading a FIFO without a writer would normally block, so the library must test the file type
    // before opening it.
    ASSERT_EQ(mkfifo((project / "Content/pipe.png").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((project / "Content/pipe.gltf").c_str(), 0600), 0);
    // The name has an image extension, so the reference itself is accepted and the refusal has to
    // come from the file type.
    std::filesystem::create_directory(project / "Content/folder.png");

    for (const char* name : {"pipe.png", "folder.png"}) {
        SCOPED_TRACE(name);
        const auto texture = library.texture(fmt::format("Content/{}", name));
        ASSERT_FALSE(texture.has_value());
        EXPECT_EQ(texture.error().message,
                  fmt::format("'{}' is not a regular file", (project / "Content" / name).string()));
    }
    // For the model only the failure is checked, not its message; reaching this line's result at
    // all shows that the load did not block.
    EXPECT_FALSE(library.mesh("Content/pipe.gltf#0").has_value());
}

} // namespace
} // namespace orvane
