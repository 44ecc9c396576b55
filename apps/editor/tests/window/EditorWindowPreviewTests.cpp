// The editor window's asset previews on lavapipe with validation on (an error fails
// the test): a material on a sphere and a one-millimetre model give 128 x 128
// pictures with something in the middle; a meshless model, a missing model and
// prefabs that cannot be read or placed give none. The project picture of a save
// replaces a link at its file.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/PathText.h>
#include <orvane/assets/MaterialAsset.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/render/Renderer.h>
#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

namespace orvane::editor {
namespace {

namespace fs = std::filesystem;

// Renders asset previews and the project picture through an EditorWindow and judges them by size,
// by the colours of a few pixels or by being null. Each test creates a project, sets root_ from
// it, writes its files and only then moves the project into a local window. The window shares the
// fixture's AppContext, which has validation on and supplies the renderer. Both tests end by
// waiting for the renderer to go idle, while the window still exists.
constexpr int kPictureSide = 128;

// A closed box `size` metres across, centred on the origin, as a one-mesh glTF file.
void writeBoxModel(const fs::path& file, float size)
{
    // Half the edge, so a size of 0.001 puts the corners at plus and minus 0.0005.
    const float h = size * 0.5f;
    const float positions[8][3] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                                   {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
    // Two triangles for each of the six faces. Eight corners of 12 bytes take 96 bytes and 36
    // indices of 2 bytes take 72, which gives the offset 96 and the total of 168 written in the
    // JSON. These numbers have to change with the arrays.
    const std::uint16_t indices[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                       3, 7, 6, 3, 6, 2, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
    QByteArray buffer(reinterpret_cast<const char*>(positions), sizeof positions);
    buffer.append(reinterpret_cast<const char*>(indices), sizeof indices);
    // std::to_string prints six decimals: 0.0005 becomes 0.000500, but a half edge below about
    // 0.0000005 would be written as zero and the stated bounds would collapse.
    const std::string json =
        R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":168,"uri":"data:application/octet-stream;base64,)" +
        buffer.toBase64().toStdString() +
        R"("}],"bufferViews":[{"buffer":0,"byteLength":96},{"buffer":0,"byteOffset":96,"byteLength":72}],)"
        R"("accessors":[{"bufferView":0,"componentType":5126,"count":8,"type":"VEC3","min":[)" +
        std::to_string(-h) + "," + std::to_string(-h) + "," + std::to_string(-h) + R"(],"max":[)" + std::to_string(h) +
        "," + std::to_string(h) + "," + std::to_string(h) +
        R"(]},{"bufferView":1,"componentType":5123,"count":36,"type":"SCALAR"}],)"
        R"("meshes":[{"name":"Box","primitives":[{"attributes":{"POSITION":0},"indices":1}]}],)"
        R"("nodes":[{"name":"Box","mesh":0}],"scenes":[{"nodes":[0]}],"scene":0})";
    test::writeFileBytes(file, json);
}

// Sum of the three channel differences, from 0 for equal colours to 765 for black against white;
// alpha is ignored. (200, 40, 40) against (180, 60, 50) gives 20 + 20 + 10 = 50.
int colourDistance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

class EditorWindowPreviewTest : public orvane::test::XvfbWindowTest {
protected:
    // Static because it runs in the initializer of app_, while the fixture is still being
    // constructed.
    static app::AppOptions validatedOptions()
    {
        app::AppOptions options;
        options.validation = true;
        return options;
    }

    // Valid only after the test has set root_.
    QString file(const char* relative) const { return app::toQString(root_ / relative); }

    orvane::test::TempDir dir_;
    fs::path root_;
    app::AppContext app_{validatedOptions()};
};

