// The editor viewport's frame as the renderer draws it on lavapipe, with validation
// on: a selected cube with its move handles, a point light's icon and the grid, from
// the client's own settings and camera. Two small captures: the frame as the editor
// shows it, and the same frame without grid and icons to compare against.

#include <cstdint>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include <orvane/editor/EditorContext.h>
#include <orvane/input/InputState.h>
#include <orvane/panels/EditorViewportClient.h>
#include <orvane/render/RenderContext.h>
#include <orvane/render/Renderer.h>
#include <orvane/scene/CameraComponent.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/test/WindowTest.h>

namespace orvane::editor {
namespace {

constexpr std::uint32_t kSide = 256;

struct Rgb {
    int r, g, b;
};

Rgb pixelAt(const render::CapturedImage& image, glm::vec2 pixel)
{
    const auto x = static_cast<std::uint32_t>(pixel.x);
    const auto y = static_cast<std::uint32_t>(pixel.y);
    const std::size_t at = (std::size_t(y) * image.width + x) * 4;
    return {image.pixels.at(at), image.pixels.at(at + 1), image.pixels.at(at + 2)};
}

int difference(Rgb a, Rgb b)
{
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

class EditorViewportPictureTest : public orvane::test::XvfbWindowTest {
protected:
    void SetUp() override
    {
        orvane::test::XvfbWindowTest::SetUp();
        render::RenderContextConfig config;
        config.validation = true;
        config.shaderDir = ORVANE_EDITOR_TEST_SHADER_DIR;
        ASSERT_NO_THROW(context = std::make_unique<render::RenderContext>(config));
        renderer = std::make_unique<render::Renderer>(*context);
    }
    void TearDown() override
    {
        renderer.reset();
        context.reset();
        orvane::test::XvfbWindowTest::TearDown();
    }

    // The pixel at which a world point appears.
    glm::vec2 pixelOf(const CameraView& view, const glm::vec3& world) const
    {
        const glm::vec4 clip = view.projection * view.view * glm::vec4(world, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        return (ndc * 0.5f + 0.5f) * float(kSide);
    }

    render::CapturedImage capture(const Scene& scene, const CameraView& view, const render::RenderSettings& settings)
    {
        auto image = renderer->capture(scene, view, {kSide, kSide}, settings);
        EXPECT_TRUE(image.has_value()) << (image ? "" : image.error().message);
        return image.value_or(render::CapturedImage{});
    }

    std::unique_ptr<render::RenderContext> context;
    std::unique_ptr<render::Renderer> renderer;
};

TEST_F(EditorViewportPictureTest, ShowsTheHandlesTheLightIconAndTheGrid)
{
    Scene scene("Picture");
    const Entity cube = scene.createEntity("Cube");
    scene.registry().emplace<MeshRendererComponent>(cube).baseColor = glm::vec3(0.5f);
    const Entity lamp = scene.createEntity("Lamp");
    scene.registry().emplace<LightComponent>(lamp).type = LightType::Point;
    scene.registry().get<TransformComponent>(lamp).position = {-2.0f, 1.5f, 0.0f};
    const Entity eye = scene.createEntity("Eye");
    scene.registry().emplace<CameraComponent>(eye);
    scene.registry().get<TransformComponent>(eye).position = {2.5f, 1.0f, -2.0f};

    EditorContext model;
    model.setScene(&scene, false);
    model.select(scene.uuidOf(cube));
    EditorViewportClient client(model);
    client.viewportSize = glm::vec2(float(kSide));
    InputState input;
    const CameraView view = client.viewportCamera(1.0f);
    client.viewportTick(0.0f, input, true);

    render::RenderSettings settings = client.viewportSettings();
    ASSERT_NE(settings.overlay, nullptr);
    ASSERT_NE(settings.sprites, nullptr);
    ASSERT_TRUE(settings.showGrid);
    settings.fxaa = false; // crisp edges for the pixel checks
    settings.bloom = false;
    const render::CapturedImage shown = capture(scene, view, settings);
    ASSERT_EQ(shown.pixels.size(), std::size_t(kSide) * kSide * 4);

    // The X handle's shaft, halfway along it.
    const float size = glm::length(view.position) * std::tan(view.fovY * 0.5f) * 0.3f;
    const Rgb shaft = pixelAt(shown, pixelOf(view, {0.44f * size, 0.0f, 0.0f}));
    EXPECT_GT(shaft.r, shaft.g + 60) << shaft.r << " " << shaft.g << " " << shaft.b;
    EXPECT_GT(shaft.r, shaft.b + 60);

    client.showGrid = false;
    client.showSceneIcons = false;
    client.viewportTick(0.0f, input, true);
    render::RenderSettings bare = client.viewportSettings();
    ASSERT_EQ(bare.sprites, nullptr);
    bare.fxaa = false;
    bare.bloom = false;
    const render::CapturedImage without = capture(scene, view, bare);
    ASSERT_EQ(without.pixels.size(), shown.pixels.size());

    const glm::vec2 lampPixel = pixelOf(view, {-2.0f, 1.5f, 0.0f});
    EXPECT_GT(difference(pixelAt(shown, lampPixel), pixelAt(without, lampPixel)), 60) << "the light's icon";

    // The grid lies on the ground: rows below the cube differ where its lines run.
    int gridPixels = 0;
    for (std::uint32_t y = kSide * 7 / 8; y < kSide; ++y) {
        for (std::uint32_t x = 0; x < kSide; ++x) {
            gridPixels += difference(pixelAt(shown, glm::vec2(x, y)), pixelAt(without, glm::vec2(x, y))) > 24 ? 1 : 0;
        }
    }
    EXPECT_GT(gridPixels, 100);
}

} // namespace
} // namespace orvane::editor
