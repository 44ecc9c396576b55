/*
 * Checks how asset references become bindless texture indices. The fixture writes small images
 * into a temporary project, an asset library decodes them, and the context's texture cache uploads
 * the result and hands out an index, or the invalid index when there is nothing to show. Library
 * and cache remember results separately, so a test that changes a file has to invalidate both
 * before the new content appears. Where the index alone proves too little, the tests look at the
 * texture behind it or draw with it and read the pixels back.
 */
#include <orvane/render/TextureCache.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <orvane/assets/AssetLibrary.h>
#include <orvane/core/LogLevel.h>
#include <orvane/frame/BindlessTable.h>
#include <orvane/frame/ShaderLibrary.h>
#include <orvane/gpu/Device.h>
#include <orvane/render/RenderContext.h>
#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>

#include "RendererTest.h"
#include "gpu/DrawTest.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace orvane::render::test {
namespace {

using gpu::Format;

// The three colour channels differ, so swapped channels show up, and they lie mid-range, where
// sRGB decoding changes a value most visibly.
constexpr std::array<std::uint8_t, 4> kTexel{200, 100, 50, 255};

// The PNG writer hands its output to this callback, which appends instead of assigning so that
// output arriving in several pieces stays whole. The context pointer is the string passed to the
// writer.
void appendPngBytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::string*>(context);
    out->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// A side x side PNG of one colour.
std::string pngBytes(std::uint32_t side, std::array<std::uint8_t, 4> texel = kTexel)
{
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t i = 0; i < side * side; ++i) {
        pixels.insert(pixels.end(), texel.begin(), texel.end());
    }
    std::string png;
    const int size = static_cast<int>(side);
    // The final argument is the stride in bytes, four per pixel, so rows follow one another
    // without gaps.
    stbi_write_png_to_func(appendPngBytes, &png, size, size, 4, pixels.data(), size * 4);
    return png;
}

// A glTF model whose only content is one embedded 2 x 2 PNG, in a buffer file beside it.
void writeModelWithImage(const std::filesystem::path& file)
{
    const std::string png = pngBytes(2);
    const std::string bin = file.filename().string() + ".bin";
    orvane::test::writeFileBytes(file.parent_path() / bin, png);
    // Doubled braces are fmt's escape for literal ones. The buffer holds nothing but the PNG, so
    // the buffer and its single view have the same length, and the view needs no offset.
    orvane::test::writeFileBytes(
        file, fmt::format(R"({{"asset":{{"version":"2.0"}},"buffers":[{{"uri":"{}","byteLength":{}}}],)"
                          R"("bufferViews":[{{"buffer":0,"byteLength":{}}}],)"
                          R"("images":[{{"name":"bark","bufferView":0,"mimeType":"image/png"}}]}})",
                          bin, png.size(), png.size()));
}

