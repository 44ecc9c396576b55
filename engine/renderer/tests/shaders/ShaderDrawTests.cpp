/*
 * Renders small images with the engine's own shaders and compares the pixels read back with values
 * worked out on the CPU. A test prepares frame constants, push constants, textures and a target,
 * then hands them with a pipeline description to the fixture's draw(), which builds the pipeline
 * and binding sets, records one draw and runs it before the test reads the target. Textures
 * reached through the bindless table must be registered before draw() and released only after it.
 * The expected values come from closed formulas kept beside the tests, such as the projection, the
 * tone curve and the sRGB encoding.
 */
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include <orvane/core/MathUtils.h>
#include <orvane/frame/BindlessTable.h>
#include <orvane/passes/ScenePipelines.h>

#include "EngineShaderTest.h"

namespace orvane::render {
namespace {

using gpu::Format;
using test::FrameConstantBytes;
using test::objectRecord;

// Draws with the engine's shaders: one full-screen pass of a pipeline of the table
// into a small target, with frame constants and push constants made up for it.
class ShaderDrawTest : public test::EngineShaderTest {
protected:
    // A mesh for draw(): vertex and index buffer, instance count; without one, a
    // full-screen triangle is drawn.
    struct Mesh {
        gpu::BufferHandle vertices;
        gpu::BufferHandle indices;
        std::uint32_t indexCount = 0;
        std::uint32_t instances = 1;
    };

    // Builds everything anew for each call and submits it before returning, so the caller can read
    // the target straight away. Depth is optional, but the pipeline description has to agree with
    // the attachments given here.
    void draw(const PipelineDesc& desc, gpu::ITexture* target, const FrameConstantBytes& constants,
              const std::array<std::uint32_t, 8>& push,
              const std::array<gpu::ITexture*, kPassImageCount>& passImages = {}, const Mesh* mesh = nullptr,
              gpu::ITexture* depth = nullptr, const std::vector<float>& objects = {})
    {
        gpu::GraphicsPipelineHandle pipeline = createPipeline(*gpu, *engineShaders, layouts(), desc);
        gpu::BindingSetHandle frame = frameSet(constants, objects);
        gpu::BindingSetHandle pass = passImageSet(passImages);
        gpu::FramebufferDesc attachments = gpu::FramebufferDesc().addColorAttachment(target);
        if (depth != nullptr) {
            attachments.setDepthAttachment(depth);
        }
        gpu::FramebufferHandle framebuffer = gpu->createFramebuffer(attachments);
        // A failed assertion leaves only draw(); the calling test carries on and reads a target
        // that was never drawn. The pass image set is not checked, because it is legitimately null
        // in the full mode.
        ASSERT_TRUE(pipeline && frame && framebuffer);
        bindless->flush(0);
        gpu::GraphicsState state;
        // The order of these calls gives the set numbers the shaders use: 0 for the frame, 1 for
        // the bindless table and, when present, 2 for the pass images.
        state.setPipeline(pipeline).setFramebuffer(framebuffer).addBindingSet(frame).addBindingSet(bindless->table());
        if (pass) {
            state.addBindingSet(pass);
        }
        if (mesh != nullptr) {
            state.addVertexBuffer({mesh->vertices, 0, 0}).setIndexBuffer({mesh->indices, Format::R32_UINT, 0});
        }
        gpu::CommandListHandle list = openList();
        // A mesh covers only part of the target; what it leaves must read 0, not
        // whatever the new image's memory held.
        list->clearTextureFloat(target, gpu::AllSubresources, gpu::Color(0.0f));
        // Reversed depth puts the far end at 0, so clearing to 0 lets any surface in front of the
        // camera pass the depth test. Only depth is cleared, not stencil.
        if (depth != nullptr) {
            list->clearDepthStencilTexture(depth, gpu::AllSubresources, true, 0.0f, false, 0);
        }
        list->setGraphicsState(state);
        list->setPushConstants(push.data(), sizeof(push));
        if (mesh != nullptr) {
            list->drawIndexed(gpu::DrawArguments().setVertexCount(mesh->indexCount).setInstanceCount(mesh->instances));
        } else {
            // No vertex buffer is bound here, so the vertex shader has to make the three corners
            // from the vertex index.
            list->draw(gpu::DrawArguments().setVertexCount(3));
        }
        run(list);
        bindless->endFrame();
    }

