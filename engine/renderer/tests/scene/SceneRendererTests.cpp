/*
 * Checks the scene renderer one stage before the picture: mostly what setUpFrame gathers from a
 * scene, uploads and returns. A test builds a scene, updates its world transforms where it has
 * entities, and calls setUpFrame with a FrameResources that receives the GPU buffers. The returned
 * SceneFrame holds the CPU side of the same data, so buffers are read back and compared with it
 * byte for byte. Other tests cover the pipeline tables, the loading of textures and sky through an
 * AssetLibrary, and one capture through the frame driver.
 */
#include "scene/SceneRenderer.h"

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include <glm/trigonometric.hpp>
#include <gtest/gtest.h>

#include <orvane/assets/AssetLibrary.h>
#include <orvane/frame/FrameResources.h>
#include <orvane/gpu/Device.h>
#include <orvane/passes/Screen2DPass.h>
#include <orvane/passes/TonemapPass.h>
#include <orvane/render/Renderer.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>

#include "RenderContextTest.h"
#include "environment/HdrTestFiles.h"
#include "gpu/GpuDeviceTest.h"

namespace orvane::render::test {
namespace {

using SceneRendererTest = RenderContextTest;

// Keeps the default field of view and near plane and sets just the projection and the aspect. The
// two have to agree, so both come from the same argument.
CameraView lookingDownMinusZ(float aspect)
{
    CameraView camera;
    camera.projection = perspectiveReverseZ(camera.fovY, aspect, camera.nearPlane);
    camera.aspect = aspect;
    return camera;
}

// A 2 x 2 uncompressed 32-bit TGA image, half of it transparent.
std::string tgaImage()
{
    // Built from a list of characters, not from a string literal, so the zero bytes are kept
    // instead of ending the string at the first one.
    std::string bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 0x28};
    for (int texel = 0; texel < 4; ++texel) {
        // The alpha is 255 for texels 0 and 1 and 0 for texels 2 and 3, while the colour stays the
        // same, so the halves differ in transparency alone.
        bytes += {char(40), char(80), char(120), char(texel < 2 ? 255 : 0)};
    }
    return bytes;
}

// Reads back the given number of bytes from the start of the buffer. The caller derives the size
// from the records it expects.
std::vector<std::byte> uploaded(RenderContext& context, const DynamicBuffer& buffer, std::size_t bytes)
{
    return gpu::test::readBuffer(*context.gpu(), buffer.buffer, bytes);
}

// Covers both ways of getting a pipeline: the fixed table indexed by ScenePipeline, and the output
// pipelines, which are made per target format and kept.
TEST_F(SceneRendererTest, MakesEveryTablePipelineAndOneOutputPipelinePerFormat)
{
    SceneRenderer renderer(*context);
    std::set<gpu::IGraphicsPipeline*> pipelines;
    for (std::size_t i = 0; i < kScenePipelineCount; ++i) {
        pipelines.insert(renderer.pipeline(static_cast<ScenePipeline>(i)));
    }
    // The set removes duplicates, so a full count proves that no two entries share a pipeline. A
    // single null would still count as one distinct entry, hence the separate check.
    EXPECT_EQ(pipelines.size(), kScenePipelineCount);
    EXPECT_FALSE(pipelines.contains(nullptr));

    gpu::IGraphicsPipeline* tonemap = renderer.outputPipeline(tonemapPipeline, gpu::Format::SRGBA8_UNORM);
    ASSERT_NE(tonemap, nullptr);
    // Asking again for the same format has to return the same object. Another format, or another
    // pass with the same format, has to give a different one.
    EXPECT_EQ(renderer.outputPipeline(tonemapPipeline, gpu::Format::SRGBA8_UNORM), tonemap);
    gpu::IGraphicsPipeline* hdr = renderer.outputPipeline(tonemapPipeline, gpu::Format::RGBA16_FLOAT);
    EXPECT_NE(hdr, nullptr);
    EXPECT_NE(hdr, tonemap);
    EXPECT_NE(renderer.outputPipeline(screen2DPipeline, gpu::Format::SRGBA8_UNORM), tonemap) << "a cache of its own";
}

// Follows three meshes and a point light from the scene into the GPU buffers, comparing what was
// uploaded with what setUpFrame returned.
TEST_F(SceneRendererTest, UploadsTheGatheredFrameData)
{
    Scene scene("Three");
    for (int i = 0; i < 3; ++i) {
        const Entity entity = scene.createEntity("Mesh");
        // The values 0, 1 and 2 give three different primitives, so instancing cannot merge them
        // and each mesh keeps a draw of its own.
        scene.registry().emplace<MeshRendererComponent>(entity).mesh = static_cast<MeshPrimitive>(i);
        scene.registry().get<TransformComponent>(entity).position = {static_cast<float>(i) - 1.0f, 0.0f, -6.0f};
    }
    const Entity point = scene.createEntity("Point");
    scene.registry().emplace<LightComponent>(point).type = LightType::Point;
    scene.updateWorldTransforms();

    SceneRenderer renderer(*context);
    FrameResources frame;
    const RenderSettings settings;
    const SceneFrame prepared = renderer.setUpFrame(frame, scene, lookingDownMinusZ(2.0f), settings, {64, 32}, 1.5);

    const std::vector<GpuObject>& objects = prepared.draws->objects;
    ASSERT_EQ(objects.size(), 3u);
    const auto objectBytes = uploaded(*context, frame.frameObjects, objects.size() * sizeof(GpuObject));
    EXPECT_EQ(std::memcmp(objectBytes.data(), objects.data(), objectBytes.size()), 0);
    // Collected in a set because the draw lists may order objects differently from the scene.
    // Column 3 of a world matrix holds the translation, so its x identifies the mesh.
    std::set<float> xs;
    for (const GpuObject& object : objects) {
        xs.insert(object.world[3].x);
    }
    EXPECT_EQ(xs, (std::set<float>{-1.0f, 0.0f, 1.0f}));

    const auto constantBytes = uploaded(*context, frame.frameConstants, sizeof(FrameConstants));
    EXPECT_EQ(std::memcmp(constantBytes.data(), &prepared.constants, sizeof(FrameConstants)), 0);
    // Size first, then its reciprocals. 1/64 and 1/32 are exact in binary floating point, so
    // comparing with == is sound.
    EXPECT_EQ(prepared.constants.screen, glm::vec4(64.0f, 32.0f, 1.0f / 64.0f, 1.0f / 32.0f));
    EXPECT_EQ(prepared.constants.cameraTime.w, 1.5f);
    EXPECT_EQ(prepared.constants.lightGridSize, glm::uvec4(2, 1, 32, 1));
    const auto lightBytes = uploaded(*context, frame.framePointLights, sizeof(GpuLight));
    EXPECT_EQ(std::memcmp(lightBytes.data(), prepared.lights.local.data(), sizeof(GpuLight)), 0);

    EXPECT_EQ(prepared.stats.visibleObjects, 3u);
    // Sky and Tonemap, plus each mesh once in the depth pre-pass and once in the opaque pass: 8.
    // The count made at this stage leaves out the bloom and FXAA draws that a captured frame adds.
    EXPECT_EQ(prepared.stats.draws, 2u + 2u * 3u) << "three meshes, three draws";
    EXPECT_EQ(prepared.stats.lights, 1u);
    EXPECT_EQ(renderer.frameCounter(), 1u);
}

// With nothing to gather, the object, joint and light buffers still receive one default record
// each. A Vulkan buffer cannot have a size of zero, and the record gives the bindings something
// valid to point at.
TEST_F(SceneRendererTest, AnEmptySceneUploadsOneDefaultOfEachRecordAndNoSun)
{
    const Scene scene("Empty");
    SceneRenderer renderer(*context);
    FrameResources frame;
    RenderSettings settings;
    settings.showGrid = true;
    const SceneFrame prepared = renderer.setUpFrame(frame, scene, lookingDownMinusZ(1.0f), settings, {16, 16}, 0.0);

    ASSERT_EQ(prepared.draws->objects.size(), 1u);
    ASSERT_EQ(prepared.draws->joints.size(), 1u);
    // Default-constructed records serve as the expected bytes, so a change to the defaults in
    // these structs carries over to the test by itself.
    const GpuObject standardObject;
    const GpuLight noLight;
    const glm::mat4 identity(1.0f);
    EXPECT_EQ(std::memcmp(uploaded(*context, frame.frameObjects, sizeof(GpuObject)).data(), &standardObject,
                          sizeof(GpuObject)),
              0);
    EXPECT_EQ(std::memcmp(uploaded(*context, frame.frameJoints, sizeof(glm::mat4)).data(), &identity, sizeof(identity)),
              0);
    EXPECT_EQ(
        std::memcmp(uploaded(*context, frame.framePointLights, sizeof(GpuLight)).data(), &noLight, sizeof(GpuLight)),
        0);

    const FrameConstants& constants = prepared.constants;
    EXPECT_EQ(constants.sunDirection, glm::vec4(0.0f));
    EXPECT_EQ(constants.sunColor, glm::vec4(0.0f));
    EXPECT_EQ(constants.sunShafts, glm::vec4(0.0f));
    // No local lights, and a marker in place of the index of a sun with shadows. The sampler index
    // is filled in even though the scene has no materials.
    EXPECT_EQ(constants.lightCounts, glm::uvec4(0u, kNoShadowedSun, RenderContext::kMaterialSampler, 0u));
    EXPECT_EQ(constants.shadowMode, glm::vec4(0.0f, 1.0f, 0.0f, 0.0f)) << "the compare sampler, every frame";
    EXPECT_EQ(prepared.stats.draws, 3u) << "2, and 1 for the grid";
}

// Two planes with the same mesh and cutoff differ in texture and position. The texture decides
// whether a plane is drawn as a cut-out, and that in turn keeps the two from sharing a draw.
TEST_F(SceneRendererTest, MaterialTexturesComeFromTheTextureCacheAndMakeCutOutsMasked)
{
    orvane::test::TempDir project;
    orvane::test::writeFileBytes(project.path() / "leaf.tga", tgaImage());
    AssetLibrary library(project.path());
    Scene scene("Leaves");
    for (const char* texture : {"leaf.tga", ""}) {
        const Entity entity = scene.createEntity("Leaf");
        MeshRendererComponent& renderer = scene.registry().emplace<MeshRendererComponent>(entity);
        renderer.mesh = MeshPrimitive::Plane;
        renderer.baseColorTexture = texture;
        renderer.alphaCutoff = 0.5f;
        scene.registry().get<TransformComponent>(entity).position = {texture[0] != 0 ? 1.0f : -1.0f, 0.0f, -5.0f};
    }
    scene.updateWorldTransforms();

    SceneRenderer renderer(*context);
    FrameResources frame;
    RenderSettings settings;
    settings.assets = &library;
    // Has the texture ready in the very first setUpFrame, which is the one examined here.
    settings.waitForAssets = true;
    const SceneFrame prepared = renderer.setUpFrame(frame, scene, lookingDownMinusZ(1.0f), settings, {16, 16}, 0.0);

    const DrawLists& draws = *prepared.draws;
    ASSERT_EQ(draws.visible.size(), 2u) << "a masked and an opaque plane do not merge";
    // The masked leaf was created first, yet the opaque one leads the list: opaque draws are
    // sorted ahead of masked ones. The indices below depend on that order.
    EXPECT_EQ(draws.visible[0].flags, 0u);
    EXPECT_EQ(draws.visible[1].flags, kDrawAlphaMasked);
    EXPECT_FALSE(draws.visible[0].materialTextures);
    EXPECT_TRUE(draws.visible[1].materialTextures);
    // A draw refers to its objects by position: firstInstance is the index of its first record in
    // the objects array.
    const GpuObject& opaque = draws.objects[draws.visible[0].firstInstance];
    const GpuObject& masked = draws.objects[draws.visible[1].firstInstance];
    EXPECT_EQ(opaque.textures.x, kInvalidBindlessIndex);
    EXPECT_EQ(opaque.surface.x, 0.0f) << "no texture, nothing to cut out";
    EXPECT_NE(masked.textures.x, kInvalidBindlessIndex);
    EXPECT_EQ(masked.textures.y, kInvalidBindlessIndex);
    // The cutoff of 0.5 reaches the GPU record of the textured leaf, whereas the other leaf has 0
    // there although its component asks for 0.5 as well.
    EXPECT_EQ(masked.surface.x, 0.5f);
}

// Prepares the same scene twice with one renderer: first without waiting, when the frame has to
// cope without an environment, then waiting until it is ready.
TEST_F(SceneRendererTest, TheSkyEnvironmentIsBoundOnceItIsReady)
{
    orvane::test::TempDir project;
    writeHdrFile(project.path() / "sky.hdr", 64, 32, uniformColour({0.5f, 0.25f, 1.0f}));
    AssetLibrary library(project.path());
    Scene scene("Sky");
    scene.environment().skyTexture = "sky.hdr";
    // Deliberately out of range: the constants have to hold 0 for it, not -2.
    scene.environment().skyIntensity = -2.0f;
    scene.environment().skyRotation = 90.0f;

    SceneRenderer renderer(*context);
    FrameResources frame;
    RenderSettings settings;
    settings.assets = &library;
    // waitForAssets is not set yet, so this call returns while the sky is still loading. Pointer,
    // statistic and constants all have to report that it is absent.
    const SceneFrame loading = renderer.setUpFrame(frame, scene, lookingDownMinusZ(1.0f), settings, {16, 16}, 0.0);
    EXPECT_EQ(loading.stats.environmentReady, 0u);
    EXPECT_EQ(loading.environment, nullptr);
    EXPECT_EQ(loading.constants.environment, glm::vec4(0.0f)) << "still being prepared";

    settings.waitForAssets = true;
    const SceneFrame ready = renderer.setUpFrame(frame, scene, lookingDownMinusZ(1.0f), settings, {16, 16}, 0.0);
    EXPECT_EQ(ready.stats.environmentReady, 1u);
    ASSERT_NE(ready.environment, nullptr);
    const FrameConstants& constants = ready.constants;
    EXPECT_EQ(constants.environment.x, 1.0f);
    EXPECT_EQ(constants.environment.y, 0.0f) << "intensity at least 0";
    EXPECT_FLOAT_EQ(constants.environment.z, glm::radians(90.0f));
    // The index of the last mip level, one less than their number, stored as a float beside the
    // other environment values.
    EXPECT_EQ(constants.environment.w, static_cast<float>(ready.environment->mipCount - 1));
    EXPECT_EQ(constants.environmentTextures, glm::uvec4(ready.environment->skyIndex, ready.environment->specularIndex,
                                                        RenderContext::kMaterialSampler, 0u));
    EXPECT_EQ(constants.irradiance[0], glm::vec4(ready.environment->irradiance[0], 0.0f));
    // The sky is uniform with blue 1.0 and green 0.25, so its irradiance keeps that order. The
    // intensity is 0 here, so the strict comparison also shows that the irradiance is stored
    // unscaled.
    EXPECT_GT(constants.irradiance[0].b, constants.irradiance[0].g) << "the sky's colour";
}

// Builds the Renderer from the context alone, without handing it a scene renderer as
// ScenePictureTest does, and checks that this form draws meshes too.
TEST_F(SceneRendererTest, TheFrameDriverMadeWithAContextDrawsScenes)
{
    Scene scene("One");
    const Entity entity = scene.createEntity("Mesh");
    scene.registry().emplace<MeshRendererComponent>(entity);
    scene.registry().get<TransformComponent>(entity).position = {0.0f, 0.0f, -4.0f};
    scene.updateWorldTransforms();

    Renderer renderer(*context);
    const auto image = renderer.capture(scene, lookingDownMinusZ(1.0f), {8, 8}, RenderSettings{});
    ASSERT_TRUE(image.has_value()) << image.error().message;
    EXPECT_EQ(renderer.stats().draw.visibleObjects, 1u);
    // The default mesh is a cube of 12 triangles, counted once although two passes draw it.
    EXPECT_EQ(renderer.stats().draw.triangles, 12u);
}

} // namespace
} // namespace orvane::render::test