// The sRGB transfer curve, linear near black and a power curve above. For 200, c is 0.784 and the
// result about 0.578; for 100 it is 0.392 and about 0.127.
float srgbToLinear(std::uint8_t value)
{
    const float c = static_cast<float>(value) / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

class TextureCacheTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        std::filesystem::create_directories(project.path() / "textures");
        std::filesystem::create_directories(project.path() / "models");
    }

    void writeImage(const std::string& reference, std::uint32_t side = 4)
    {
        orvane::test::writeFileBytes(project.path() / reference, pngBytes(side));
    }

    // The canonical key of a file, as invalidateFile takes it.
    std::string fileKey(const std::string& reference)
    {
        // The library resolves the reference to a path, which is then normalised and written with
        // forward slashes. A reference it refuses fails the test and gives an empty key.
        const Result<std::filesystem::path> path = library.filePath(reference);
        EXPECT_TRUE(path.has_value());
        return path ? path->lexically_normal().generic_string() : std::string();
    }

    // As the editor does when a file changes on disk.
    void dropFile(const std::string& reference)
    {
        // Both sides must let go: the library of its decoded image, the renderer of the texture
        // made from it. With the library alone invalidated, the cache would go on answering from
        // its own entry.
        library.invalidateFile(project.path() / reference);
        renderer->invalidateAssetFile(project.path() / reference);
    }

    // With blocking false the call may return the invalid index while the image is still being
    // decoded; the default waits for the outcome.
    std::uint32_t srgb(const std::string& reference, bool blocking = true)
    {
        return context->textures().index(library, reference, TextureColorSpace::Srgb, blocking);
    }
    std::uint32_t linear(const std::string& reference)
    {
        return context->textures().index(library, reference, TextureColorSpace::Linear, true);
    }

    // Draws a 4 x 1 target whose column x samples bindless entry indices[x] at mip
    // level 0, through the context's table; returns the RGBA of each column.
    std::vector<std::array<float, 4>> sampled(const std::array<std::uint32_t, 4>& indices)
    {
        gpu::IDevice& device = *context->gpu();
        BindlessTable& table = context->bindless();
        ShaderLibrary testShaders(&device, ORVANE_TEST_SHADER_DIR);

        gpu::BindingLayoutDesc layoutDesc;
        layoutDesc.visibility = gpu::ShaderType::AllGraphics;
        // The 32 bytes of push constants are the eight 32-bit words pushed further down; the two
        // sizes have to stay equal.
        layoutDesc.bindings = {gpu::BindingLayoutItem::Sampler(5).setSize(4),
                               gpu::BindingLayoutItem::PushConstants(0, 32)};
        gpu::BindingLayoutHandle layout = device.createBindingLayout(layoutDesc);
        gpu::BindingSetDesc setDesc;
        // The sampler binding is an array of four, and the same clamp sampler goes into each
        // element so that none is left unbound.
        for (std::uint32_t i = 0; i < 4; ++i) {
            setDesc.addItem(gpu::BindingSetItem::Sampler(5, context->linearClampSampler()).setArrayElement(i));
        }
        gpu::BindingSetHandle samplers = device.createBindingSet(setDesc, layout);

        gpu::TextureDesc targetDesc;
        targetDesc.width = 4;
        targetDesc.height = 1;
        // Half floats keep the sampled values without another 8-bit rounding or an sRGB encoding
        // on write, so the results can be compared as linear numbers.
        targetDesc.format = Format::RGBA16_FLOAT;
        targetDesc.debugName = "Sampled";
        targetDesc.isRenderTarget = true;
        targetDesc.initialState = gpu::ResourceStates::RenderTarget;
        targetDesc.keepInitialState = true;
        gpu::TextureHandle target = device.createTexture(targetDesc);
        gpu::FramebufferHandle framebuffer =
            device.createFramebuffer(gpu::FramebufferDesc().addColorAttachment(target));
        // The sampler layout comes first and the table's second; the binding sets below are added
        // in the same order, and changing one order means changing the other.
        gpu::GraphicsPipelineHandle pipeline = device.createGraphicsPipeline(
            gpu::test::pipelineDesc(testShaders, "fullscreen.vert", "bindless.frag", {layout, table.layout()}),
            framebuffer->getFramebufferInfo());
        EXPECT_TRUE(samplers && pipeline);
        // An empty result makes the caller's size check fail, instead of recording a draw with
        // null objects.
        if (!samplers || !pipeline) {
            return {};
        }

        // Flushed before the list is recorded, so that the table's pending work comes ahead of the
        // draw that samples through it. The matching endFrame follows the submission.
        table.flush(0);
        gpu::CommandListHandle list = device.createCommandList();
        list->open();
        list->setGraphicsState(gpu::GraphicsState()
                                   .setPipeline(pipeline)
                                   .setFramebuffer(framebuffer)
                                   .addBindingSet(samplers)
                                   .addBindingSet(table.table()));
        // The four indices take the first words; those without an initialiser are zero, so no
        // indeterminate bytes are pushed.
        const std::array<std::uint32_t, 8> push{indices[0], indices[1], indices[2], indices[3], 0u};
        list->setPushConstants(push.data(), sizeof(push));
        list->draw(gpu::DrawArguments().setVertexCount(3));
        list->close();
        device.executeCommandList(list);
        table.endFrame();

        const std::vector<float> values = gpu::test::readHalfTexture(device, target);
        std::vector<std::array<float, 4>> colors;
        // The 4 x 1 target yields 16 floats, so i takes 0, 4, 8 and 12. The i + 3 bound keeps a
        // short read-back from being read past its end.
        for (std::size_t i = 0; i + 3 < values.size(); i += 4) {
            colors.push_back({values[i], values[i + 1], values[i + 2], values[i + 3]});
        }
        return colors;
    }

    orvane::test::TempDir project;
    // Declared after the directory because it is constructed from its path; members are destroyed
    // in reverse order, so the library goes while the files still exist.
    AssetLibrary library{project.path()};
};

