/*
 * Tests the cache that turns HDR sky files into a sky texture and a prefiltered mip chain, both
 * shown in the bindless table. A blocking get waits for the preparation; a non-blocking one
 * answers null until it is done, and null also stands for failure. The tests write small HDR files
 * into a temporary project, then judge the cache from outside by the returned entry, the number of
 * occupied bindless slots and the captured log. Changed or mended files are read again only after
 * an invalidation or, for failures, forgetFailures.
 */
#include <orvane/render/EnvironmentCache.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <orvane/assets/AssetLibrary.h>
#include <orvane/frame/BindlessTable.h>
#include <orvane/render/RenderContext.h>
#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>

#include "HdrTestFiles.h"
#include "../RendererTest.h"

namespace orvane::render::test {
namespace {

// library is built from project.path(), so project has to stay declared before it.
class EnvironmentCacheTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        std::filesystem::create_directories(project.path() / "Content");
    }

    std::filesystem::path file(const std::string& reference) const { return project.path() / reference; }

    // Indices of the bindless table that show a texture now.
    std::uint32_t liveSlots() const
    {
        const BindlessTable& table = context->bindless();
        // Scans the larger of the two index ranges, so a slot is counted whichever range it lies
        // in. A texture held in two slots counts twice, which is why tests compare with a count
        // taken earlier.
        const std::uint32_t indices = std::max(table.capacity(), (kBindlessCopiedClasses + 1) * kBindlessClassLayers);
        std::uint32_t live = 0;
        for (std::uint32_t i = 0; i < indices; ++i) {
            live += table.texture(i) != nullptr ? 1 : 0;
        }
        return live;
    }

    // The log keeps growing during a test, so a test that provokes several warnings compares with
    // the number it had before.
    std::vector<std::string> warnings() const { return log.texts(LogLevel::Warn, "Renderer"); }

    orvane::test::TempDir project;
    AssetLibrary library{project.path()};
};

TEST_F(EnvironmentCacheTest, ABlockingRequestUploadsTheSkyAndItsPrefilteredChain)
{
    writeHdrFile(file("Content/sky.hdr"), 64, 32, uniformColour({1.0f, 0.5f, 0.25f}));
    EnvironmentCache& environments = context->environments();
    const std::uint32_t slotsBefore = liveSlots();

    const EnvironmentCache::Gpu* sky = environments.get(library, "Content/sky.hdr", true);
    ASSERT_NE(sky, nullptr);
    const auto expectHalfFloatTexture = [](const gpu::TextureHandle& texture, const char* name, std::uint32_t mips) {
        SCOPED_TRACE(name);
        const gpu::TextureDesc& desc = texture->getDesc();
        EXPECT_EQ(desc.debugName, name);
        EXPECT_EQ(desc.format, gpu::Format::RGBA16_FLOAT);
        EXPECT_EQ(desc.width, 64u);
        EXPECT_EQ(desc.height, 32u);
        EXPECT_EQ(desc.mipLevels, mips);
    };
    expectHalfFloatTexture(sky->sky, "EnvironmentSky", 1);
    // Halving a width of 64 gives 64, 32, 16, 8, 4, 2 for the six levels; the chain stops there
    // although the size would allow a seventh.
    expectHalfFloatTexture(sky->specular, "EnvironmentSpecular", 6);
    EXPECT_EQ(sky->mipCount, 6u);
    // One slot for the sky and one for the specular chain.
    EXPECT_EQ(liveSlots(), slotsBefore + 2);
    EXPECT_NE(sky->skyIndex, sky->specularIndex);
    EXPECT_NE(context->bindless().texture(sky->skyIndex), nullptr);
    EXPECT_NE(context->bindless().texture(sky->specularIndex), nullptr);
    // For a uniform sky this entry is proportional to the radiance: red at 1.0 gives 3.5449, and
    // blue at 0.25 gives a quarter of it, about 0.886.
    EXPECT_NEAR(sky->irradiance[0].r, 3.5449f, 0.05f);
    EXPECT_NEAR(sky->irradiance[0].b, 3.5449f * 0.25f, 0.05f);

    // Once the entry is ready a non-blocking request returns the same pointer. The second spelling
    // normalizes to the same path, so it must neither prepare the file again nor take more slots.
    EXPECT_EQ(environments.get(library, "Content/sky.hdr", false), sky);
    EXPECT_EQ(environments.get(library, "./Content/../Content/sky.hdr", false), sky) << "one file, one entry";
    EXPECT_EQ(liveSlots(), slotsBefore + 2);
    EXPECT_TRUE(warnings().empty());
    EXPECT_EQ(log.texts(LogLevel::Info, "Renderer").size(), 1u) << "the preparation's time, once";
}

