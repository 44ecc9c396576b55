// The project forms of the document writers the editor saves through: another
// program swapping a folder of the project with a link to a folder outside, over and
// over, never gets a save (nor a folder the save creates) written outside.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/assets/MaterialAsset.h>
#include <orvane/scene/Prefab.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/scene/TimelineAsset.h>
#include <orvane/scene/TimelineFile.h>
#include <orvane/test/FolderSwap.h>
#include <orvane/test/TempDir.h>

namespace orvane {
namespace {

namespace stdfs = std::filesystem;

TEST(ProjectSaves, AFolderSwappedForALinkNeverCarriesADocumentOutside)
{
    Scene scene("Level");
    const Entity tree = scene.createEntity("Tree");
    TimelineAsset timeline;
    timeline.duration = 2.0f;
    struct Writer {
        const char* name;
        const char* file;
        std::function<Result<void>(const stdfs::path& root, const stdfs::path& file)> save;
    };
    const Writer writers[] = {
        {"scene", "Level.oscene",
         [&](const auto& root, const auto& file) { return SceneSerializer::save(scene, root, file); }},
        {"prefab", "Tree.oprefab",
         [&](const auto& root, const auto& file) { return savePrefab(scene, tree, root, file); }},
        {"material", "Rock.omat",
         [](const auto& root, const auto& file) { return saveMaterial(MaterialAsset{}, root, file); }},
        {"timeline", "Intro.otimeline",
         [&](const auto& root, const auto& file) { return saveTimeline(timeline, root, file); }},
    };
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        const test::TempDir dir(test::TempDir::inMemoryBase());
        const stdfs::path project = dir / "Project";
        const stdfs::path outside = dir / "Outside";
        const stdfs::path sub = project / "Content" / "Sub";
        const stdfs::path link = project / "Content" / "Link";
        stdfs::create_directories(sub);
        stdfs::create_directory(outside);
        stdfs::create_directory_symlink(outside, link);

        // Into a folder the first save creates, as a save into a new subfolder does.
        const stdfs::path file = sub / "New" / writer.file;
        test::FolderSwap swap(sub, link);
        int saved = 0;
        for (int save = 0; save < 300; ++save) {
            saved += writer.save(project, file).has_value() ? 1 : 0;
        }
        swap.stop();

        EXPECT_GT(swap.swaps(), 0);
        EXPECT_GT(saved, 0);
        EXPECT_TRUE(stdfs::is_empty(outside)) << "a save was written outside the project";
        std::vector<stdfs::path> left;
        for (const auto& entry : stdfs::directory_iterator(swap.realPath() / "New")) {
            left.push_back(entry.path().filename());
        }
        EXPECT_EQ(left, std::vector<stdfs::path>{writer.file}) << "a temporary file stayed behind";
    }
}

} // namespace
} // namespace orvane
