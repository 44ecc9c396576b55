// Shadows in whole frames captured on lavapipe with validation on: which shadow
// passes and images a frame gets under which settings, that a caster darkens the
// floor on its far side from the sun (through the cascades or the virtual shadow
// map) or from a shadowed spot light, and that virtual shadow pages stay drawn only
// from frames that were submitted.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <orvane/frame/RenderGraph.h>
#include <orvane/render/Renderer.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>

#include "FrameBuilder.h"
#include "scene/SceneRenderer.h"
#include "scene/ScenePictureTest.h"

namespace orvane::render::test {
namespace {

// Exact, case-sensitive match, so a pass called "SunShadowAtlas" would not count as "SunShadow";
// an empty list gives false.
bool namesInclude(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Settings small enough for lavapipe, with nothing but the shadows darkening the floor.
RenderSettings shadowTestSettings()
{
    // The shadow switches keep their defaults here. Tests that pass these settings on unchanged
    // count on shadows being on by default.
    RenderSettings settings;
    // This is the side of one cascade tile, not of the whole atlas.
    settings.shadowResolution = 256;
    settings.ssao = false;
    settings.bloom = false;
    settings.fxaa = false;
    return settings;
}

// Gives each test the same small picture of a cube on a floor, seen by one fixed camera, and turns
// floor points into pixel brightness. Tests compare captures that differ in one setting or light,
// so the materials and the camera have to stay the same between them.
class ShadowPictureTest : public ScenePictureTest {
protected:
    static constexpr std::uint32_t kWidth = 96;
    static constexpr std::uint32_t kHeight = 64;
    static constexpr glm::vec3 kGrey{0.6f, 0.6f, 0.6f};

    void SetUp() override
    {
        // The base fixture is set up first; only the camera is added on top of it.
        ScenePictureTest::SetUp();
        // Above and in front of the cube, looking down at it.
        camera = makeCameraView(glm::inverse(glm::lookAt(glm::vec3(0.0f, 4.0f, 1.0f), kCubeBase, {0.0f, 1.0f, 0.0f})),
                                60.0f, 0.05f, float(kWidth) / float(kHeight));
    }

    // A grey unit cube on a grey floor; the scene's sun, when asked for, comes low
    // from +X, so the cube's shadow falls towards -X.
    void buildCubeOnFloor(Scene& scene, bool sun)
    {
        // Starts from the cascades. A test that wants the virtual shadow map has to switch it on
        // after this call, or the choice is overwritten here.
        scene.environment().virtualShadowMaps = false;
        // The centre is half a unit above the base, so the unit cube rests on the floor at y = 0
        // instead of sinking into it.
        addMesh(scene, MeshPrimitive::Cube, kCubeBase + glm::vec3(0.0f, 0.5f, 0.0f), glm::vec3(1.0f), kGrey);
        addMesh(scene, MeshPrimitive::Plane, kCubeBase, glm::vec3(20.0f), kGrey);
        if (sun) {
            // Stays at its old value when no sun is asked for, so it belongs to the last scene
            // that was built with one.
            sunLight = scene.createEntity("Sun");
            scene.registry().emplace<LightComponent>(sunLight);
            // Pitching local -Z down by 25 degrees and turning it by 90 gives about (-0.91, -0.42,
            // 0). A cube of height 1 then throws a shadow 1 / tan(25), about 2.1 units, past its
            // far face.
            scene.registry().get<TransformComponent>(sunLight).rotation = {-25.0f, 90.0f, 0.0f};
        }
        scene.updateWorldTransforms();
    }

    // A light above the cube on its +X side, shining down past it towards -X.
    static Entity addLocalLight(Scene& scene, LightType type, bool castShadows)
    {
        const Entity entity = scene.createEntity("Lamp");
        LightComponent& light = scene.registry().emplace<LightComponent>(entity);
        light.type = type;
        light.intensity = 30.0f;
        light.castShadows = castShadows;
        TransformComponent& transform = scene.registry().get<TransformComponent>(entity);
        transform.position = kCubeBase + glm::vec3(2.5f, 2.0f, 0.0f);
        // The beam falls one unit for every two it travels. The straight line from the lamp to the
        // floor 1.2 units behind the cube's centre meets the cube's +X face at a height of about
        // 0.92, just under its top, so that floor point is hidden from the lamp.
        transform.rotation = {-26.6f, 90.0f, 0.0f};
        // Run again for the lamp, which did not exist when buildCubeOnFloor updated the
        // transforms.
        scene.updateWorldTransforms();
        return entity;
    }

    // The direction the light of `entity` shines, as the renderer derives it.
    static glm::vec3 shineDirection(const Scene& scene, Entity entity)
    {
        // Reads the stored world matrix, so the scene's transforms must be up to date. The light
        // shines along its local -Z; w = 0 leaves out the translation and the normalize removes
        // any scale.
        const glm::mat4& world = scene.registry().get<WorldTransformComponent>(entity).matrix;
        return glm::normalize(glm::vec3(world * glm::vec4(0.0f, 0.0f, -1.0f, 0.0f)));
    }

    CapturedImage capture(const Scene& scene, const RenderSettings& settings)
    {
        // Fixes the camera and the picture size, which floorBrightness relies on to find its
        // pixels.
        return ScenePictureTest::capture(scene, camera, kWidth, kHeight, settings);
    }

    // Brightness (r + g + b) of the pixel showing the floor point `world`.
    int floorBrightness(const CapturedImage& image, const glm::vec3& world) const
    {
        // The point has to lie in front of the camera, as the division by w has no guard.
        const glm::vec4 clip = camera.projection * camera.view * glm::vec4(world, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        // Maps -1..1 to 0..96 and cuts off the fraction. The camera looks straight at kCubeBase,
        // so that point has ndc of about (0, 0) and falls near pixel (48, 32), which starts at (32
        // * 96 + 48) * 4 = 12480 in the pixel array.
        const auto x = static_cast<std::uint32_t>((ndc.x * 0.5f + 0.5f) * float(kWidth));
        const auto y = static_cast<std::uint32_t>((ndc.y * 0.5f + 0.5f) * float(kHeight));
        // A failed EXPECT does not end the function, so the index below is clamped as well and
        // stays inside the image.
        EXPECT_LT(x, kWidth);
        EXPECT_LT(y, kHeight);
        const std::size_t at = (std::size_t(std::min(y, kHeight - 1)) * kWidth + std::min(x, kWidth - 1)) * 4;
        return image.pixels.at(at) + image.pixels.at(at + 1) + image.pixels.at(at + 2);
    }

    // A reference to the figures of the latest frame. A count that is to be compared with a later
    // frame must be copied before the next capture.
    const SceneDrawStats& stats() const { return renderer->stats().draw; }

    static constexpr glm::vec3 kCubeBase{0.0f, 0.0f, -3.0f};
    CameraView camera;
    Entity sunLight = nullEntity;
};

// Each case captures one frame and checks the decision in three places: the passes that ran, the
// images the frame used and the statistics. Both sun techniques need a sun and shadows switched
// on, and a frame uses at most one of them.
TEST_F(ShadowPictureTest, SunCascadesRunOnlyWithASunShadowsOnAndAResolutionAndDistance)
{
    struct Case {
        const char* name;
        bool sun;
        bool shadows;
        std::uint32_t resolution;
        float distance;
        bool virtualShadows; // the scene asks for the virtual shadow map
        bool cascades;
        bool virtualMap; // the virtual shadow map is used
    };
    // The first row is the working set-up, and the next four each take away one thing the cascades
    // need. The last three ask for the virtual shadow map, which replaces the cascades when it can
    // run and does not bring them back when it can't.
    const std::vector<Case> cases{
        {"sun, defaults", true, true, 256, 50.0f, false, true, false},
        {"no sun", false, true, 256, 50.0f, false, false, false},
        {"shadows off", true, false, 256, 50.0f, false, false, false},
        {"resolution 0", true, true, 0, 50.0f, false, false, false},
        {"distance 0", true, true, 256, 0.0f, false, false, false},
        {"the virtual shadow map instead", true, true, 256, 50.0f, true, false, true},
        {"the virtual shadow map without a sun", false, true, 256, 50.0f, true, false, false},
        {"the virtual shadow map with shadows off", true, false, 256, 50.0f, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene("Shadows");
        buildCubeOnFloor(scene, c.sun);
        // Comes after buildCubeOnFloor, which switches the virtual shadow map off.
        scene.environment().virtualShadowMaps = c.virtualShadows;
        RenderSettings settings = shadowTestSettings();
        settings.shadows = c.shadows;
        settings.shadowResolution = c.resolution;
        settings.shadowDistance = c.distance;
        capture(scene, settings);
        const std::vector<std::string>& passes = sceneRenderer->lastFramePasses();
        EXPECT_EQ(namesInclude(passes, "SunShadow"), c.cascades);
        EXPECT_EQ(namesInclude(sceneRenderer->lastFrameImages(), "SunShadowAtlas"), c.cascades);
        // The condition groups as (cascades or virtualMap), so either technique counts as sun
        // shadows.
        EXPECT_EQ(stats().sunShadowsUsed, c.cascades || c.virtualMap ? 1 : 0);
        EXPECT_EQ(stats().virtualShadowsUsed, c.virtualMap ? 1 : 0);
        EXPECT_EQ(namesInclude(passes, "VirtualShadowPageTable"), c.virtualMap);
        EXPECT_EQ(namesInclude(sceneRenderer->lastFrameImages(), "VirtualShadowPool"), c.virtualMap);
        // The scene holds no point or spot light, whatever the case.
        EXPECT_FALSE(namesInclude(passes, "LocalShadows"));
        if (c.cascades) {
            EXPECT_EQ(passes.front(), "SunShadow") << "shadows come before the depth pre-pass";
        }
    }
}

// Compares three pictures of the same floor points: without shadows, with shadows, and without a
// sun. The last gives the ambient level against which the darkness of the shadow is measured.
TEST_F(ShadowPictureTest, ACubeUnderALowSunDarkensTheFloorOnItsFarSide)
{
    Scene scene("Shadows");
    buildCubeOnFloor(scene, true);
    const glm::vec3 sun = shineDirection(scene, sunLight);
    ASSERT_LT(sun.x, -0.8f) << "the sun shines towards -X";
    ASSERT_LT(sun.y, -0.2f);
    // Dropping y leaves the heading of the sun along the floor, so both sample points stay on the
    // floor.
    const glm::vec3 across = glm::normalize(glm::vec3(sun.x, 0.0f, sun.z));
    // At 1.2 units from the centre the point is 0.7 past the cube's face at 0.5, well inside a
    // shadow about 2.1 units long.
    const glm::vec3 shadowSide = kCubeBase + across * 1.2f;
    const glm::vec3 sunSide = kCubeBase - across * 1.2f;

    RenderSettings settings = shadowTestSettings();
    settings.shadows = false;
    const CapturedImage unshadowed = capture(scene, settings);
    // Copied now, as the next capture replaces the statistics.
    const std::uint32_t drawsWithout = stats().draws;
    EXPECT_NEAR(floorBrightness(unshadowed, shadowSide), floorBrightness(unshadowed, sunSide), 30)
        << "without shadows the flat floor is lit alike on both sides";

    settings.shadows = true;
    const CapturedImage shadowed = capture(scene, settings);
    // The statistics are checked before the sunless scene is captured below, which would overwrite
    // them.
    EXPECT_EQ(stats().sunShadowsUsed, 1);
    EXPECT_EQ(stats().draws, drawsWithout + 8) << "the cube and the floor in each of the four cascades";

    // The shadow takes away (nearly) all the sun gives: the floor there is lit by the
    // ambient light alone, as in the same scene without a sun.
    Scene sunless("No sun");
    // The same cube and floor, so the only difference at the sample point is the missing sun.
    buildCubeOnFloor(sunless, false);
    const int ambient = floorBrightness(capture(sunless, settings), shadowSide);
    const int dark = floorBrightness(shadowed, shadowSide);
    const int lit = floorBrightness(shadowed, sunSide);
    // At most a quarter of the sun's share may remain. With ambient 100 and lit 300, for example,
    // the shadow has to be darker than 100 + 200 / 4 = 150.
    EXPECT_LT(dark - ambient, (lit - ambient) / 4) << "ambient " << ambient << ", dark " << dark << ", lit " << lit;
    EXPECT_NEAR(lit, floorBrightness(unshadowed, sunSide), 30) << "the sunny side keeps its light";

    // The eight cascade draws reach a threshold of 8 but the two visible draws do not:
    // only the cascades record in parallel, into the same picture.
    settings.parallelThreshold = 9;
    // With a threshold of 9 even the eight cascade draws fall short, so the whole frame is
    // recorded serially and serves as the reference.
    const CapturedImage serial = capture(scene, settings);
    EXPECT_EQ(stats().parallelRecording, 0);
    settings.parallelThreshold = 8;
    const CapturedImage parallel = capture(scene, settings);
    EXPECT_EQ(stats().parallelRecording, 1);
    // Compared exactly, with no tolerance: splitting the recording must not change the order or
    // the state of the draws in a way that shows.
    EXPECT_EQ(parallel.pixels, serial.pixels);
}

// The local pass needs the light's own castShadows and the global setting together; the last two
// rows each take one of them away.
TEST_F(ShadowPictureTest, LocalShadowsRunOnlyForShadowedPointAndSpotLights)
{
    struct Case {
        const char* name;
        LightType type;
        bool castShadows;
        bool shadows;
        bool pass;
    };
    const std::vector<Case> cases{
        {"shadowed spot light", LightType::Spot, true, true, true},
        {"shadowed point light", LightType::Point, true, true, true},
        {"spot light without shadows", LightType::Spot, false, true, false},
        {"shadows off", LightType::Point, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene("Lamp");
        // Without a sun, so any sun shadow pass seen below would be wrong.
        buildCubeOnFloor(scene, false);
        addLocalLight(scene, c.type, c.castShadows);
        RenderSettings settings = shadowTestSettings();
        settings.shadows = c.shadows;
        capture(scene, settings);
        const std::vector<std::string>& passes = sceneRenderer->lastFramePasses();
        EXPECT_EQ(namesInclude(passes, "LocalShadows"), c.pass);
        EXPECT_EQ(namesInclude(sceneRenderer->lastFrameImages(), "LocalShadowAtlas"), c.pass);
        EXPECT_FALSE(namesInclude(passes, "SunShadow"));
        EXPECT_EQ(stats().sunShadowsUsed, 0);
    }
}

// For each light type the same lamp is captured with castShadows off and then on, so the change
// behind the cube can come from nothing but its shadow.
TEST_F(ShadowPictureTest, AShadowedSpotOrPointLightDarkensTheFloorBehindACube)
{
    const glm::vec3 behind = kCubeBase + glm::vec3(-1.2f, 0.0f, 0.0f);
    const glm::vec3 inFront = kCubeBase + glm::vec3(1.2f, 0.0f, 0.0f);
    const RenderSettings settings = shadowTestSettings();
    Scene unlit("Dark");
    buildCubeOnFloor(unlit, false);
    // The light that is left when no lamp shines, used as the zero level for both light types.
    const int ambient = floorBrightness(capture(unlit, settings), behind);

    struct Case {
        const char* name;
        LightType type;
        std::uint32_t viewDraws; // the cube and the floor in the views that see them
    };
    // The spot light has one view, which sees both objects. A point light has six, and drawing
    // both objects in each would make 12, so the 8 expected here also shows that views skip
    // objects they can't see.
    const std::vector<Case> cases{{"spot light", LightType::Spot, 2}, {"point light", LightType::Point, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene("Lamp");
        buildCubeOnFloor(scene, false);
        const Entity lamp = addLocalLight(scene, c.type, false);
        const CapturedImage open = capture(scene, settings);
        const std::uint32_t drawsWithout = stats().draws;
        // Makes the later comparison meaningful. If the lamp did not reach this point, there would
        // be no light for the shadow to take away.
        ASSERT_GT(floorBrightness(open, behind), ambient + 60) << "the lamp lights the floor behind the cube";

        // Only the flag changes; the lamp has not moved, so the transforms need no update.
        scene.registry().get<LightComponent>(lamp).castShadows = true;
        const CapturedImage shadowed = capture(scene, settings);
        EXPECT_TRUE(namesInclude(sceneRenderer->lastFramePasses(), "LocalShadows"));
        EXPECT_EQ(stats().draws, drawsWithout + c.viewDraws);
        const int dark = floorBrightness(shadowed, behind);
        EXPECT_LT(dark - ambient, (floorBrightness(open, behind) - ambient) / 4)
            << "ambient " << ambient << ", dark " << dark;
        // Guards against a shadow that covers the lit side too, which the darkness check alone
        // would accept.
        EXPECT_NEAR(floorBrightness(shadowed, inFront), floorBrightness(open, inFront), 30) << "in front of the cube";
    }
}

// Builds frames with a scene renderer and, when asked, adds a pass whose recording
// throws, as a failing frame would.
class FailingFrameBuilder final : public FrameBuilder {
public:
    // The scene renderer is a member, so it is destroyed together with this builder.
    explicit FailingFrameBuilder(RenderContext& context) : scene(context) {}

    SceneDrawStats build(RenderGraph& graph, FrameResources& frame, const Scene& drawn, const CameraView& view,
                         const RenderSettings& settings, RGImage output, gpu::Format outputFormat, VkExtent2D extent,
                         double time) override
    {
        // The scene is built first, so the shadow pages of this frame are already chosen and their
        // passes added before the failing pass joins the graph.
        const SceneDrawStats stats =
            scene.build(graph, frame, drawn, view, settings, output, outputFormat, extent, time);
        if (failNextFrame) {
            // Cleared at once, so one request spoils one frame and the next builds normally.
            failNextFrame = false;
            // Declares no resources. The exception comes while the graph records its passes, after
            // build has returned, and so after the scene renderer has planned its pages.
            graph.addPass(
                "Failing", [](PassBuilder&) {}, [](PassContext&) { throw std::runtime_error("recording failed"); });
        }
        return stats;
    }

    // Must be passed on: this call tells the scene renderer whether the frame it built was
    // submitted, and so whether the pages drawn in it can be kept.
    void frameSubmitted(bool submitted) override { scene.frameSubmitted(submitted); }

    // Public so that the test can point the fixture's sceneRenderer at it.
    SceneRenderer scene;
    bool failNextFrame = false;
};

// The cascade picture serves as the reference for the same scene drawn with virtual pages. A
// second, unchanged frame then checks that the pages are reused.
TEST_F(ShadowPictureTest, TheVirtualShadowMapDarkensTheFloorWhereTheCascadesDo)
{
    Scene scene("Shadows");
    buildCubeOnFloor(scene, true);
    const glm::vec3 sun = shineDirection(scene, sunLight);
    const glm::vec3 across = glm::normalize(glm::vec3(sun.x, 0.0f, sun.z));
    const glm::vec3 shadowSide = kCubeBase + across * 1.2f;
    const glm::vec3 sunSide = kCubeBase - across * 1.2f;
    RenderSettings settings = shadowTestSettings();
    settings.vsmPageBudget = 0; // every page the view needs in the first frame

    const CapturedImage cascades = capture(scene, settings);
    ASSERT_EQ(stats().virtualShadowsUsed, 0);
    // Takes off the eight cascade draws, the cube and the floor in four cascades, which leaves
    // what the frame costs without shadows.
    const std::uint32_t drawsWithoutShadows = stats().draws - 8;

    scene.environment().virtualShadowMaps = true;
    const CapturedImage first = capture(scene, settings);
    const std::vector<std::string>& passes = sceneRenderer->lastFramePasses();
    // Stops the test here if there are fewer passes, as the next lines index the first three.
    ASSERT_GE(passes.size(), 3u);
    EXPECT_EQ(passes[0], "VirtualShadowPageTable");
    EXPECT_EQ(passes[1], "VirtualShadowPages");
    EXPECT_EQ(passes[2], "DepthPrepass");
    EXPECT_FALSE(namesInclude(passes, "SunShadow"));
    EXPECT_TRUE(namesInclude(sceneRenderer->lastFrameImages(), "VirtualShadowPool"));
    EXPECT_TRUE(namesInclude(sceneRenderer->lastFrameImages(), "VirtualShadowPageTable"));
    EXPECT_FALSE(namesInclude(sceneRenderer->lastFrameImages(), "SunShadowAtlas"));
    EXPECT_EQ(stats().sunShadowsUsed, 1);
    EXPECT_EQ(stats().virtualShadowsUsed, 1);
    EXPECT_GT(stats().vsmResidentPages, 0u);
    // The first frame starts with no drawn pages and has no budget to hold any back, so every
    // resident page is drawn in it and none comes from the cache.
    EXPECT_EQ(stats().vsmRenderedPages, stats().vsmResidentPages);
    EXPECT_EQ(stats().vsmCachedPages, 0u);
    // Each page: its clear, then the casters over it.
    EXPECT_GT(stats().draws, drawsWithoutShadows + stats().vsmRenderedPages);

    const int cascadeDark = floorBrightness(cascades, shadowSide);
    const int cascadeLit = floorBrightness(cascades, sunSide);
    const int dark = floorBrightness(first, shadowSide);
    const int lit = floorBrightness(first, sunSide);
    // The shadow has to pass the midpoint between the lit floor and the cascades' shadow. With lit
    // 300 and cascadeDark 100, dark must be below 200.
    EXPECT_LT(dark, lit - (lit - cascadeDark) / 2) << "dark " << dark << ", lit " << lit;
    EXPECT_NEAR(dark, cascadeDark, 30);
    EXPECT_NEAR(lit, cascadeLit, 30);

    // Nothing moved: the pages drawn into the pool are read again, none drawn.
    const CapturedImage second = capture(scene, settings);
    EXPECT_FALSE(namesInclude(sceneRenderer->lastFramePasses(), "VirtualShadowPages"));
    // The page table pass still runs when no page needs drawing; only the page pass drops out.
    EXPECT_TRUE(namesInclude(sceneRenderer->lastFramePasses(), "VirtualShadowPageTable"));
    EXPECT_EQ(stats().vsmRenderedPages, 0u);
    EXPECT_EQ(stats().vsmCachedPages, stats().vsmResidentPages);
    EXPECT_EQ(second.pixels, first.pixels);
}

// The first frame plans its pages and then throws while recording, so they never reach the pool.
// The next frame has to draw them again instead of taking them as cached.
TEST_F(ShadowPictureTest, PagesOfAFrameThatFailedToRecordAreDrawnByTheNextFrame)
{
    // The fixture's renderer is destroyed before its replacement is built on the same context.
    renderer.reset();
    auto builder = std::make_unique<FailingFrameBuilder>(*context);
    // Taken before the move below, which leaves builder null. The object itself lives on inside
    // the renderer, so the reference stays valid as long as that does.
    FailingFrameBuilder& failing = *builder;
    sceneRenderer = &failing.scene;
    renderer = std::make_unique<Renderer>(*context, std::move(builder));

    Scene scene("Shadows");
    buildCubeOnFloor(scene, true);
    scene.environment().virtualShadowMaps = true;
    RenderSettings settings = shadowTestSettings();
    settings.vsmPageBudget = 0;
    const glm::vec3 sun = shineDirection(scene, sunLight);
    const glm::vec3 across = glm::normalize(glm::vec3(sun.x, 0.0f, sun.z));

    failing.failNextFrame = true;
    EXPECT_THROW(static_cast<void>(renderer->capture(scene, camera, {kWidth, kHeight}, settings)), std::runtime_error);
    // The statistics of the failed frame can still be read after the throw. The count is copied
    // because the next capture replaces it.
    const std::uint32_t resident = stats().vsmResidentPages;
    ASSERT_GT(stats().vsmRenderedPages, 0u);

    const CapturedImage image = capture(scene, settings);
    // The scene and the camera are unchanged, so the same pages are needed, and all of them must
    // be drawn.
    EXPECT_EQ(stats().vsmRenderedPages, resident) << "the failed frame's pages are drawn again";
    EXPECT_EQ(stats().vsmCachedPages, 0u);
    // Checks the picture as well as the counts: pages marked as drawn but never filled would leave
    // no shadow on the floor.
    EXPECT_LT(floorBrightness(image, kCubeBase + across * 1.2f),
              floorBrightness(image, kCubeBase - across * 1.2f) - 60);

    capture(scene, settings);
    EXPECT_EQ(stats().vsmRenderedPages, 0u) << "a submitted frame's pages stay drawn";
}

} // namespace
} // namespace orvane::render::test