TEST_F(EnvironmentCacheTest, ANonBlockingRequestAnswersNullUntilThePreparationIsDone)
{
    writeHdrFile(file("sky.hdr"), 256, 128, uniformColour(glm::vec3(1.0f)));
    EnvironmentCache& environments = context->environments();
    // This first request starts the preparation, and the same call repeated in the loop later
    // picks up the result. The deadline of 60 seconds turns a preparation that never ends into a
    // failure instead of a hang.
    ASSERT_EQ(environments.get(library, "sky.hdr", false), nullptr);
    const EnvironmentCache::Gpu* sky = nullptr;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (sky == nullptr && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        sky = environments.get(library, "sky.hdr", false);
    }
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->sky->getDesc().width, 256u);
}

// A base narrower than 32 texels cannot hold six mip levels: the texture keeps those
// its size allows, which the validation layers check.
TEST_F(EnvironmentCacheTest, ATinySkyGetsTheMipLevelsItsSizeHolds)
{
    writeHdrFile(file("tiny.hdr"), 4, 2, uniformColour(glm::vec3(3.0f)));
    const EnvironmentCache::Gpu* sky = context->environments().get(library, "tiny.hdr", true);
    ASSERT_NE(sky, nullptr);
    // A base of 4 by 2 holds three levels: 4x2, 2x1 and 1x1.
    EXPECT_EQ(sky->mipCount, 3u);
    EXPECT_EQ(sky->specular->getDesc().mipLevels, 3u);
    EXPECT_EQ(sky->specular->getDesc().width, 4u);
}

TEST_F(EnvironmentCacheTest, ReferencesThatCannotBeResolvedWarnOncePerText)
{
    EnvironmentCache& environments = context->environments();
    const std::string absolute = file("sky.hdr").string();
    // The file exists, so the absolute reference is refused for its form and not because nothing
    // is there.
    writeHdrFile(file("sky.hdr"), 8, 4, uniformColour(glm::vec3(1.0f)));
    for (int call = 0; call < 3; ++call) {
        // An empty reference gives null without a warning, which is why the expected list below
        // has no entry for it.
        EXPECT_EQ(environments.get(library, "", true), nullptr);
        EXPECT_EQ(environments.get(library, "../sky.hdr", true), nullptr);
        EXPECT_EQ(environments.get(library, absolute, true), nullptr);
    }
    // The same cache is asked through a library without a root, so here resolving fails before any
    // file is looked for.
    AssetLibrary rootless{""};
    EXPECT_EQ(environments.get(rootless, "elsewhere.hdr", true), nullptr);
    EXPECT_EQ(environments.get(rootless, "elsewhere.hdr", true), nullptr);
    EXPECT_EQ(warnings(),
              (std::vector<std::string>{
                  "sky texture '../sky.hdr': asset reference '../sky.hdr' must be relative to the project",
                  fmt::format("sky texture '{0}': asset reference '{0}' must be relative to the project", absolute),
                  "sky texture 'elsewhere.hdr': no project root set to resolve 'elsewhere.hdr'"}));
}

