// The passes that draw the frame's draw list: the depth pre-pass and the opaque
// pass, their pipelines by mesh and flags, the opaque push words, and pictures made
// on lavapipe with validation and synchronisation validation on, serially and over
// parallel command lists.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <glm/ext/matrix_transform.hpp>
#include <glm/matrix.hpp>
#include <gtest/gtest.h>

#include <orvane/assets/MeshPrimitive.h>
#include <orvane/frame/DrawItem.h>
#include <orvane/frame/GpuMesh.h>
#include <orvane/frame/RenderGraph.h>
#include <orvane/passes/DepthPrepassPass.h>
#include <orvane/passes/OpaquePass.h>
#include <orvane/passes/ScenePipelines.h>
#include <orvane/passes/SkyPass.h>
#include <orvane/passes/SsaoPass.h>
#include <orvane/render/MeshCache.h>
#include <orvane/render/RenderContext.h>
#include <orvane/scene/CameraView.h>

#include "../frame/RecordingCommandList.h"
#include "../gpu/DrawTest.h"
#include "PassTest.h"

namespace orvane::render {
namespace {

using gpu::Format;
using test::FrameConstantBytes;

// Makes a distinct pointer value from a small number: 1 gives address 16, 2 gives 32. The tests
// only compare these pointers, so they must never be dereferenced, and n must stay above zero or
// the result would be null.
gpu::IGraphicsPipeline* fakePipeline(std::uintptr_t n)
{
    return std::bit_cast<gpu::IGraphicsPipeline*>(n * 16);
}

TEST(MeshPassPipelines, FollowSkinningFirstThenTheFlags)
{
    // Both structs are filled by position. The cases below read the fields back by name, so each
    // expectation follows the field and not the number it was given here.
    const DepthPipelines depth{fakePipeline(1), fakePipeline(2), fakePipeline(3), fakePipeline(4), fakePipeline(5)};
    const OpaquePipelines opaque{fakePipeline(6), fakePipeline(7), fakePipeline(8)};
    struct Case {
        bool skinned;
        std::uint8_t flags;
        gpu::IGraphicsPipeline* depth;
        gpu::IGraphicsPipeline* opaque;
    };
    // Skinning outranks both flags, as the last row shows. The opaque set has no masked variant,
    // so a masked mesh takes the standard or two-sided opaque pipeline. The value 8 must leave the
    // choice at standard, so a bit that selects no variant cannot disturb it.
    const std::vector<Case> cases{
        {false, 0, depth.standard, opaque.standard},
        {false, kDrawAlphaMasked, depth.masked, opaque.standard},
        {false, kDrawTwoSided, depth.twoSided, opaque.twoSided},
        {false, kDrawAlphaMasked | kDrawTwoSided, depth.maskedTwoSided, opaque.twoSided},
        {false, 8, depth.standard, opaque.standard},
        {true, 0, depth.skinned, opaque.skinned},
        {true, kDrawAlphaMasked | kDrawTwoSided, depth.skinned, opaque.skinned},
    };
    for (const Case& c : cases) {
        // The flags are cast to int because a std::uint8_t would be streamed as a character in the
        // failure message.
        EXPECT_EQ(depthPipelineFor(depth, c.skinned, c.flags), c.depth) << int(c.flags) << " skinned " << c.skinned;
        EXPECT_EQ(opaquePipelineFor(opaque, c.skinned, c.flags), c.opaque) << int(c.flags) << " skinned " << c.skinned;
    }
}

TEST(OpaqueWords, NameTheShadowAndOcclusionImagesThatExist)
{
    // Image n has bindless index 100 + n.
    const auto indexOf = [](RGImage image) { return 100 + image.index; };
    struct Case {
        const char* name;
        // An image left as {} counts as absent, and {n} names the graph image with index n.
        RGImage atlas, pool, pageTable, local, occlusion;
        bool option;
        PushWords words;
    };
    // Word 1 holds either the cascade atlas or the virtual shadow pool: atlas {1} gives 101, pool
    // {2} gives 102 with its page table {3} as 103 in word 5. Occlusion goes to word 2 and the
    // local atlas to word 4. The first row sets the option without a sun shadow image and still
    // expects all zeros, so the option bit depends on a sun shadow being there.
    const std::vector<Case> cases{
        {"nothing", {}, {}, {}, {}, {}, true, {}},
        {"cascades", {1}, {}, {}, {}, {}, false, {0, 101, 0, kOpaqueSunShadows, 0, 0, 0, 0}},
        {"cascades with the option",
         {1},
         {},
         {},
         {},
         {},
         true,
         {0, 101, 0, kOpaqueSunShadows | kOpaqueShadowOption, 0, 0, 0, 0}},
        {"virtual shadow map", {}, {2}, {3}, {}, {}, false, {0, 102, 0, kOpaqueSunShadows, 0, 103, 0, 0}},
        {"local shadows and occlusion", {}, {}, {}, {4}, {5}, false, {0, 0, 105, kOpaqueOcclusion, 104, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        OpaquePassInputs inputs;
        inputs.sunShadowAtlas = c.atlas;
        inputs.virtualShadowPool = c.pool;
        inputs.virtualShadowPageTable = c.pageTable;
        inputs.localShadowAtlas = c.local;
        inputs.occlusion = c.occlusion;
        inputs.shadowOption = c.option;
        // The whole array is compared, so a value that strays into a word meant to stay zero fails
        // as well.
        EXPECT_EQ(opaqueWords(inputs, indexOf), c.words) << c.name;
    }
}

// Fixture that renders small scenes through the real passes. A test may move the camera through
// `eye` and `target`, then builds its frame constants or calls draw(), and reads the images back
// once the graph has run.
class MeshPassTest : public test::PassTest {
protected:
    // The side of each square target, of the viewport in the frame constants and of the grid
    // pixelOf() maps to. These must agree, and the aspect ratio of 1.0 in the projections holds
    // only while width equals height.
    static constexpr std::uint32_t kSide = 48;

    // A camera at `eye` looking at `target` (by default from the origin along -Z),
    // under a white sun shining down and away.
    glm::mat4 viewProjection() const
    {
        // Must stay equal to the matrices in cameraAndSun(): pixelOf() uses this product to find
        // pixels that were drawn with those. Depth is reversed, near / distance, so nearer
        // surfaces have larger values and the far value is 0.
        return perspectiveReverseZ(glm::radians(60.0f), 1.0f, 0.1f) *
               glm::lookAt(eye, target, glm::vec3(0.0f, 1.0f, 0.0f));
    }

    FrameConstantBytes cameraAndSun() const
    {
        const glm::mat4 view = glm::lookAt(eye, target, glm::vec3(0.0f, 1.0f, 0.0f));
        const glm::mat4 projection = perspectiveReverseZ(glm::radians(60.0f), 1.0f, 0.1f);
        FrameConstantBytes constants;
        constants.setCamera(view, projection, kSide, kSide);
        // The first argument of each set() is a fixed offset into the frame constants and has to
        // match the layout the shaders read. A field moved there must be moved here too.
        constants.set(288, glm::vec4(0.05f, 0.15f, 0.6f, 0.5f));
        constants.set(304, glm::vec4(0.6f, 0.65f, 0.75f, 1.0f));
        const glm::vec3 sunDirection = glm::normalize(glm::vec3(0.3f, -1.0f, -0.5f));
        // The first two lanes carry integers bit for bit. A plain conversion of 1 would store the
        // pattern 0x3F800000 instead of 1, and ~0u is a NaN when seen as a float, so these lanes
        // may be copied but not computed with.
        constants.set(384, glm::vec4(std::bit_cast<float>(1u), std::bit_cast<float>(~0u), 0.0f, 0.0f));
        constants.set(2096 + 16, glm::vec4(1.0f, 1.0f, 1.0f, 2.0f));
        constants.set(2096 + 32, glm::vec4(sunDirection, 0.0f));
        return constants;
    }

    // One red cube 2 m in front of the camera (its front face 2.5 m away).
    static std::vector<float> objectRecordsForOneRedCube()
    {
        return test::objectRecord(glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -3.0f)),
                                  glm::vec4(0.9f, 0.05f, 0.05f, 0.0f), glm::vec4(0.0f, 0.0f, 0.0f, 0.7f));
    }

    const GpuMesh& cube() const { return context->meshes().primitive(MeshPrimitive::Cube); }

    // `firstInstance` is the position of the object's record in the vector passed to bindings(),
    // so items and records must be built in the same order. The mesh is a pointer into the
    // context's mesh cache, so the item must not outlive the context.
    DrawItem item(std::uint32_t firstInstance, MeshPrimitive primitive = MeshPrimitive::Cube) const
    {
        DrawItem draw;
        draw.mesh = &context->meshes().primitive(primitive);
        draw.firstInstance = firstInstance;
        return draw;
    }

    // The pixel a world point lands on.
    glm::ivec2 pixelOf(const glm::vec3& point) const
    {
        // Divides by w to get normalised coordinates, then maps -1..1 to 0..48. A point on the
        // view axis has ndc 0 and lands on (0 * 0.5 + 0.5) * 48 = 24 in both directions. The point
        // must lie in front of the camera and inside the view, as nothing is clamped here.
        const glm::vec4 clip = viewProjection() * glm::vec4(point, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        return glm::ivec2((ndc * 0.5f + 0.5f) * float(kSide));
    }

    // Both are read each time the matrices are built, so a test sets them before it makes bindings
    // or calls draw(). The up vector is +Y, so the view direction must not be vertical.
    glm::vec3 eye{0.0f};
    glm::vec3 target{0.0f, 0.0f, -1.0f};

    // Keeps the graph together with the image handles, because a handle is only an index into that
    // graph's resources. The two flags hold what the add functions returned: whether the pass
    // chose parallel recording.
    struct Frame {
        RenderGraph graph;
        RGImage color;
        RGImage depth;
        bool depthParallel = false;
        bool opaqueParallel = false;
    };

    // Depth pre-pass, sky and opaque pass over `draws` of the objects `objects`.
    void draw(Frame& frame, const std::vector<DrawItem>& draws, const std::vector<float>& objects,
              std::uint32_t parallelThreshold)
    {
        const FrameBindings frameBindings = bindings(cameraAndSun(), objects);
        frame.color = frame.graph.createImage("SceneColorHDR", {Format::RGBA16_FLOAT, kSide, kSide});
        frame.depth = frame.graph.createImage("SceneDepth", {context->depthFormat(), kSide, kSide});
        DepthPrepassInputs depth;
        // Filled by position, with the skinned pipeline second. The opaque set further down has it
        // last, so the two lists cannot be written in the same order.
        depth.pipelines = {pipeline(ScenePipeline::DepthPrepass), pipeline(ScenePipeline::DepthPrepassSkinned),
                           pipeline(ScenePipeline::DepthPrepassTwoSided), pipeline(ScenePipeline::DepthPrepassMasked),
                           pipeline(ScenePipeline::DepthPrepassMaskedTwoSided)};
        depth.bindings = frameBindings;
        depth.sceneDepth = frame.depth;
        depth.draws = draws;
        depth.parallelThreshold = parallelThreshold;
        frame.depthParallel = addDepthPrepass(frame.graph, depth);
        // Sky is added between the two mesh passes, so the opaque meshes are drawn over it and it
        // remains wherever no mesh lands.
        addSkyPass(frame.graph, {pipeline(ScenePipeline::Sky), frameBindings, frame.color});
        OpaquePassInputs opaque;
        opaque.pipelines = {pipeline(ScenePipeline::Opaque), pipeline(ScenePipeline::OpaqueTwoSided),
                            pipeline(ScenePipeline::OpaqueSkinned)};
        opaque.bindings = frameBindings;
        opaque.sceneColor = frame.color;
        opaque.sceneDepth = frame.depth;
        opaque.draws = draws;
        opaque.parallelThreshold = parallelThreshold;
        frame.opaqueParallel = addOpaquePass(frame.graph, opaque);
        // run() returns after the GPU is idle, so the caller can read the images straight away.
        run(frame.graph);
    }

    std::vector<float> depthValues(const Frame& frame) const
    {
        // Treats each 4 bytes as one float, which is right only for a D32 depth image; the caller
        // has to check the format first. The bytes are copied because they cannot be read through
        // a float pointer directly.
        const std::vector<std::byte> bytes = gpu::test::readTexture(*context->gpu(), texture(frame.graph, frame.depth));
        std::vector<float> values(bytes.size() / 4);
        std::memcpy(values.data(), bytes.data(), values.size() * 4);
        return values;
    }
};

TEST_F(MeshPassTest, TheCubeCoversTheSkyWhereThePrePassDepthIsNearerAndAnEmptyListDrawsOnlySky)
{
    // depthValues() and the expected depths below depend on 32-bit float depth, so another format
    // stops the test here.
    ASSERT_EQ(context->depthFormat(), Format::D32);
    const std::vector<float> objects = objectRecordsForOneRedCube();
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE(testing::Message() << count << " draws");
        Frame frame;
        // With a count of 0 the vector is empty and with 1 it holds the cube. The threshold of 256
        // lies far above both, so neither pass may record in parallel.
        draw(frame, std::vector<DrawItem>(count, item(0)), objects, 256);
        // The pass list is the same for an empty draw list: the depth image still has to be
        // cleared, which the zero depths below confirm.
        EXPECT_EQ(passNames(frame.graph), (std::vector<std::string>{"DepthPrepass", "Sky", "Opaque"}));
        EXPECT_FALSE(frame.depthParallel);
        // Without shadows or occlusion the opaque pass declares only its colour and depth.
        EXPECT_EQ(frame.graph.passes()[2].accesses.size(), 2u);

        const std::vector<float> depth = depthValues(frame);
        ASSERT_EQ(depth.size(), kSide * kSide);
        // Row 24, column 24 of the 48 x 48 image, index 24 * 48 + 24 = 1176. The cube sits on the
        // view axis and covers it, while index 0 is a corner it never reaches.
        const std::size_t centre = (kSide / 2) * kSide + kSide / 2;
        EXPECT_EQ(depth[0], 0.0f) << "cleared to the far value";
        const std::vector<float> color = gpu::test::readHalfTexture(*context->gpu(), texture(frame.graph, frame.color));
        const auto pixel = [&](std::size_t at) {
            return glm::vec3(color[at * 4], color[at * 4 + 1], color[at * 4 + 2]);
        };
        EXPECT_GT(pixel(0).b, pixel(0).r) << "sky in the corner";
        if (count == 0) {
            EXPECT_EQ(depth[centre], 0.0f);
            EXPECT_GT(pixel(centre).b, pixel(centre).r);
        } else {
            // The front face, 2.5 m away with a near plane of 0.1: depth 0.04.
            EXPECT_NEAR(depth[centre], 0.04f, 0.002f);
            // A factor of two leaves room for the light and ambient terms, yet still tells the red
            // cube from the sky, where blue exceeds red.
            EXPECT_GT(pixel(centre).r, 2.0f * pixel(centre).g);
            EXPECT_GT(pixel(centre).r, 2.0f * pixel(centre).b);
        }
    }
}

TEST_F(MeshPassTest, AmbientOcclusionDarkensTheFloorWhereACubeStandsOnIt)
{
    // A unit cube on a wide plane, seen from above and in front.
    eye = glm::vec3(0.0f, 1.6f, 0.0f);
    target = glm::vec3(0.0f, 0.0f, -3.0f);
    // Raising the unit cube by 0.5 puts its bottom face at y = 0, on the plane, and its front face
    // at z = -2.5. The crease between the two is what the test measures.
    std::vector<float> objects =
        test::objectRecord(glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.5f, -3.0f)),
                           glm::vec4(0.8f, 0.8f, 0.8f, 0.0f), glm::vec4(0.0f, 0.0f, 0.0f, 0.7f));
    // The scale is applied to the mesh before the translation, so the plane grows 20 times about
    // its own centre, which stays under the cube at z = -3.
    const std::vector<float> plane =
        test::objectRecord(glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -3.0f)), glm::vec3(20.0f)),
                           glm::vec4(0.8f, 0.8f, 0.8f, 0.0f), glm::vec4(0.0f, 0.0f, 0.0f, 0.7f));
    objects.insert(objects.end(), plane.begin(), plane.end());
    const std::vector<DrawItem> draws{item(0), item(1, MeshPrimitive::Plane)};

    const FrameBindings frameBindings = bindings(cameraAndSun(), objects);
    RenderGraph graph;
    const RGImage depth = graph.createImage("SceneDepth", {context->depthFormat(), kSide, kSide});
    DepthPrepassInputs prepass;
    // Only the standard pipeline is set, because both draws have no flags and no skinning. A
    // flagged or skinned item added here would need its own pipeline.
    prepass.pipelines.standard = pipeline(ScenePipeline::DepthPrepass);
    prepass.bindings = frameBindings;
    prepass.sceneDepth = depth;
    prepass.draws = draws;
    addDepthPrepass(graph, prepass);
    const SsaoImages images = addSsaoPasses(graph, {pipeline(ScenePipeline::SSAO), pipeline(ScenePipeline::SSAOBlur),
                                                    frameBindings, depth, kSide, kSide, 0.6f, 1.6f});
    run(graph);

    const std::vector<std::byte> occlusion = gpu::test::readTexture(*context->gpu(), texture(graph, images.occlusion));
    // One byte per pixel, which the row arithmetic in `around` relies on.
    ASSERT_EQ(occlusion.size(), kSide * kSide);
    // The mean over a 3 x 3 block around a point's pixel.
    const auto around = [&](const glm::vec3& point) {
        // The point must land at least one pixel inside the border, since the block reaches one
        // pixel to each side and x is not checked against the row.
        const glm::ivec2 at = pixelOf(point);
        int sum = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                sum += std::to_integer<int>(occlusion.at(std::size_t(at.y + dy) * kSide + std::size_t(at.x + dx)));
            }
        }
        return sum / 9;
    };
    // The crease in front of the cube's front face against open floor as far away.
    const int contact = around({0.0f, 0.0f, -2.45f});
    // Same height and same z as the contact point, 5 cm in front of the cube's face plane, but 1.6
    // to the side. Distance along the view is equal, so a difference comes from the cube nearby.
    const int open = around({1.6f, 0.0f, -2.45f});
    // Larger values mean less occlusion, out of 255. The first check keeps the second honest: a
    // floor darkened everywhere would otherwise go unnoticed.
    EXPECT_GT(open, 200);
    EXPECT_LT(contact, open - 25);
}