    // The one state decides both the usage flags and the state the buffer rests in; a state other
    // than vertex or index buffer sets neither flag. The data is written by a command list of its
    // own, run before the buffer is returned.
    gpu::BufferHandle buffer(const char* name, const void* data, std::size_t size, gpu::ResourceStates state)
    {
        gpu::BufferDesc desc;
        desc.byteSize = size;
        desc.debugName = name;
        desc.isVertexBuffer = state == gpu::ResourceStates::VertexBuffer;
        desc.isIndexBuffer = state == gpu::ResourceStates::IndexBuffer;
        desc.initialState = state;
        desc.keepInitialState = true;
        gpu::BufferHandle made = gpu->createBuffer(desc);
        gpu::CommandListHandle list = openList();
        list->writeBuffer(made, data, size);
        run(list);
        return made;
    }

    // A cleared image has the same colour in each texel, so the result of sampling it depends
    // neither on the coordinates nor on the filter.
    gpu::TextureHandle image(std::uint32_t side, Format format, const gpu::Color& color)
    {
        gpu::TextureDesc desc;
        desc.width = desc.height = side;
        desc.format = format;
        desc.debugName = "Image";
        desc.initialState = gpu::ResourceStates::ShaderResource;
        desc.keepInitialState = true;
        gpu::TextureHandle made = gpu->createTexture(desc);
        gpu::CommandListHandle list = openList();
        list->clearTextureFloat(made, gpu::AllSubresources, color);
        run(list);
        return made;
    }
};

// The renderer's camera: reversed depth without a far plane, y down the screen.
glm::mat4 reversedInfiniteProjection(float verticalFov, float aspect, float near)
{
    // A 90-degree field of view gives f = 1, a 60-degree one about 1.732.
    const float f = 1.0f / std::tan(verticalFov * 0.5f);
    glm::mat4 projection(0.0f);
    projection[0][0] = f / aspect;
    projection[1][1] = -f;
    // Clip w becomes the distance ahead of the camera and clip z the constant near, so depth is
    // near / distance: 1 at the near plane, 0.05 at 2 units with near = 0.1, and towards 0 at
    // infinity.
    projection[2][3] = -1.0f;
    projection[3][2] = near;
    return projection;
}

TEST_F(ShaderDrawTest, TheSkyShowsTheZenithColourAtTheTopAndTheHorizonColourLowerDown)
{
    constexpr std::uint32_t side = 32;
    const glm::vec3 zenith(0.07f, 0.2f, 0.56f);
    const glm::vec3 horizon(0.56f, 0.67f, 0.82f);
    // Looking 45 degrees up with a 90-degree view: the top row sees nearly straight
    // up, the bottom row nearly the horizon.
    const glm::mat4 view = glm::lookAt(glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, -1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::mat4 projection = reversedInfiniteProjection(glm::radians(90.0f), 1.0f, 0.1f);
    FrameConstantBytes constants;
    constants.setCamera(view, projection, side, side);
    // The offsets are bytes into the frame block: the zenith colour is at 288, the horizon colour
    // at 304 and the ground colour at 320.
    constants.set(288, glm::vec4(zenith, 0.5f));
    constants.set(304, glm::vec4(horizon, 0.9f));
    constants.set(320, glm::vec4(0.16f, 0.14f, 0.12f, 0.0f));

    gpu::TextureHandle target = makeTarget(side, side, Format::RGBA16_FLOAT);
    draw(scenePipelines({})[std::size_t(ScenePipeline::Sky)], target, constants, {});
    const std::vector<float> pixels = readHalfTexture(target);
    // Reads the column just right of the centre. Row 0 is the top; its pixel centre looks about
    // 89.1 degrees up, that of row 31 about 0.9 degrees, hence the small tolerance against the
    // pure colours.
    const auto at = [&](std::uint32_t row, int channel) { return pixels[(row * side + side / 2) * 4 + channel]; };

    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(at(0, c), zenith[c], 0.005f) << "channel " << c;
        EXPECT_NEAR(at(side - 1, c), horizon[c], 0.005f) << "channel " << c;
    }
    // Starts at 1 because each row is compared with the one above it. Red suits the check since it
    // rises from 0.07 to 0.56.
    for (std::uint32_t row = 1; row < side; ++row) {
        EXPECT_GE(at(row, 0), at(row - 1, 0)) << "red grows towards the horizon, row " << row;
        EXPECT_EQ(at(row, 3), 1.0f);
    }
}

TEST_F(ShaderDrawTest, OpaqueMeshesAreLitThroughTheirObjectsAndReadTheirBaseColourTexture)
{
    // Two instances of a unit quad facing the camera 2 units ahead, objects 1 and 2
    // (object 0 is not drawn), under one white directional light shining straight
    // at them, without ambient light: the left one black with a blue-green
    // emission, the right one white with a red sRGB base colour texture.
    constexpr std::uint32_t width = 32;
    constexpr std::uint32_t height = 16;
    const glm::mat4 projection = reversedInfiniteProjection(glm::radians(60.0f), 2.0f, 0.1f);
    FrameConstantBytes constants;
    // The view matrix keeps its identity default, which puts the camera at the origin looking down
    // -z, so the projection also serves as the view-projection at 128.
    constants.set(64, projection);
    constants.set(128, projection);
    constants.set(192, glm::inverse(projection));
    constants.set(272, glm::vec4(width, height, 1.0f / width, 1.0f / height));
    // The block is stored as floats but the shader reads these as integers, so the bits are
    // carried over unchanged; converting 1 to 1.0f would give a wrong light count.
    constants.set(384, glm::vec4(std::bit_cast<float>(1u), std::bit_cast<float>(~0u), 0.0f, 0.0f));
    // The directional lights start here and fill the rest of the 3120-byte block: 1024 bytes for
    // sixteen lights, 64 bytes each. Offsets 16 and 32 therefore fall inside the first light.
    constexpr std::uint32_t light = 2096;
    constants.set(light + 16, glm::vec4(1.0f, 1.0f, 1.0f, 3.0f)); // colour, intensity
    constants.set(light + 32, glm::vec4(0.0f, 0.0f, -1.0f, 0.0f)); // travelling away from the camera

    // Full red and zero are the same in linear and sRGB form, so the sampled albedo is exactly (1,
    // 0, 0) despite the sRGB format.
    gpu::TextureHandle red = image(4, Format::SRGBA8_UNORM, gpu::Color(1.0f, 0.0f, 0.0f, 1.0f));
    const std::uint32_t redIndex = bindless->registerTexture(red, Format::UNKNOWN);
    // Object 0 is a filler that makes the drawn records start at 1, so a draw that ignored its
    // first object index would show the wrong objects.
    std::vector<float> objects = objectRecord(glm::mat4(1.0f), glm::vec4(1.0f), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    const glm::vec3 emission(0.1f, 0.4f, 0.7f);
    for (const std::vector<float>& record :
         {objectRecord(glm::translate(glm::mat4(1.0f), glm::vec3(-0.6f, 0.0f, -2.0f)), glm::vec4(0.0f),
                       glm::vec4(emission, 1.0f)),
          objectRecord(glm::translate(glm::mat4(1.0f), glm::vec3(0.6f, 0.0f, -2.0f)), glm::vec4(1.0f, 1.0f, 1.0f, 0.0f),
                       glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), redIndex)}) {
        objects.insert(objects.end(), record.begin(), record.end());
    }

    // Position, normal, texture coordinate, tangent; counter-clockwise seen from the camera.
    const std::array<std::array<float, 12>, 4> vertices{{
        {-0.5f, -0.5f, 0, 0, 0, 1, 0, 1, 1, 0, 0, 1},
        {0.5f, -0.5f, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1},
        {0.5f, 0.5f, 0, 0, 0, 1, 1, 0, 1, 0, 0, 1},
        {-0.5f, 0.5f, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1},
    }};
    const std::array<std::uint32_t, 6> indices{0, 1, 2, 0, 2, 3};
    Mesh quad;
    quad.vertices = buffer("Quad", vertices.data(), sizeof(vertices), gpu::ResourceStates::VertexBuffer);
    quad.indices = buffer("QuadIndices", indices.data(), sizeof(indices), gpu::ResourceStates::IndexBuffer);
    quad.indexCount = 6;
    quad.instances = 2;

    gpu::TextureHandle target = makeTarget(width, height, Format::RGBA16_FLOAT);
    gpu::TextureHandle depth = makeTarget(width, height, Format::D32, "Depth");
    const PipelineDesc desc = scenePipelines({})[std::size_t(ScenePipeline::Opaque)];
    // The first push constant is the index of the first object, so instances 0 and 1 use objects 1
    // and 2.
    draw(desc, target, constants, {1}, {}, &quad, depth, objects);
    const std::vector<float> pixels = readHalfTexture(target);
    const auto at = [&](std::uint32_t x, int c) { return pixels[((height / 2) * width + x) * 4 + c]; };

    // Specular reflection adds grey to both; what differs between the channels is
    // the emission on the left and the red diffuse light on the right.
    // The quads cover columns 8 to 14 and 17 to 23 of the middle row.
    const std::uint32_t left = 11;
    const std::uint32_t right = 20;
    EXPECT_NEAR(at(left, 1) - at(left, 0), emission.g - emission.r, 0.01f);
    EXPECT_NEAR(at(left, 2) - at(left, 0), emission.b - emission.r, 0.01f);
    const float diffuse = 0.96f / kPi * 3.0f; // (1 - F0) x albedo / pi x radiance
    // The light falls straight on the quad, so its cosine is 1 and the expected difference is 0.96
    // / pi x 3, about 0.917. Subtracting green from red removes the grey specular part.
    EXPECT_NEAR(at(right, 0) - at(right, 1), diffuse, 0.03f);
    EXPECT_NEAR(at(right, 1), at(right, 2), 0.005f);
    EXPECT_EQ(pixels[3], 0.0f) << "the corner, outside both quads, is not drawn";
    // The index has to stay registered until draw() has run, since the object record refers to it.
    bindless->releaseTexture(redIndex);
}

float acesFilm(float x)
{
    // The curve climbs towards 2.51 / 2.43, about 1.033, so bright input needs the upper clamp. An
    // input of 0 gives 0.
    return std::clamp((x * (2.51f * x + 0.03f)) / (x * (2.43f * x + 0.59f) + 0.14f), 0.0f, 1.0f);
}

float linearToSrgb(float c)
{
    // Expects input already within 0 to 1, as acesFilm returns it. The linear piece near black
    // joins the power curve at the threshold.
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

TEST_F(ShaderDrawTest, TonemappingAConstantImageGivesTheCurveOfItsExposedColourWhateverTheOutputEncoding)
{
    const gpu::Color hdr(0.8f, 0.4f, 0.1f, 1.0f);
    constexpr float exposure = 0.9f;
    constexpr std::uint32_t side = 8;
    gpu::TextureHandle scene = image(side, Format::RGBA16_FLOAT, hdr);
    const std::uint32_t sceneIndex = bindless->registerTexture(scene, Format::UNKNOWN);
    std::array<int, 3> expected{};
    const std::array<float, 3> channels{hdr.r, hdr.g, hdr.b};
    for (int c = 0; c < 3; ++c) {
        // Exposure comes first, then the curve, then the encoding. For red, 0.8 x 0.9 = 0.72
        // becomes about 0.725 on the curve and 0.868 encoded, which is byte 221.
        expected[c] = int(std::lround(255.0f * linearToSrgb(acesFilm(channels[c] * exposure))));
    }

    const struct {
        // With a UNORM target the shader must encode; with an sRGB target the hardware does so on
        // writing. Both leave the same bytes, so one set of expected values serves both, while
        // encoding twice or not at all would miss it.
        Format format;
        std::uint32_t flags; // bit 0: the shader encodes sRGB itself
    } outputs[] = {{Format::RGBA8_UNORM, 1}, {Format::SRGBA8_UNORM, 0}};
    for (const auto& output : outputs) {
        SCOPED_TRACE(gpu::getFormatInfo(output.format).name);
        PipelineDesc desc = outputPipelines().tonemap;
        // The pipeline's colour format has to match the attachment it draws into, so it is
        // replaced for each output.
        desc.colorFormats = {output.format};
        gpu::TextureHandle target = makeTarget(side, side, output.format);
        const std::array<std::uint32_t, 8> push{sceneIndex,
                                                0,
                                                0,
                                                output.flags,
                                                std::bit_cast<std::uint32_t>(exposure),
                                                0,
                                                std::bit_cast<std::uint32_t>(0.35f),
                                                std::bit_cast<std::uint32_t>(1.0f)};
        // The scene image is given twice, as a bindless index in the push constants and as pass
        // image 0, so the same test works in the full and the fallback mode.
        draw(desc, target, FrameConstantBytes(), push, {scene.get()});
        const std::vector<std::byte> bytes = readTexture(target);
        const auto at = [&](std::uint32_t x, std::uint32_t y, int c) { return int(bytes[(y * side + x) * 4 + c]); };
        for (int c = 0; c < 3; ++c) {
            // The vignette leaves the middle alone and darkens the corners.
            EXPECT_NEAR(at(side / 2, side / 2, c), expected[c], 2) << "channel " << c;
            EXPECT_LT(at(0, 0, c), at(side / 2, side / 2, c)) << "channel " << c;
        }
        EXPECT_EQ(at(side / 2, side / 2, 3), 255);
    }
    bindless->releaseTexture(sceneIndex);
}

} // namespace
} // namespace orvane::render