// A file that cannot be read stays failed, however often it is asked for, until it
// is invalidated or failures are forgotten; then its mended content is read.
TEST_F(EnvironmentCacheTest, AFailedFileIsReadAgainOnlyAfterInvalidationOrForgetting)
{
    struct Case {
        const char* name;
        std::function<void()> retry;
    };
    EnvironmentCache& environments = context->environments();
    const Case cases[] = {
        {"invalidated", [&] { renderer->invalidateAssetFile(file("bad.hdr")); }},
        {"forgotten", [&] { environments.forgetFailures(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left behind. Without it the second case would get the sky
        // that the first one loaded in the end, and the broken file would never be read.
        renderer->invalidateAssetFile(file("bad.hdr"));
        const std::size_t warningsBefore = warnings().size();
        orvane::test::writeFileBytes(file("bad.hdr"), "not a sky");
        EXPECT_EQ(environments.get(library, "bad.hdr", true), nullptr);
        // The non-blocking request meets the remembered failure, so both requests together log one
        // warning.
        EXPECT_EQ(environments.get(library, "bad.hdr", false), nullptr);
        const std::vector<std::string> logged = warnings();
        ASSERT_EQ(logged.size(), warningsBefore + 1);
        EXPECT_TRUE(logged.back().starts_with("sky texture 'bad.hdr': bad.hdr: not a Radiance HDR image"))
            << logged.back();

        writeHdrFile(file("bad.hdr"), 8, 4, uniformColour(glm::vec3(1.0f)));
        EXPECT_EQ(environments.get(library, "bad.hdr", true), nullptr) << "the failure is remembered";
        c.retry();
        EXPECT_NE(environments.get(library, "bad.hdr", true), nullptr);
        EXPECT_EQ(warnings().size(), warningsBefore + 1);
    }
}

TEST_F(EnvironmentCacheTest, ReplacingASkyGivesItsBindlessSlotsBack)
{
    EnvironmentCache& environments = context->environments();
    const std::uint32_t slotsBefore = liveSlots();
    // invalidateFile is given the normalized absolute path with forward slashes, the same text
    // that the reload message shows.
    const std::string key = file("sky.hdr").lexically_normal().generic_string();
    for (const float brightness : {1.0f, 2.0f, 4.0f}) {
        SCOPED_TRACE(brightness);
        writeHdrFile(file("sky.hdr"), 64, 32, uniformColour(glm::vec3(brightness)));
        renderer->invalidateAssetFile(file("sky.hdr"));
        const EnvironmentCache::Gpu* sky = environments.get(library, "sky.hdr", true);
        ASSERT_NE(sky, nullptr);
        // The tolerance grows with the brightness: at 4.0 the expected value is about 14.18, give
        // or take 0.2.
        EXPECT_NEAR(sky->irradiance[0].g, 3.5449f * brightness, 0.05f * brightness) << "the new content";
        // The count stays at two more than before in each round, so the replaced sky must have
        // released its pair of slots.
        EXPECT_EQ(liveSlots(), slotsBefore + 2);
    }
    const std::vector<std::string> infos = log.texts(LogLevel::Info, "Renderer");
    const std::string reloading = fmt::format("reloading {} (0 meshes, 0 textures, 1 environments)", key);
    // The first invalidation finds nothing cached and logs no such line, so three rounds give two
    // messages.
    EXPECT_EQ(std::count(infos.begin(), infos.end(), reloading), 2) << "the second and third sky replace one";
    // The result is the number of entries dropped: one for the last sky, then none, after which
    // both of its slots are free again.
    EXPECT_EQ(environments.invalidateFile(key), 1u);
    EXPECT_EQ(environments.invalidateFile(key), 0u);
    EXPECT_EQ(liveSlots(), slotsBefore);
}

// The cache may go while a preparation still runs; it waits for it.
TEST_F(EnvironmentCacheTest, DestroyingTheContextWaitsForRunningPreparations)
{
    // A larger sky makes it likely that the preparation is still running at the resets. The test
    // passes by getting through them, while the temporary project and the library still exist.
    writeHdrFile(file("sky.hdr"), 512, 256, uniformColour(glm::vec3(1.0f)));
    EXPECT_EQ(context->environments().get(library, "sky.hdr", false), nullptr);
    renderer.reset();
    context.reset();
}

} // namespace
} // namespace orvane::render::test