TEST_F(EditorWindowPreviewTest, MaterialsAndModelsArePicturedAndWhatCannotBeShownGivesNone)
{
    auto project = Project::create(dir_.path() / "Demo", "Demo", ProjectTemplate::Empty);
    ASSERT_TRUE(project.has_value());
    root_ = project->rootDir();
    fs::create_directories(root_ / "Content" / "Models");
    MaterialAsset red;
    red.baseColor = {0.9f, 0.05f, 0.05f};
    ASSERT_TRUE(saveMaterial(red, root_ / "Content" / "Red.omat").has_value());
    writeBoxModel(root_ / "Content" / "Models" / "Tiny.gltf", 0.001f);
    // Well-formed, but its only node carries no mesh, so there is nothing to frame.
    test::writeFileBytes(root_ / "Content" / "Models" / "Empty.gltf",
                         R"({"asset":{"version":"2.0"},"nodes":[{"name":"Nothing"}],"scenes":[{"nodes":[0]}]})");
    test::writeFileBytes(root_ / "Content" / "Broken.oprefab", "{ not json");
    // Unlike the file above this one parses as JSON; it fails later, because an entity's name is a
    // number.
    test::writeFileBytes(root_ / "Content" / "Unplaceable.oprefab",
                         R"({"format":"orvane.prefab","version":1,"entities":[{"name":5}]})");
    EditorWindow window(app_, std::move(*project));
    ASSERT_NE(app_.renderer(), nullptr);

    const QImage material = window.renderPreview(file("Content/Red.omat"));
    ASSERT_EQ(material.size(), QSize(kPictureSide, kPictureSide));
    const QColor centre = material.pixelColor(kPictureSide / 2, kPictureSide / 2);
    // Only the ratio is checked, since lighting changes the exact values. The base colour has 18
    // times as much red as green, which leaves a wide margin.
    EXPECT_GT(centre.red(), 2 * centre.green()) << centre.name().toStdString();
    // Pixel (2, 2) lies in the corner, outside the sphere, and stands for the background.
    EXPECT_GT(colourDistance(centre, material.pixelColor(2, 2)), 60) << "the sphere stands out from the sky";

    const QImage tiny = window.renderPreview(file("Content/Models/Tiny.gltf"));
    ASSERT_EQ(tiny.size(), QSize(kPictureSide, kPictureSide));
    EXPECT_GT(colourDistance(tiny.pixelColor(kPictureSide / 2, kPictureSide / 2), tiny.pixelColor(2, 2)), 30)
        << "a millimetre box fills the middle rather than vanishing behind the near plane";

    // Missing.gltf is never written, so it covers a path with no file behind it.
    for (const char* none : {"Content/Models/Empty.gltf", "Content/Models/Missing.gltf", "Content/Broken.oprefab",
                             "Content/Unplaceable.oprefab"}) {
        SCOPED_TRACE(none);
        EXPECT_TRUE(window.renderPreview(file(none)).isNull());
    }
    app_.renderer()->waitIdle();
}

// The project picture taken on every save replaces a link standing at its file
// instead of writing the picture into whatever the link leads to.
TEST_F(EditorWindowPreviewTest, TheProjectPictureReplacesALinkAndLeavesItsTargetAlone)
{
    auto project = Project::create(dir_.path() / "Demo", "Demo", ProjectTemplate::Empty);
    ASSERT_TRUE(project.has_value());
    root_ = project->rootDir();
    const orvane::test::TempDir elsewhere;
    // Lies in a second temporary directory, outside the project, as a file that saving has no
    // business touching.
    const fs::path victim = elsewhere / "Picture.png";
    test::writeFileBytes(victim, "someone else's file");
    const fs::path picture = root_ / "Saved" / "Thumbnail.png";
    fs::create_directories(picture.parent_path());
    // Made before the window exists, so the first save already finds the link. The parent
    // directory has to be there first.
    fs::create_symlink(victim, picture);
    EditorWindow window(app_, std::move(*project));
    ASSERT_NE(app_.renderer(), nullptr);
    ASSERT_TRUE(window.saveScene());
    // Checks both halves: the link's target keeps its bytes, and the path itself is now something
    // other than a link.
    EXPECT_EQ(test::readFileBytes(victim), "someone else's file");
    EXPECT_FALSE(fs::is_symlink(picture));
    // Loading the file proves that a real picture took the link's place; a missing or unreadable
    // file would give a null image of size 0 x 0.
    EXPECT_EQ(QImage(app::toQString(picture)).size(), QSize(640, 360));
    app_.renderer()->waitIdle();
}

} // namespace
} // namespace orvane::editor