TEST_F(TextureCacheTest, ReferencesWithoutAnImageShowNoTexture)
{
    // This file exists and has an image's extension but cannot be decoded, unlike the missing
    // ones, and the text file exists with an extension that is no image's.
    orvane::test::writeFileBytes(project.path() / "textures/broken.png", "not an image");
    orvane::test::writeFileBytes(project.path() / "notes.txt", "text");
    for (const char* reference : {"", "../outside.png", "/absolute.png", "notes.txt", "textures/missing.png",
                                  "textures/broken.png", "models/missing.gltf#tex0"}) {
        SCOPED_TRACE(reference);
        EXPECT_EQ(srgb(reference), kInvalidBindlessIndex);
        // The second request does not wait, so it also covers a failure being answered on the
        // background path.
        EXPECT_EQ(srgb(reference, false), kInvalidBindlessIndex) << "asked again";
    }
    // A reference that cannot be shown must not produce a renderer warning, not even one that is
    // asked for twice.
    EXPECT_TRUE(log.texts(LogLevel::Warn, "Renderer").empty());
}

TEST_F(TextureCacheTest, OneImageAsColourAndAsDataIsTwoTexturesThatSampleAsSuch)
{
    writeImage("textures/rock.png", 4);
    const std::uint32_t color = srgb("textures/rock.png");
    const std::uint32_t data = linear("textures/rock.png");
    // These stop the test at once, because the indices are used below to look up textures and to
    // draw.
    ASSERT_NE(color, kInvalidBindlessIndex);
    ASSERT_NE(data, kInvalidBindlessIndex);
    EXPECT_NE(color, data);
    EXPECT_EQ(srgb("./textures/rock.png"), color) << "another text of the same file: the same entry";
    EXPECT_EQ(linear("textures/rock.png"), data);

    struct Case {
        std::uint32_t index;
        Format format;
    };
    for (const Case& c : {Case{color, Format::SRGBA8_UNORM}, Case{data, Format::RGBA8_UNORM}}) {
        gpu::ITexture* texture = context->bindless().texture(c.index);
        ASSERT_NE(texture, nullptr);
        const gpu::TextureDesc& desc = texture->getDesc();
        EXPECT_EQ(desc.format, c.format);
        EXPECT_EQ(desc.mipLevels, 3u) << "4 x 4, 2 x 2 and 1 x 1";
        EXPECT_EQ(desc.debugName, "textures/rock.png");
    }

    // Colour is decoded from sRGB as it is sampled, data is read as it stands.
    const std::vector<std::array<float, 4>> colors = sampled({color, data, color, data});
    ASSERT_EQ(colors.size(), 4u);
    const std::array<float, 4> decoded{srgbToLinear(kTexel[0]), srgbToLinear(kTexel[1]), srgbToLinear(kTexel[2]), 1.0f};
    const std::array<float, 4> raw{kTexel[0] / 255.0f, kTexel[1] / 255.0f, kTexel[2] / 255.0f, 1.0f};
    for (std::size_t column = 0; column < colors.size(); ++column) {
        SCOPED_TRACE("column " + std::to_string(column));
        const std::array<float, 4>& expected = column % 2 == 0 ? decoded : raw;
        for (std::size_t channel = 0; channel < 4; ++channel) {
            // The tolerance absorbs 8-bit and half-float rounding yet stays far below the gap
            // between the two readings: red is about 0.578 decoded and 0.784 raw.
            EXPECT_NEAR(colors[column][channel], expected[channel], 0.01f);
        }
    }
}

