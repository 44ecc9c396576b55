// Whole frames of the scene renderer captured on lavapipe, with validation and
// synchronisation validation on: the frame's passes in order under their conditions,
// the draw count, and the picture of an empty scene and of a small lit scene.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <glm/ext/matrix_transform.hpp>
#include <glm/trigonometric.hpp>
#include <gtest/gtest.h>

#include <orvane/assets/AssetLibrary.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/test/TempDir.h>

#include "environment/HdrTestFiles.h"
#include "scene/ScenePictureTest.h"

namespace orvane::render::test {
namespace {

// A red unit cube 3 m ahead standing on a grey plane, under a sun from above and behind.
void buildRedCubeOnGreyPlane(Scene& scene)
{
    // The cube's centre is at the camera's height of 0.5 m, so the middle pixel of a frame taken
    // from the default cameraPosition lands on the front face at z = -2.5.
    addMesh(scene, MeshPrimitive::Cube, {0.0f, 0.5f, -3.0f}, glm::vec3(1.0f), {0.8f, 0.04f, 0.04f});
    addMesh(scene, MeshPrimitive::Plane, {0.0f, 0.0f, -3.0f}, glm::vec3(20.0f), {0.5f, 0.5f, 0.5f});
    const Entity sun = scene.createEntity("Sun");
    scene.registry().emplace<LightComponent>(sun);
    scene.registry().get<TransformComponent>(sun).rotation = {-50.0f, 20.0f, 0.0f};
    // addMesh and the rotation above change local transforms without updating world transforms, so
    // this has to come last, after every edit and before the scene is captured.
    scene.updateWorldTransforms();
}

// Each case gives a frame size and settings, and the test compares the exact pass list, the draw
// count and the images that the renderer reports for that frame. With no meshes, what remains in
// the draw count comes from the full-screen passes.
TEST_F(ScenePictureTest, AnEmptySceneRunsThePassesItsSizeAndSettingsCallFor)
{
    // Three bloom levels take three passes down and two back up, ending at BloomUp1, so n levels
    // give 2n - 1 passes: 5 here, and 1 when a single level leaves just BloomDown0.
    const std::vector<std::string> bloom3{"BloomDown0", "BloomDown1", "BloomDown2", "BloomUp2", "BloomUp1"};
    // Builds an expected list from the three passes that open each of these frames, then the bloom
    // part, then the tail that ends in Tonemap or FXAA. The order matters, because the vectors are
    // compared element by element.
    const auto passes = [](std::vector<std::string> middle, std::vector<std::string> tail) {
        std::vector<std::string> all{"DepthPrepass", "Sky", "Opaque"};
        all.insert(all.end(), middle.begin(), middle.end());
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    struct Case {
        const char* name;
        std::uint32_t width, height;
        bool fxaa;
        float bloomIntensity;
        std::vector<std::string> passes;
        std::uint32_t draws;
    };
    // In the draw sums, 2 stands for Sky and Tonemap, followed by one draw per bloom pass and one
    // for FXAA: the defaults at 64 x 64 give 2 + 5 + 1 = 8. DepthPrepass and Opaque run without
    // adding draws, as there is no mesh. The sizes bracket the lower limit of bloom: a shorter
    // side of 16 still gets one level, while 15 gets none, however long the other side is.
    const std::vector<Case> cases{
        {"64 x 64, defaults", 64, 64, true, 0.05f, passes(bloom3, {"Tonemap", "FXAA"}), 2 + 5 + 1},
        {"without FXAA", 64, 64, false, 0.05f, passes(bloom3, {"Tonemap"}), 2 + 5},
        {"16 x 16: one bloom level", 16, 16, true, 0.05f, passes({"BloomDown0"}, {"Tonemap", "FXAA"}), 2 + 1 + 1},
        {"15 x 200: no bloom level", 15, 200, true, 0.05f, passes({}, {"Tonemap", "FXAA"}), 2 + 1},
        {"bloom intensity 0", 64, 64, true, 0.0f, passes({}, {"Tonemap", "FXAA"}), 2 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene("Empty");
        scene.environment().bloomIntensity = c.bloomIntensity;
        RenderSettings settings;
        settings.fxaa = c.fxaa;
        const CapturedImage image = capture(scene, c.width, c.height, settings);
        // Four bytes per pixel with no row padding, which pixel() relies on when it computes its
        // offsets. The check is fatal because the reads below need a full image.
        ASSERT_EQ(image.pixels.size(), std::size_t(c.width) * c.height * 4);
        EXPECT_EQ(sceneRenderer->lastFramePasses(), c.passes);
        EXPECT_EQ(renderer->stats().draw.draws, c.draws);
        EXPECT_EQ(renderer->stats().draw.ssaoUsed, 0) << "nothing drawn, no occlusion";
        const std::vector<std::string>& images = sceneRenderer->lastFrameImages();
        // The LDR image exists just when FXAA runs, since Tonemap then needs somewhere to write
        // that FXAA can read. Without FXAA, Tonemap is the last pass and no such image is made.
        EXPECT_EQ(std::count(images.begin(), images.end(), "LDR"), c.fxaa ? 1 : 0);
        EXPECT_EQ(std::count(images.begin(), images.end(), "SceneColorHDR"), 1);
        EXPECT_EQ(std::count(images.begin(), images.end(), "SceneDepth"), 1);

        // Looking at the horizon: the zenith's deep blue at the top, the pale horizon in the middle.
        const Rgb top = pixel(image, c.width / 2, 0);
        const Rgb middle = pixel(image, c.width / 2, c.height / 2);
        // Comparing how far blue exceeds red in the two pixels, instead of absolute colours, keeps
        // the test independent of exposure. The 10 is a margin in 8-bit steps.
        EXPECT_GT(top.b - top.r, middle.b - middle.r + 10);
    }
}

// Checks the statistics, the pass list and a few telling pixels of a lit frame, then captures
// again to show that nothing carried over from one frame changes the next.
TEST_F(ScenePictureTest, ARedCubeOnAGreyPlaneUnderTheSunDrawsTheSameBytesTwice)
{
    Scene scene("Cube");
    buildRedCubeOnGreyPlane(scene);
    constexpr std::uint32_t side = 64;
    RenderSettings settings;
    settings.shadows = false; // the frame without its shadow passes (ShadowPictureTests.cpp)
    const CapturedImage image = capture(scene, side, side, settings);
    ASSERT_EQ(image.pixels.size(), side * side * 4u);
    const SceneDrawStats& stats = renderer->stats().draw;
    EXPECT_EQ(stats.visibleObjects, 2u);
    EXPECT_EQ(stats.triangles, 12u + 2u) << "the cube and the plane";
    EXPECT_EQ(stats.ssaoUsed, 1);
    // Sky and Tonemap make 2, the two meshes are each drawn in DepthPrepass and again in Opaque
    // for 4, bloom adds 5 and FXAA 1, 12 in all. SSAO and SSAOBlur are in the pass list but add
    // nothing to this count. Triangles, by contrast, are counted once per mesh, not once per pass.
    EXPECT_EQ(stats.draws, 2u + 2u * 2u + 5u + 1u);
    EXPECT_EQ(sceneRenderer->lastFramePasses(),
              (std::vector<std::string>{"DepthPrepass", "SSAO", "SSAOBlur", "Sky", "Opaque", "BloomDown0", "BloomDown1",
                                        "BloomDown2", "BloomUp2", "BloomUp1", "Tonemap", "FXAA"}));

    // The red face has to lead both other channels by more than 60, so a grey or sky-coloured
    // pixel cannot pass.
    const Rgb centre = pixel(image, side / 2, side / 2);
    EXPECT_GT(centre.r, centre.g + 60);
    EXPECT_GT(centre.r, centre.b + 60);
    for (const std::uint32_t x : {0u, side - 1}) {
        const Rgb corner = pixel(image, x, 0);
        EXPECT_GT(corner.b, corner.r + 20) << "sky in the top corner " << x;
    }
    // Row 61 looks down steeply enough to meet the ground about 0.94 m ahead, well in front of the
    // cube's face at 2.5 m, so the pixel shows bare plane. The tolerance of 25 leaves room for a
    // tint from the sun and the sky.
    const Rgb floor = pixel(image, side / 2, side - 3);
    EXPECT_LT(std::abs(floor.r - floor.g), 25) << "grey floor";
    EXPECT_LT(std::abs(floor.g - floor.b), 25) << "grey floor";
    EXPECT_GT(floor.g, 40);

    // The comparison is exact, byte for byte. The first image was returned by value, so the second
    // capture cannot overwrite it.
    EXPECT_EQ(capture(scene, side, side, settings).pixels, image.pixels);
}

// A sun whose light travels towards the camera and down, so it stands 20 degrees above
// the horizon straight ahead; `behind` turns it round to stand behind the camera.
void addSunAhead(Scene& scene, bool behind = false)
{
    const Entity sun = scene.createEntity("Sun");
    scene.registry().emplace<LightComponent>(sun);
    // An unrotated light shines along -Z, the way the default camera looks, so a yaw of 0 puts the
    // sun behind the camera and 180 turns its light to face the camera. The pitch of -20 tilts the
    // light downwards in both cases.
    scene.registry().get<TransformComponent>(sun).rotation = {-20.0f, behind ? 0.0f : 180.0f, 0.0f};
    // Refreshes the whole scene, so meshes added before this call are covered too. Anything added
    // or moved afterwards needs another call.
    scene.updateWorldTransforms();
}

// Runs each effect on both sides of its conditions, then checks which passes and images appeared
// and which image the later passes sample.
TEST_F(ScenePictureTest, SunShaftsAndDepthOfFieldRunOnlyWhenTheyShowAndBloomThenReadTheBlur)
{
    struct Case {
        const char* name;
        bool sun, sunBehind;
        float sunShafts, dofBlur;
        bool shafts, blur;
    };
    // Shafts need a sun, a strength above 0 and the sun in front of the camera; failing one of
    // these drops both shaft passes. The blur threshold is strict: 0.5 runs nothing and 0.51 runs
    // the pass.
    const std::vector<Case> cases{
        {"shafts without a sun", false, false, 1.0f, 0.0f, false, false},
        {"sun without shafts", true, false, 0.0f, 0.0f, false, false},
        {"negative shafts", true, false, -1.0f, 0.0f, false, false},
        {"sun behind the camera", true, true, 1.0f, 0.0f, false, false},
        {"sun ahead with shafts", true, false, 1.0f, 0.0f, true, false},
        {"blur of half a pixel", false, false, 0.0f, 0.5f, false, false},
        {"blur just above half a pixel", false, false, 0.0f, 0.51f, false, true},
        {"both", true, false, 0.5f, 100.0f, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene("Effects");
        scene.environment().bloomIntensity = 0.05f;
        scene.environment().sunShafts = c.sunShafts;
        scene.environment().dofBlur = c.dofBlur;
        if (c.sun) {
            addSunAhead(scene, c.sunBehind);
        }
        RenderSettings settings;
        settings.shadows = false;
        capture(scene, 16, 16, settings); // one bloom level

        // The order is part of the contract: shafts are added before the depth of field, so they
        // are blurred with the scene, and both come before bloom and Tonemap.
        std::vector<std::string> expected{"DepthPrepass", "Sky", "Opaque"};
        if (c.shafts) {
            expected.insert(expected.end(), {"SunShafts", "SunShaftsAdd"});
        }
        if (c.blur) {
            expected.push_back("DepthOfField");
        }
        expected.insert(expected.end(), {"BloomDown0", "Tonemap", "FXAA"});
        const std::vector<std::string>& passes = sceneRenderer->lastFramePasses();
        EXPECT_EQ(passes, expected);
        const std::vector<std::string>& images = sceneRenderer->lastFrameImages();
        EXPECT_EQ(std::count(images.begin(), images.end(), "SunShafts"), c.shafts ? 1 : 0);
        EXPECT_EQ(std::count(images.begin(), images.end(), "DepthOfField"), c.blur ? 1 : 0);
        // Sky and Tonemap, one bloom level and FXAA: 4 in each case, with or without the effects.
        EXPECT_EQ(renderer->stats().draw.draws, 2u + 1u + 1u) << "the effects add no draws";

        // The depth of field writes an image of its own, which replaces SceneColorHDR as the input
        // of later passes. The shafts are added into SceneColorHDR itself, so they alone do not
        // change the name.
        const std::string colour = c.blur ? "DepthOfField" : "SceneColorHDR";
        for (const char* reader : {"BloomDown0", "Tonemap"}) {
            const auto at = std::find(passes.begin(), passes.end(), reader);
            ASSERT_NE(at, passes.end());
            // lastFrameSamples() runs parallel to lastFramePasses(): entry i lists the images that
            // pass i samples. The assertion above keeps a missing pass from turning into an index
            // past the end.
            const std::vector<std::string>& sampled =
                sceneRenderer->lastFrameSamples().at(std::size_t(at - passes.begin()));
            EXPECT_EQ(std::count(sampled.begin(), sampled.end(), colour), 1) << reader;
            EXPECT_EQ(sampled.front(), colour) << reader;
        }
    }
}

// Captures one scene twice, with sunShafts as the sole change in between, and compares a window of
// pixels around the sun's computed position.
TEST_F(ScenePictureTest, SunShaftsBrightenTheSkyAroundTheSun)
{
    // The ground hides the lower half; the sun stands above it, ahead.
    Scene scene("Shafts");
    addMesh(scene, MeshPrimitive::Plane, {0.0f, 0.0f, -20.0f}, glm::vec3(60.0f), {0.3f, 0.3f, 0.3f});
    addSunAhead(scene);
    RenderSettings settings;
    settings.shadows = false;
    constexpr std::uint32_t side = 64;
    const CapturedImage without = capture(scene, side, side, settings);
    scene.environment().sunShafts = 1.0f;
    const CapturedImage with = capture(scene, side, side, settings);
    const std::vector<std::string>& passes = sceneRenderer->lastFramePasses();
    // Without this check, a frame whose shafts never ran would show up just as a puzzling
    // brightness failure below.
    ASSERT_EQ(std::count(passes.begin(), passes.end(), "SunShaftsAdd"), 1);

    // Where the sun is on screen: 20 degrees up in a 60-degree view from 0.5 m up.
    const glm::vec3 toSun(0.0f, std::sin(glm::radians(20.0f)), -std::cos(glm::radians(20.0f)));
    // The sun is a direction, so the camera's height drops out: tan 20° / tan 30° is about 0.63,
    // negative because row 0 is at the top. That gives (-0.63 × 0.5 + 0.5) × 64 ≈ 11.8, so sunRow
    // is 11.
    const float ndcY = -(toSun.y / -toSun.z) / std::tan(glm::radians(30.0f));
    const auto sunRow = static_cast<std::uint32_t>((ndcY * 0.5f + 0.5f) * side);
    const auto brightness = [&](const CapturedImage& image, std::uint32_t x, std::uint32_t y) {
        const Rgb p = pixel(image, x, y);
        return p.r + p.g + p.b;
    };
    int brighter = 0;
    int window = 0;
    // Rows 5 to 17 and columns 26 to 38, 13 x 13 = 169 pixels. The row is unsigned, so a sun
    // higher than row 6 would make sunRow - 6 wrap round.
    for (std::uint32_t y = sunRow - 6; y <= sunRow + 6; ++y) {
        for (std::uint32_t x = side / 2 - 6; x <= side / 2 + 6; ++x) {
            ++window;
            EXPECT_GE(brightness(with, x, y), brightness(without, x, y)) << x << ", " << y;
            // Gains of up to 6 over the three summed channels do not count as brighter. More than
            // 169 / 2 = 84 pixels have to pass that mark.
            brighter += brightness(with, x, y) > brightness(without, x, y) + 6 ? 1 : 0;
        }
    }
    EXPECT_GT(brighter, window / 2) << "most of the sky around the sun gains light";
}

// Measures the same two edges with and without the blur. Each edge is judged against its own sharp
// contrast, so lighting and distance do not enter into the result.
TEST_F(ScenePictureTest, DepthOfFieldBlursAnEdgeFarFromTheFocusAndKeepsOneAtItSharp)
{
    // A white and a black box meeting at a vertical edge 3.75 m ahead on the left, and a
    // large pair meeting 29.5 m ahead on the right, both across the middle row.
    Scene scene("Focus");
    const glm::vec3 white(0.9f);
    const glm::vec3 black(0.02f);
    // The boxes are 1.75 wide, so white spans x from -4 to -2.25 and black from -2.25 to -0.5,
    // with front faces at z = -4 + 0.25 = -3.75. The far pair likewise meets at x = 17.5, z =
    // -29.5.
    addMesh(scene, MeshPrimitive::Cube, {-3.125f, 0.5f, -4.0f}, {1.75f, 1.5f, 0.5f}, white);
    addMesh(scene, MeshPrimitive::Cube, {-1.375f, 0.5f, -4.0f}, {1.75f, 1.5f, 0.5f}, black);
    addMesh(scene, MeshPrimitive::Cube, {11.25f, 0.5f, -30.0f}, {12.5f, 10.0f, 1.0f}, white);
    addMesh(scene, MeshPrimitive::Cube, {23.75f, 0.5f, -30.0f}, {12.5f, 10.0f, 1.0f}, black);
    const Entity sun = scene.createEntity("Sun"); // from behind the camera onto the faces
    scene.registry().emplace<LightComponent>(sun);
    scene.updateWorldTransforms();
    // The near edge is 0.25 m from the focus distance, well within the range of 2, and the far
    // edge is 25.5 m beyond it.
    scene.environment().focusDistance = 4.0f;
    scene.environment().focusRange = 2.0f;

    RenderSettings settings;
    settings.shadows = false;
    // Occlusion, bloom and FXAA would alter the edges themselves. With bloom and FXAA off,
    // DepthOfField and Tonemap are also the last two passes, as checked below.
    settings.ssao = false;
    settings.bloom = false;
    settings.fxaa = false;
    constexpr std::uint32_t width = 128;
    constexpr std::uint32_t height = 64;
    // Where the edges fall: x / (distance × tan 30° × aspect) in ndc.
    const auto column = [&](float x, float distance) {
        const float ndc = x / (distance * std::tan(glm::radians(30.0f)) * 2.0f);
        return static_cast<int>((ndc * 0.5f + 0.5f) * float(width));
    };
    // Near: -2.25 / (3.75 × 0.577 × 2) ≈ -0.52, which is column 30. Far: 17.5 / (29.5 × 0.577 × 2)
    // ≈ 0.51, column 96. The 2 is the aspect of 128 x 64.
    const int nearEdge = column(-2.25f, 3.75f);
    const int farEdge = column(17.5f, 29.5f);
    // The steepest step between neighbours across an edge in the middle row.
    const auto edgeContrast = [&](const CapturedImage& image, int edge) {
        // Blurring spreads the same total change over more pixels, so the largest single step
        // falls. Looking at twelve neighbouring pairs tolerates an edge that lands a few columns
        // off.
        int steepest = 0;
        for (int x = edge - 6; x < edge + 6; ++x) {
            const Rgb a = pixel(image, std::uint32_t(x), height / 2);
            const Rgb b = pixel(image, std::uint32_t(x + 1), height / 2);
            steepest = std::max(steepest, std::abs((a.r + a.g + a.b) - (b.r + b.g + b.b)));
        }
        return steepest;
    };

    const CapturedImage sharp = capture(scene, width, height, settings);
    scene.environment().dofBlur = 8.0f;
    const CapturedImage blurred = capture(scene, width, height, settings);
    EXPECT_EQ(sceneRenderer->lastFramePasses().back(), "Tonemap");
    EXPECT_EQ(sceneRenderer->lastFramePasses().at(sceneRenderer->lastFramePasses().size() - 2), "DepthOfField");

    const int nearSharp = edgeContrast(sharp, nearEdge);
    const int farSharp = edgeContrast(sharp, farEdge);
    // A floor for the reference values: with little contrast to begin with, the ratios below would
    // say nothing.
    ASSERT_GT(nearSharp, 150) << "a lit white face against a dark one";
    ASSERT_GT(farSharp, 150);
    // Multiplying before dividing keeps the integer arithmetic meaningful, as 9 / 10 alone would
    // be 0. A sharp step of 200 allows no less than 180 here and has to fall below 80 at the far
    // edge.
    EXPECT_GE(edgeContrast(blurred, nearEdge), nearSharp * 9 / 10) << "in focus: as sharp as without the blur";
    EXPECT_LT(edgeContrast(blurred, farEdge), farSharp * 4 / 10) << "far behind the focus: blurred";
}

TEST_F(ScenePictureTest, DrawListsFromTheParallelThresholdOnRecordInParallelAndDrawTheSamePicture)
{
    // Four meshes in a row: four draws that no instance merging joins.
    Scene scene("Row");
    const std::vector<MeshPrimitive> primitives{MeshPrimitive::Cube, MeshPrimitive::Sphere, MeshPrimitive::Cylinder,
                                                MeshPrimitive::Plane};
    for (std::size_t i = 0; i < primitives.size(); ++i) {
        // The centres are at x = -1.8, -0.6, 0.6 and 1.8, symmetrical about the view axis.
        addMesh(scene, primitives[i], {float(i) * 1.2f - 1.8f, 0.5f, -4.0f}, glm::vec3(1.0f), {0.2f, 0.6f, 0.3f});
    }
    scene.updateWorldTransforms();

    RenderSettings settings;
    // The threshold is inclusive: four draws stay serial at 5 and record in parallel at 4. Nothing
    // else differs between the two frames, so their bytes have to match.
    settings.parallelThreshold = 5;
    const CapturedImage serial = capture(scene, 48, 32, settings);
    EXPECT_EQ(renderer->stats().draw.parallelRecording, 0);
    settings.parallelThreshold = 4;
    const CapturedImage parallel = capture(scene, 48, 32, settings);
    EXPECT_EQ(renderer->stats().draw.parallelRecording, 1);
    EXPECT_EQ(parallel.pixels, serial.pixels);
}

TEST_F(ScenePictureTest, ASkyImageIsWhatTheSkyShows)
{
    // A red sky image: in the texture-table mode the sky pass binds it itself, so a
    // frame that forgot it would show the placeholder instead.
    orvane::test::TempDir project;
    // The file is written under the directory that the library is opened on, and skyTexture names
    // it relative to that directory. The colour is uniform, so rotation and view direction cannot
    // affect the result.
    writeHdrFile(project.path() / "sky.hdr", 64, 32, uniformColour({1.0f, 0.05f, 0.05f}));
    AssetLibrary library(project.path());
    Scene scene("Red sky");
    scene.environment().skyTexture = "sky.hdr";
    RenderSettings settings;
    settings.assets = &library;
    // Makes the capture wait for the sky image. Otherwise the first frame could be drawn while the
    // environment is still being prepared.
    settings.waitForAssets = true;

    const CapturedImage image = capture(scene, 32, 32, settings);
    ASSERT_EQ(renderer->stats().draw.environmentReady, 1);
    // The top, middle and bottom rows look above, at and below the horizon, so the image has to
    // fill the lower half of the view as well.
    for (const std::uint32_t y : {0u, 16u, 31u}) {
        const Rgb sky = pixel(image, 16, y);
        EXPECT_GT(sky.r, sky.g + 60) << "row " << y;
        EXPECT_GT(sky.r, sky.b + 60) << "row " << y;
    }
}

} // namespace
} // namespace orvane::render::test
