// Copying files and glTF models into project folders: free names, never
// overwriting, the folder a file already lies in, the model's buffers and images
// with their sub-folders, the references that must not be followed, and models
// whose files clash with ones the folder already holds.

#include <orvane/assets/AssetFileImport.h>
#include <orvane/assets/GltfImport.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "gltf/GltfTestFiles.h"
#include <orvane/test/Files.h>
#include <orvane/test/FolderSwap.h>
#include <orvane/test/TempDir.h>

namespace orvane {
namespace {

namespace stdfs = std::filesystem;
using test::readFileBytes;

void writeFile(const stdfs::path& file, std::string_view bytes)
{
    stdfs::create_directories(file.parent_path());
    test::writeFileBytes(file, bytes);
}

// A one-triangle model whose buffer is `bufferUri` and that names the given image
// URIs; the triangle's first corner is (x, 0, 0), so that two models can differ.
struct Model {
    std::string text;
    std::string buffer; // the bytes the buffer file must hold
};

Model makeModel(const std::string& bufferUri, const std::vector<std::string>& images = {}, float x = 0.0f)
{
    test::GltfBuilder gltf;
    const int positions = gltf.floats({x, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    gltf.node({{"mesh", gltf.mesh("", test::Json::array({{{"attributes", {{"POSITION", positions}}}}}))}});
    test::Json document = gltf.document(bufferUri);
    for (const std::string& uri : images) {
        document["images"].push_back({{"uri", uri}});
    }
    const std::vector<std::uint8_t>& data = gltf.binary();
    return {document.dump(), std::string(data.begin(), data.end())};
}

// Writes car.gltf with car.bin and textures/paint.png into `folder`.
stdfs::path writeCar(const stdfs::path& folder, float x = 0.0f)
{
    const Model car = makeModel("car.bin", {"textures/paint.png"}, x);
    writeFile(folder / "car.gltf", car.text);
    writeFile(folder / "car.bin", car.buffer);
    writeFile(folder / "textures" / "paint.png", "paint");
    return folder / "car.gltf";
}

float firstCorner(const stdfs::path& model)
{
    const auto imported = importGltf(model);
    EXPECT_TRUE(imported.has_value()) << imported.error().message;
    return imported ? imported->meshes.at(0).data.vertices.at(0).position.x : -1.0f;
}

std::vector<std::string> filesBelow(const stdfs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : stdfs::recursive_directory_iterator(folder)) {
        if (!entry.is_directory()) {
            names.push_back(entry.path().lexically_relative(folder).generic_string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AssetFileImport, RecognisesModelsByExtension)
{
    struct Case {
        const char* file;
        bool model;
    };
    const Case cases[] = {
        {"Model.GLTF", true}, {"dir/model.Glb", true},
        {"model.gltf", true}, {"model.gltf.bak", false},
        {"model.obj", false}, {".gltf", false},
        {"gltf", false},      {"model.gl", false},
        {"", false},          {"folder.glb/x.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(isModelFile(c.file), c.model);
    }
}

TEST(AssetFileImport, CopiesUnderTheFirstFreeName)
{
    test::TempDir dir;
    struct Case {
        const char* name;
        std::vector<std::string> taken;
        const char* expected;
    };
    const Case cases[] = {
        {"rock.png", {}, "rock.png"},
        {"rock.png", {"rock.png", "rock_1.png"}, "rock_2.png"},
        {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar_1.gz"},
        {"README", {"README"}, "README_1"},
        {".gitignore", {".gitignore"}, ".gitignore_1"},
        {"rock.png", {"rock.png/"}, "rock_1.png"}, // a folder takes the name too
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const stdfs::path source = dir / "in" / c.name;
        const stdfs::path destination = dir / ("out" + std::to_string(run++));
        writeFile(source, "new");
        for (const std::string& taken : c.taken) {
            if (taken.back() == '/') {
                stdfs::create_directories(destination / taken);
            } else {
                writeFile(destination / taken, "old " + taken);
            }
        }
        const auto copied = importFile(source, dir.path(), destination);
        ASSERT_TRUE(copied.has_value()) << copied.error().message;
        EXPECT_EQ(*copied, destination / c.expected);
        EXPECT_EQ(readFileBytes(*copied), "new");
        for (const std::string& taken : c.taken) {
            if (taken.back() != '/') {
                EXPECT_EQ(readFileBytes(destination / taken), "old " + taken);
            }
        }
    }

    // A dangling symbolic link takes its name as well: the copy must not write through it.
    writeFile(dir / "in" / "tree.png", "tree");
    stdfs::create_directories(dir / "links");
    stdfs::create_symlink(dir / "elsewhere.png", dir / "links" / "tree.png");
    const auto linked = importFile(dir / "in" / "tree.png", dir.path(), dir / "links");
    ASSERT_TRUE(linked.has_value()) << linked.error().message;
    EXPECT_EQ(*linked, dir / "links" / "tree_1.png");
    EXPECT_FALSE(stdfs::exists(dir / "elsewhere.png"));
}

TEST(AssetFileImport, FileInItsFolderFoldersAndErrors)
{
    test::TempDir dir;
    writeFile(dir / "Content" / "rock.png", "rock");

    // Already in the destination, named through another spelling of the same folder: nothing is copied.
    const auto same = importFile(dir / "Content" / "rock.png", dir.path(), dir / "Content" / "." / "");
    ASSERT_TRUE(same.has_value()) << same.error().message;
    EXPECT_EQ(*same, dir / "Content" / "rock.png");
    EXPECT_EQ(filesBelow(dir / "Content"), std::vector<std::string>{"rock.png"});

    // Missing folders are created with their ancestors.
    const auto deep = importFile(dir / "Content" / "rock.png", dir.path(), dir / "a" / "b" / "c");
    ASSERT_TRUE(deep.has_value()) << deep.error().message;
    EXPECT_EQ(*deep, dir / "a" / "b" / "c" / "rock.png");

    struct Case {
        const char* name;
        stdfs::path source;
        stdfs::path destination;
        std::string message;
    };
    const Case cases[] = {
        {"missing source", dir / "nope.png", dir / "never", "'" + (dir / "nope.png").string() + "' is not a file"},
        {"folder as source", dir / "Content", dir / "never", "'" + (dir / "Content").string() + "' is not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& import : {importFile, importModelFile}) {
            const auto result = import(c.source, dir.path(), c.destination);
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().message, c.message);
        }
    }
    // A destination folder that names a file.
    writeFile(dir / "Content" / "rock.gltf", makeModel("").text);
    for (const char* source : {"rock.png", "rock.gltf"}) {
        SCOPED_TRACE(source);
        const auto result = (std::string_view(source).ends_with(".gltf") ? importModelFile : importFile)(
            dir / "Content" / source, dir.path(), dir / "Content" / "rock.png" / "x");
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message,
                  "'" + (dir / "Content" / "rock.png").string() + "' is a link or not a folder");
    }
    EXPECT_FALSE(stdfs::exists(dir / "never"));
}

TEST(AssetFileImport, ModelComesWithItsBuffersAndImages)
{
    test::TempDir dir;
    const stdfs::path car = writeCar(dir / "in");

    const auto copied = importModelFile(car, dir.path(), dir / "Models");
    ASSERT_TRUE(copied.has_value()) << copied.error().message;
    EXPECT_EQ(*copied, dir / "Models" / "car.gltf");
    EXPECT_EQ(filesBelow(dir / "Models"), (std::vector<std::string>{"car.bin", "car.gltf", "textures/paint.png"}));
    EXPECT_EQ(readFileBytes(*copied), readFileBytes(car));
    EXPECT_EQ(firstCorner(*copied), 0.0f);

    // The same model again: a numbered copy that shares the identical files beside it.
    const auto again = importModelFile(car, dir.path(), dir / "Models");
    ASSERT_TRUE(again.has_value()) << again.error().message;
    EXPECT_EQ(*again, dir / "Models" / "car_1.gltf");
    EXPECT_EQ(filesBelow(dir / "Models"),
              (std::vector<std::string>{"car.bin", "car.gltf", "car_1.gltf", "textures/paint.png"}));

    // A different car with its own car.bin: reusing the folder's car.bin would show the
    // first car's triangle, so it gets a folder of its own and both keep their data.
    const stdfs::path other = writeCar(dir / "other", 5.0f);
    const auto second = importModelFile(other, dir.path(), dir / "Models");
    ASSERT_TRUE(second.has_value()) << second.error().message;
    EXPECT_EQ(*second, dir / "Models" / "car" / "car.gltf");
    EXPECT_EQ(firstCorner(*second), 5.0f);
    EXPECT_EQ(firstCorner(dir / "Models" / "car.gltf"), 0.0f);
    EXPECT_EQ(filesBelow(dir / "Models" / "car"),
              (std::vector<std::string>{"car.bin", "car.gltf", "textures/paint.png"}));

    // And a third different one finds "car" taken as well.
    const auto third = importModelFile(writeCar(dir / "third", 7.0f), dir.path(), dir / "Models");
    ASSERT_TRUE(third.has_value()) << third.error().message;
    EXPECT_EQ(*third, dir / "Models" / "car_1" / "car.gltf");
    EXPECT_EQ(firstCorner(*third), 7.0f);
}

TEST(AssetFileImport, CopiesOnlyReferencesInsideTheModelsFolder)
{
    test::TempDir dir;
    writeFile(dir / "shared" / "paint.png", "shared");
    writeFile(dir / "secret" / "key.png", "secret");
    writeFile(dir / "in" / "my car.bin", "placeholder");
    writeFile(dir / "in" / "tex" / "wood.png", "wood");
    stdfs::create_directory_symlink(dir / "secret", dir / "in" / "linked");
    stdfs::create_symlink(dir / "secret" / "key.png", dir / "in" / "key.png");
    stdfs::create_directory_symlink("tex", dir / "in" / "inner");
    const Model model =
        makeModel("my%20car.bin", {"textures/../my%20car.bin", "./tex/wood.png", "../shared/paint.png",
                                   (dir / "shared" / "paint.png").string(), "data:image/png;base64,AAAA",
                                   "https://example.com/paint.png", "linked/key.png", "key.png", "inner/wood.png"});
    writeFile(dir / "in" / "model.gltf", model.text);
    writeFile(dir / "in" / "my car.bin", model.buffer);

    const auto copied = importModelFile(dir / "in" / "model.gltf", dir.path(), dir / "out");
    ASSERT_TRUE(copied.has_value()) << copied.error().message;
    // The link inside the folder is followed; its target is copied as a plain file.
    EXPECT_EQ(filesBelow(dir / "out"),
              (std::vector<std::string>{"inner/wood.png", "model.gltf", "my car.bin", "tex/wood.png"}));
    EXPECT_EQ(readFileBytes(dir / "out" / "inner" / "wood.png"), "wood");
    EXPECT_EQ(firstCorner(*copied), 0.0f);
}

// A project from elsewhere may hold a link among the destination's folders: the
// model's files must not be copied through it into some other folder of the user's.
TEST(AssetFileImport, AFolderOfTheDestinationThatLinksOutIsNotWrittenThrough)
{
    test::TempDir dir;
    const stdfs::path car = writeCar(dir / "in");
    const stdfs::path project = dir / "Project";
    stdfs::create_directories(dir / "outside");
    stdfs::create_directories(project / "Models");
    stdfs::create_directory_symlink(dir / "outside", project / "Models" / "textures");

    const auto copied = importModelFile(car, project, project / "Models");
    ASSERT_FALSE(copied.has_value());
    EXPECT_EQ(copied.error().message, "cannot copy dependency '" + (dir / "in" / "textures" / "paint.png").string() +
                                          "': '" + (project / "Models" / "textures").string() +
                                          "' leads outside the project");
    EXPECT_TRUE(stdfs::is_empty(dir / "outside"));
    EXPECT_FALSE(stdfs::exists(project / "Models" / "car.gltf"));
}

// Another program swaps the destination folder with a link to a folder outside while
// files and models are imported: checked by path and copied by path, a copy would now
// and then land outside.
TEST(AssetFileImport, ImportsNeverLandOutsideWhileTheirFolderIsSwappedForALink)
{
    const test::TempDir dir(test::TempDir::inMemoryBase());
    const stdfs::path car = writeCar(dir / "in");
    writeFile(dir / "in" / "rock.png", "rock");
    const stdfs::path project = dir / "Project";
    const stdfs::path models = project / "Content" / "Models";
    stdfs::create_directories(models);
    stdfs::create_directories(dir / "outside");
    stdfs::create_directory_symlink(dir / "outside", project / "Content" / "Link");

    test::FolderSwap swap(models, project / "Content" / "Link");
    int imported = 0;
    for (int n = 0; n < 300; ++n) {
        imported += importFile(dir / "in" / "rock.png", project, models).has_value() ? 1 : 0;
        imported += importModelFile(car, project, models).has_value() ? 1 : 0;
    }
    swap.stop();

    EXPECT_GT(swap.swaps(), 0);
    EXPECT_GT(imported, 0);
    EXPECT_TRUE(stdfs::is_empty(dir / "outside")) << "an import was written outside the project";
}

// Models made on Windows may separate folders with a backslash; the importer reads them, so
// the copy must bring those files along.
TEST(AssetFileImport, BackslashReferencesAreCopiedLikeTheImporterReadsThem)
{
    test::TempDir dir;
    const Model model = makeModel("sub\\car.bin", {"textures%5Cpaint.png"});
    writeFile(dir / "in" / "model.gltf", model.text);
    writeFile(dir / "in" / "sub" / "car.bin", model.buffer);
    writeFile(dir / "in" / "textures" / "paint.png", "paint");
    EXPECT_EQ(firstCorner(dir / "in" / "model.gltf"), 0.0f);

    const auto copied = importModelFile(dir / "in" / "model.gltf", dir.path(), dir / "out");
    ASSERT_TRUE(copied.has_value()) << copied.error().message;
    EXPECT_EQ(filesBelow(dir / "out"), (std::vector<std::string>{"model.gltf", "sub/car.bin", "textures/paint.png"}));
    EXPECT_EQ(firstCorner(*copied), 0.0f);
}

// A failed import must not leave a model without its files in the project; what
// the folder held before stays.
TEST(AssetFileImport, AFailedModelImportRemovesWhatItCopied)
{
    test::TempDir dir;
    const Model model = makeModel("car.bin", {"textures/paint.png", "maps/missing.png"});
    writeFile(dir / "in" / "car.gltf", model.text);
    writeFile(dir / "in" / "car.bin", model.buffer);
    writeFile(dir / "in" / "textures" / "paint.png", "paint");
    writeFile(dir / "out" / "keep.txt", "keep");
    writeFile(dir / "out" / "textures" / "wood.png", "wood");

    for (const stdfs::path& destination : {dir / "out", dir / "new" / "Models"}) {
        SCOPED_TRACE(destination.string());
        const auto copied = importModelFile(dir / "in" / "car.gltf", dir.path(), destination);
        ASSERT_FALSE(copied.has_value());
        EXPECT_EQ(copied.error().message, "cannot copy dependency '" + (dir / "in" / "maps" / "missing.png").string() +
                                              "': No such file or directory");
    }
    EXPECT_EQ(filesBelow(dir / "out"), (std::vector<std::string>{"keep.txt", "textures/wood.png"}));
    EXPECT_FALSE(stdfs::exists(dir / "out" / "maps"));
    EXPECT_FALSE(stdfs::exists(dir / "new"));
}

TEST(AssetFileImport, BinaryModelBringsItsExternalImages)
{
    test::TempDir dir;
    test::GltfBuilder gltf;
    gltf.node({{"mesh", gltf.mesh("", test::Json::array({test::trianglePrimitive(gltf)}))}});
    gltf.json["images"] = test::Json::array({{{"uri", "maps/albedo.png"}}});
    const std::vector<std::uint8_t> glb = gltf.glb();
    writeFile(dir / "in" / "tree.glb", std::string_view(reinterpret_cast<const char*>(glb.data()), glb.size()));
    writeFile(dir / "in" / "maps" / "albedo.png", "albedo");

    const auto copied = importModelFile(dir / "in" / "tree.glb", dir.path(), dir / "out");
    ASSERT_TRUE(copied.has_value()) << copied.error().message;
    EXPECT_EQ(filesBelow(dir / "out"), (std::vector<std::string>{"maps/albedo.png", "tree.glb"}));
}

TEST(AssetFileImport, ModelErrorsAndModelsAlreadyInPlace)
{
    test::TempDir dir;
    const stdfs::path car = writeCar(dir / "in");

    // Not a model: only the file name is named, and nothing is created.
    writeFile(dir / "in" / "model.obj", "o");
    const auto obj = importModelFile(dir / "in" / "model.obj", dir.path(), dir / "never");
    ASSERT_FALSE(obj.has_value());
    EXPECT_EQ(obj.error().message, "'model.obj' is not a glTF model (.gltf/.glb)");

    // A model that cannot be parsed: the parse error unchanged, nothing created.
    writeFile(dir / "in" / "broken.gltf", "{\"asset\": 3");
    const auto broken = importModelFile(dir / "in" / "broken.gltf", dir.path(), dir / "never");
    ASSERT_FALSE(broken.has_value());
    EXPECT_EQ(broken.error().message, gltfDependencies(dir / "in" / "broken.gltf").error().message);
    EXPECT_FALSE(stdfs::exists(dir / "never"));

    // A missing buffer stops the import, naming its source; the model copy goes again.
    stdfs::remove(dir / "in" / "car.bin");
    const auto missing = importModelFile(car, dir.path(), dir / "out");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message,
              "cannot copy dependency '" + (dir / "in" / "car.bin").string() + "': No such file or directory");
    EXPECT_FALSE(stdfs::exists(dir / "out"));

    // A model already in the folder is not copied again; its files are looked up in place.
    const auto inPlace = importModelFile(car, dir.path(), dir / "in");
    ASSERT_FALSE(inPlace.has_value());
    EXPECT_EQ(inPlace.error().message,
              "cannot copy dependency '" + (dir / "in" / "car.bin").string() + "': No such file or directory");
    writeFile(dir / "in" / "car.bin", "restored");
    const auto found = importModelFile(car, dir.path(), dir / "in");
    ASSERT_TRUE(found.has_value()) << found.error().message;
    EXPECT_EQ(*found, dir / "in" / "car.gltf");
    EXPECT_EQ(filesBelow(dir / "in"),
              (std::vector<std::string>{"broken.gltf", "car.bin", "car.gltf", "model.obj", "textures/paint.png"}));
}

} // namespace
} // namespace orvane