TEST_F(TextureCacheTest, ABackgroundRequestShowsNoTextureUntilTheImageIsDecoded)
{
    writeImage("textures/grass.png");
    EXPECT_EQ(srgb("textures/grass.png", false), kInvalidBindlessIndex) << "still decoding";
    // Waiting for the library makes the next request certain to find the decode finished, without
    // a sleep or a retry loop.
    library.waitIdle();
    const std::uint32_t index = srgb("textures/grass.png", false);
    EXPECT_NE(index, kInvalidBindlessIndex);
    // A blocking request for an image already uploaded must find the existing entry, not create a
    // second one.
    EXPECT_EQ(srgb("textures/grass.png", true), index);
}

TEST_F(TextureCacheTest, AFailedImageIsNotAskedForAgainUntilForgottenOrInvalidated)
{
    TextureCache& textures = context->textures();
    const std::filesystem::path file = project.path() / "textures/bad.png";
    // Both helpers invalidate the library but not the cache, so what the test sees next depends on
    // the cache's own memory of the file.
    const auto breakImage = [&] {
        orvane::test::writeFileBytes(file, "not an image");
        library.invalidateFile(file);
    };
    const auto mendImage = [&] {
        writeImage("textures/bad.png");
        library.invalidateFile(file); // the library decodes it again; the cache still remembers
    };

    breakImage();
    EXPECT_EQ(srgb("textures/bad.png"), kInvalidBindlessIndex);
    mendImage();
    EXPECT_EQ(srgb("textures/bad.png"), kInvalidBindlessIndex) << "the failure is remembered";
    // Clearing the failures is enough here, since the library was already told to decode the
    // mended file again.
    textures.forgetFailures();
    EXPECT_NE(srgb("textures/bad.png"), kInvalidBindlessIndex);

    breakImage();
    // One texture is counted, as the image was requested as colour and never as data. The broken
    // file then turns the next request into a new remembered failure.
    EXPECT_EQ(textures.invalidateFile(fileKey("textures/bad.png")), 1u);
    EXPECT_EQ(srgb("textures/bad.png"), kInvalidBindlessIndex);
    mendImage();
    EXPECT_EQ(srgb("textures/bad.png"), kInvalidBindlessIndex);
    // The count is 0 as there is no texture to drop, yet the remembered failure goes too: the next
    // request succeeds with no call to forgetFailures.
    EXPECT_EQ(textures.invalidateFile(fileKey("textures/bad.png")), 0u) << "failures are not counted";
    EXPECT_NE(srgb("textures/bad.png"), kInvalidBindlessIndex);
}