TEST_F(MeshPassTest, DrawsThatReadNoMaterialTextureBindTheUntexturedFrameSet)
{
    // The untextured set's material sampler is plain: a software rasteriser runs the
    // shader's anisotropic material reads even for pixels that branch around them.
    std::array<gpu::SamplerHandle, 4> plain = context->samplers();
    // Only the material slot is replaced; the other samplers stay those of the context, so the two
    // frame sets differ in this one entry.
    plain[RenderContext::kMaterialSampler] =
        context->gpu()->createSampler(gpu::SamplerDesc().setAllAddressModes(gpu::SamplerAddressMode::Wrap));
    ASSERT_TRUE(plain[RenderContext::kMaterialSampler]);
    std::vector<float> objects;
    for (int i = 0; i < 5; ++i) {
        const std::vector<float> record =
            test::objectRecord(glm::translate(glm::mat4(1.0f), glm::vec3(float(i) - 2.0f, 0.0f, -5.0f)),
                               glm::vec4(0.5f), glm::vec4(0.0f, 0.0f, 0.0f, 0.6f));
        objects.insert(objects.end(), record.begin(), record.end());
    }
    FrameBindings frameBindings = bindings(cameraAndSun(), objects);
    frameBindings.untexturedFrameSet = frame->bindingSet(context->gpu(), context->frameLayout(), plain);
    // If both sets were the same object, the comparison at the end could not tell which one a draw
    // had bound.
    ASSERT_NE(frameBindings.untexturedFrameSet, frameBindings.frameSet);

    // A state where the mesh or the use of material textures changes, and only there.
    struct Draw {
        MeshPrimitive mesh;
        bool textured;
    };
    // Draw 0 sets the first state, draw 1 shares it, draw 2 changes the texture use, draw 3 the
    // mesh and draw 4 the texture use again. That makes four states for five draws.
    const std::vector<Draw> list{{MeshPrimitive::Cube, true},
                                 {MeshPrimitive::Cube, true},
                                 {MeshPrimitive::Cube, false},
                                 {MeshPrimitive::Plane, false},
                                 {MeshPrimitive::Plane, true}};
    OpaquePassInputs opaque;
    opaque.pipelines = {pipeline(ScenePipeline::Opaque), pipeline(ScenePipeline::OpaqueTwoSided),
                        pipeline(ScenePipeline::OpaqueSkinned)};
    opaque.bindings = frameBindings;
    RenderGraph graph;
    opaque.sceneColor = graph.createImage("SceneColorHDR", {Format::RGBA16_FLOAT, kSide, kSide});
    opaque.sceneDepth = graph.createImage("SceneDepth", {context->depthFormat(), kSide, kSide});
    for (std::uint32_t i = 0; i < list.size(); ++i) {
        DrawItem draw = item(i, list[i].mesh);
        draw.materialTextures = list[i].textured;
        opaque.draws.push_back(draw);
    }
    addOpaquePass(graph, opaque);

    // beginFrame() is used without run(), because the graph goes into a recording command list
    // whose calls are inspected and which is never submitted.
    GraphRuntime runtime = beginFrame();
    const auto recorded = test::RecordingCommandList::make();
    graph.execute(gpu::CommandListHandle(recorded.get()), runtime);
    EXPECT_EQ(recorded->drawArguments.size(), list.size());
    std::vector<gpu::IBindingSet*> frameSets;
    for (const gpu::GraphicsState& state : recorded->graphicsStates) {
        ASSERT_FALSE(state.bindings.empty());
        // Slot 0 of a state's bindings is the frame set, the only one that differs between
        // textured and untextured draws here.
        frameSets.push_back(state.bindings[0]);
    }
    EXPECT_EQ(frameSets, (std::vector<gpu::IBindingSet*>{frameBindings.frameSet, frameBindings.untexturedFrameSet,
                                                         frameBindings.untexturedFrameSet, frameBindings.frameSet}));
}

