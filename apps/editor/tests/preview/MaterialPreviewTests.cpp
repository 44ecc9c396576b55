// The thumbnail cache with a preview renderer on the real renderer, as the editor
// window hands it one: a material drawn on a sphere by an off-screen capture on
// lavapipe, with validation on (an error fails the test), ends up as the cache's
// preview and its PNG file.

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>

#include <glm/ext/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <orvane/appcommon/PathText.h>
#include <orvane/assets/AssetLibrary.h>
#include <orvane/assets/MaterialAsset.h>
#include <orvane/assets/MeshPrimitive.h>
#include <orvane/panels/ThumbnailCache.h>
#include <orvane/render/RenderContext.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/render/Renderer.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

namespace orvane::editor {
namespace {

// Both the capture and the expected PNG are this many pixels on each side, and the middle sample
// at 64, 64 is derived from it.
constexpr std::uint32_t kSide = 128;

// A sphere wearing the material under a sun, seen from the front.
QImage capturePreview(render::Renderer& renderer, AssetLibrary& assets, const QString& root, const QString& path)
{
    Scene scene("Preview");
    const Entity sphere = scene.createEntity("Preview");
    auto& mesh = scene.registry().emplace<MeshRendererComponent>(sphere);
    mesh.mesh = MeshPrimitive::Sphere;
    // The path is stored relative to the project folder, so root + "/Content/Red.omat" becomes
    // "Content/Red.omat"; the test opens its AssetLibrary on that same folder.
    mesh.material = QDir(root).relativeFilePath(path).toStdString();
    const Entity sun = scene.createEntity("Sun");
    scene.registry().emplace<LightComponent>(sun);
    scene.registry().get<TransformComponent>(sun).rotation = glm::vec3(-40.0f, 30.0f, 0.0f);
    // Runs after the sun's rotation is set, so the world transforms used for the capture include
    // it.
    scene.updateWorldTransforms();

    render::RenderSettings settings;
    settings.assets = &assets;
    // The preview is one capture with no later frame to correct it, so the material has to be
    // ready when it is drawn.
    settings.waitForAssets = true;
    const CameraView camera =
        makeCameraView(glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, 2.4f)), 40.0f, 0.05f, 1.0f);
    auto captured = renderer.capture(scene, camera, {kSide, kSide}, settings);
    if (!captured) {
        // A fatal ASSERT cannot be used in a function that returns a value, so the failure is
        // recorded here and a null image goes back.
        ADD_FAILURE() << captured.error().message;
        return {};
    }
    // This QImage only points into the captured pixels, at 128 * 4 = 512 bytes a row; copy() gives
    // the result its own memory before `captured` is destroyed.
    return QImage(captured->pixels.data(), int(captured->width), int(captured->height), int(captured->width) * 4,
                  QImage::Format_RGBA8888)
        .copy();
}

class MaterialPreviewTest : public orvane::test::XvfbWindowTest {
protected:
    QString root() const { return app::toQString(dir_.path()); }

    orvane::test::TempDir dir_;
};

TEST_F(MaterialPreviewTest, ARedMaterialPreviewIsRedInTheMiddleAndWrittenAsTheCacheFile)
{
    QDir(root()).mkpath("Content");
    const QString path = root() + "/Content/Red.omat";
    MaterialAsset red;
    red.baseColor = {0.9f, 0.05f, 0.05f};
    ASSERT_TRUE(saveMaterial(red, app::toPath(path)).has_value());

    render::RenderContextConfig config;
    config.validation = true;
    config.device.requirePresent = false;
    {
        // Locals are destroyed in reverse order, so the cache goes first, and with it the callback
        // that refers to the renderer and the library.
        render::RenderContext context(config);
        render::Renderer renderer(context);
        AssetLibrary assets(dir_.path());
        ThumbnailCache cache(root());
        int renders = 0;
        cache.setRenderer([&](const QString& file) {
            ++renders;
            return capturePreview(renderer, assets, root(), file);
        });
        // Must listen before processAll(), or the signal would be missed.
        QSignalSpy ready(&cache, &ThumbnailCache::previewReady);
        // The returned icon is ignored: asking for it gives processAll() its one file to render.
        cache.icon(QFileInfo(path));
        cache.processAll();
        EXPECT_EQ(renders, 1);
        ASSERT_EQ(ready.count(), 1);

        const QDir thumbnails(root() + "/Saved/Thumbnails");
        const QStringList files = thumbnails.entryList({"*.png"}, QDir::Files);
        ASSERT_EQ(files.size(), 1);
        // Read back from disk, so the checks below cover the written file.
        const QImage preview(thumbnails.filePath(files.front()));
        ASSERT_EQ(preview.size(), QSize(kSide, kSide));
        const QColor centre = preview.pixelColor(kSide / 2, kSide / 2);
        const QColor corner = preview.pixelColor(2, 2);
        EXPECT_GT(centre.red(), 2 * centre.green()) << centre.name().toStdString();
        EXPECT_GT(centre.red(), 2 * centre.blue()) << centre.name().toStdString();
        // Adds up the differences of the three channels: (200, 40, 40) against (60, 60, 60) gives
        // 140 + 20 + 20 = 180, above 60. An evenly filled image gives 0 and fails.
        EXPECT_GT(std::abs(centre.red() - corner.red()) + std::abs(centre.green() - corner.green()) +
                      std::abs(centre.blue() - corner.blue()),
                  60)
            << centre.name().toStdString() << " against " << corner.name().toStdString();
        // Waits for the GPU before the end of the block destroys the renderer and its context.
        renderer.waitIdle();
    }
}

} // namespace
} // namespace orvane::editor