TEST_F(TextureCacheTest, InvalidatingAFileDropsExactlyItsTexturesAndGivesTheirIndicesBack)
{
    writeImage("textures/rock.png");
    // This name begins with the whole of rock.png's, and tree.gltf.png does the same to tree.gltf,
    // so matching by bare prefix would drop too much.
    writeImage("textures/rock.png.png");
    writeModelWithImage(project.path() / "models/tree.gltf");
    writeImage("models/tree.gltf.png");
    const std::uint32_t rockColor = srgb("textures/rock.png");
    const std::uint32_t rockData = linear("textures/rock.png");
    const std::uint32_t other = srgb("textures/rock.png.png");
    const std::uint32_t bark = srgb("models/tree.gltf#tex0");
    const std::uint32_t beside = srgb("models/tree.gltf.png");
    for (const std::uint32_t index : {rockColor, rockData, other, bark, beside}) {
        ASSERT_NE(index, kInvalidBindlessIndex);
    }
    // The failed entry belongs to the same model file, so the count of 1 expected for tree.gltf
    // below also shows that failures stay out of the log line.
    EXPECT_EQ(srgb("models/tree.gltf#tex1"), kInvalidBindlessIndex) << "no such image: a failure";

    struct Case {
        const char* file;
        std::size_t textures;
        std::vector<std::uint32_t> dropped;
    };
    // rock.png counts twice because it was uploaded as colour and as data; the model has a single
    // image that loaded.
    const Case cases[] = {
        {"textures/rock.png", 2, {rockColor, rockData}},
        {"models/tree.gltf", 1, {bark}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Counting the lines first lets each case demand exactly one new message, whatever was
        // logged earlier.
        const std::size_t before = log.texts(LogLevel::Info, "Renderer").size();
        dropFile(c.file);
        const std::vector<std::string> info = log.texts(LogLevel::Info, "Renderer");
        ASSERT_EQ(info.size(), before + 1);
        EXPECT_EQ(info.back(),
                  fmt::format("reloading {} (0 meshes, {} textures, 0 environments)", fileKey(c.file), c.textures));
        // Looked up before anything is requested again, because a later upload may take over a
        // freed index and make the slot non-null.
        for (const std::uint32_t index : c.dropped) {
            EXPECT_EQ(context->bindless().texture(index), nullptr) << "index " << index << " given back";
        }
    }
    // An unchanged index shows that the neighbour's entry survived and was not uploaded anew.
    EXPECT_EQ(srgb("textures/rock.png.png"), other) << "rock.png.png is another file";
    EXPECT_EQ(srgb("models/tree.gltf.png"), beside);
    EXPECT_NE(context->bindless().texture(other), nullptr);
    EXPECT_NE(srgb("textures/rock.png"), kInvalidBindlessIndex) << "uploaded again";
    EXPECT_NE(srgb("models/tree.gltf#tex0"), kInvalidBindlessIndex);
}

TEST_F(TextureCacheTest, DestroyingTheCacheGivesItsIndicesBack)
{
    writeImage("textures/rock.png");
    std::uint32_t index = kInvalidBindlessIndex;
    {
        // A second cache on the same context, apart from the one the context owns. The inner scope
        // destroys it before the final lookup, while the context and its bindless table are still
        // alive.
        TextureCache textures(*context);
        index = textures.index(library, "textures/rock.png", TextureColorSpace::Linear, true);
        ASSERT_NE(index, kInvalidBindlessIndex);
        EXPECT_NE(context->bindless().texture(index), nullptr);
    }
    EXPECT_EQ(context->bindless().texture(index), nullptr);
}

// Two layers per class: the third colour texture finds the table full.
class FullTextureTableTest : public TextureCacheTest {
protected:
    RenderContextConfig contextConfig() const override
    {
        // Starts from the validated configuration so that validation stays on, and changes nothing
        // but the fallback table's limits.
        RenderContextConfig config = validatedConfig();
        config.bindlessFallback = {.classSize = 8, .initialLayers = 1, .layerLimit = 2};
        return config;
    }
};

TEST_F(FullTextureTableTest, AFullTableShowsNoTextureWarnsOnceAndTriesAgainLater)
{
    ASSERT_EQ(context->bindless().mode(), rhi::BindlessMode::Fallback) << "lavapipe has no descriptor indexing";
    // The three images have the same size and are first requested as colour, so they compete for
    // the same two layers: a and b fill them and c finds none.
    for (const char* name : {"a", "b", "c"}) {
        writeImage(fmt::format("textures/{}.png", name));
    }
    const std::uint32_t a = srgb("textures/a.png");
    ASSERT_NE(a, kInvalidBindlessIndex);
    ASSERT_NE(srgb("textures/b.png"), kInvalidBindlessIndex);

    EXPECT_EQ(srgb("textures/c.png"), kInvalidBindlessIndex);
    // Asking again must fail the same way without a second warning, which the exact comparison of
    // the log below would catch.
    EXPECT_EQ(srgb("textures/c.png"), kInvalidBindlessIndex);
    EXPECT_EQ(log.texts(LogLevel::Warn, "Renderer"),
              std::vector<std::string>{"bindless texture table is full: 'textures/c.png' not shown"});
    EXPECT_NE(linear("textures/c.png"), kInvalidBindlessIndex) << "data textures have room of their own";

    dropFile("textures/a.png");
    // No failure is cleared by hand first: the full table is a passing condition, so the cache has
    // to try c.png again once a layer is free.
    const std::uint32_t c = srgb("textures/c.png");
    EXPECT_EQ(c, a) << "the index a.png gave back";
    // The texture is dereferenced on the next line, so a null one has to end the test here. The
    // name check then proves that the reused index shows c.png and not the old a.png.
    ASSERT_NE(context->bindless().texture(c), nullptr);
    EXPECT_EQ(context->bindless().texture(c)->getDesc().debugName, "textures/c.png");
    EXPECT_EQ(log.texts(LogLevel::Warn, "Renderer").size(), 1u);
}

} // namespace
} // namespace orvane::render::test