TEST_F(MeshPassTest, LongListsRecordInParallelFromTheThresholdOnAndDrawTheSamePicture)
{
    // 256 small cubes in a 16 x 16 wall, one object each, with alternating flags so
    // the pipelines change within every split.
    constexpr std::uint32_t kCubes = 256;
    std::vector<float> objects;
    std::vector<DrawItem> draws;
    for (std::uint32_t i = 0; i < kCubes; ++i) {
        // Centres run from -7.5 * 0.25 = -1.875 to 1.875 on both axes. The cubes are 0.2 wide and
        // 0.25 apart, so they do not overlap, and at 5 m the view reaches about 2.89 to each side,
        // so the whole wall is visible.
        const glm::vec3 at((float(i % 16) - 7.5f) * 0.25f, (float(i / 16) - 7.5f) * 0.25f, -5.0f);
        const glm::mat4 world = glm::scale(glm::translate(glm::mat4(1.0f), at), glm::vec3(0.2f));
        const std::vector<float> record = test::objectRecord(
            world, glm::vec4(float(i % 7) / 7.0f, float(i % 5) / 5.0f, 0.5f, 0.0f), glm::vec4(0.0f, 0.0f, 0.0f, 0.6f));
        objects.insert(objects.end(), record.begin(), record.end());
        DrawItem draw = item(i);
        // Flags change every 40 draws: 0 to 39 are standard, 40 to 79 two-sided, and so on up to
        // 255.
        draw.flags = (i / 40) % 2 == 0 ? 0 : kDrawTwoSided;
        draws.push_back(draw);
    }

    Frame serial;
    // A threshold of 257 is one more than the number of draws, which keeps both passes serial.
    draw(serial, draws, objects, kCubes + 1);
    EXPECT_FALSE(serial.depthParallel);
    EXPECT_FALSE(serial.opaqueParallel);
    EXPECT_EQ(serial.graph.parallelListCount(), 0u);
    // The picture is copied out before the second draw() begins a new frame on the same transient
    // image pool.
    const std::vector<std::byte> serialPicture =
        gpu::test::readTexture(*context->gpu(), texture(serial.graph, serial.color));

    Frame parallel;
    // The threshold equals the number of draws and must already switch to parallel recording, so
    // the limit is inclusive.
    draw(parallel, draws, objects, kCubes);
    EXPECT_TRUE(parallel.depthParallel);
    EXPECT_TRUE(parallel.opaqueParallel);
    EXPECT_GT(parallel.graph.parallelListCount(), 0u);
    // Compared byte for byte, so a split that lost a draw or left a list without its state would
    // show up as a different picture.
    EXPECT_EQ(gpu::test::readTexture(*context->gpu(), texture(parallel.graph, parallel.color)), serialPicture);
    EXPECT_FALSE(recordsInParallel(255, 256));
    EXPECT_TRUE(recordsInParallel(256, 256));
}

} // namespace
} // namespace orvane::render
