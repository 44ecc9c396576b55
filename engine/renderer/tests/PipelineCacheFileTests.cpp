/*
 * Checks how the pipeline cache is kept on disk between runs. The first tests need no device: they
 * wrap made-up driver data, unwrap it for a given GPU, and expect either the same bytes back or a
 * named refusal with no data, then do the same through a file. The last test runs real contexts
 * over one cache folder, so what one context saves on its way out is what the next one loads on
 * its way in. Between runs it replaces the file with a bad one and expects a warning, a working
 * frame and a whole file again.
 */
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/core/FileSystem.h>
#include <orvane/core/LogLevel.h>
#include <orvane/render/RenderContext.h>
#include <orvane/render/Renderer.h>
#include <orvane/rhi/Device.h>
#include <orvane/rhi/GpuCapabilities.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/Scene.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/TempDir.h>

#include "PipelineCacheFile.h"
#include "RenderContextTest.h"

namespace orvane::render {
namespace {

// The UUID bytes run from 1 to 16, all different, so a copy that is shifted or cut short cannot
// compare equal by chance.
rhi::GpuCapabilities madeUpGpu()
{
    rhi::GpuCapabilities caps;
    caps.vendorId = 0x10de;
    caps.deviceId = 0x2684;
    for (std::uint8_t i = 0; i < caps.pipelineCacheUuid.size(); ++i) {
        caps.pipelineCacheUuid[i] = static_cast<std::uint8_t>(i + 1);
    }
    return caps;
}

// What a driver's getPipelineCacheData gives: its header, then its own data.
std::vector<std::byte> driverData(const rhi::GpuCapabilities& caps, std::uint32_t headerSize = 32)
{
    // With the default 32 bytes the four 4-byte fields and the 16-byte UUID fill the header
    // exactly, and 100 bytes of 0x5a follow. With headerSize 16 the UUID still lands at bytes 16
    // to 31, now past the stated header but inside the 116 bytes allocated, so both copies stay in
    // range.
    std::vector<std::byte> data(headerSize + 100, std::byte{0x5a});
    const std::uint32_t fields[] = {headerSize, VK_PIPELINE_CACHE_HEADER_VERSION_ONE, caps.vendorId, caps.deviceId};
    std::memcpy(data.data(), fields, sizeof(fields));
    std::memcpy(data.data() + sizeof(fields), caps.pipelineCacheUuid.data(), caps.pipelineCacheUuid.size());
    return data;
}

// The seed is fixed, so each run sees the same bytes and a failure can be repeated.
std::vector<std::uint8_t> randomBytes(std::size_t size)
{
    std::mt19937 random(11);
    std::vector<std::uint8_t> bytes(size);
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

TEST(PipelineCacheFile, OnlyAWholeFileOfThisGpuAndDriverStartsTheCache)
{
    const rhi::GpuCapabilities caps = madeUpGpu();
    const std::vector<std::byte> data = driverData(caps);
    const std::vector<std::uint8_t> valid = wrapPipelineCache(data);

    rhi::GpuCapabilities newerDriver = caps;
    // Only the last UUID byte changes, from 16 to 17, while vendor and device stay equal. A
    // comparison that stops early or looks at the ids alone would accept this file.
    newerDriver.pipelineCacheUuid[15] ^= 1;
    rhi::GpuCapabilities otherModel = caps;
    otherModel.deviceId = 0x2685;
    std::vector<std::uint8_t> flipped = valid;
    // The length stays right and only the content differs, so a size check alone would not notice.
    flipped[valid.size() - 1] ^= 0x80;

    // No refusal means the file must be accepted; otherwise the text must match exactly, which
    // pins down the check that refused it.
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
        rhi::GpuCapabilities gpu;
        std::optional<std::string> refusal;
    } cases[] = {
        {"whole", valid, caps, std::nullopt},
        {"empty", {}, caps, "it is too short"},
        {"random bytes", randomBytes(4096), caps, "it is no pipeline cache of this engine"},
        {"truncated", {valid.begin(), valid.end() - 7}, caps, "it is damaged or cut short"},
        {"one bit flipped", flipped, caps, "it is damaged or cut short"},
        {"another driver version", valid, newerDriver, "it was written for another GPU or driver"},
        {"another GPU model", valid, otherModel, "it was written for another GPU or driver"},
        {"header shorter than the driver's", wrapPipelineCache(driverData(caps, 16)), caps,
         "its data is no pipeline cache"},
        {"nothing but our envelope", wrapPipelineCache({}), caps, "its data is too short for a pipeline cache"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PipelineCacheContents contents = unwrapPipelineCache(c.file, c.gpu);
        EXPECT_EQ(contents.refusal, c.refusal);
        // A refused file must hand out no bytes at all, so a caller that ignores the refusal
        // cannot feed them to the driver.
        EXPECT_EQ(contents.data, c.refusal ? std::vector<std::byte>() : data);
    }
}

TEST(PipelineCacheFile, IsKeptPerGpuModelAndReadBackAsSaved)
{
    const orvane::test::TempDir folder;
    const rhi::GpuCapabilities caps = madeUpGpu();
    const std::filesystem::path file = pipelineCacheFile(folder.path(), caps);
    // The name is the vendor id and the device id in hexadecimal, 0x10de and 0x2684, so two GPU
    // models in one machine do not overwrite each other's cache.
    EXPECT_EQ(file, folder.path() / "pipelines" / "10de-2684.bin");

    orvane::test::LogCapture log;
    EXPECT_TRUE(loadPipelineCache(file, caps).empty()) << "no file yet: a cold start";
    savePipelineCache(file, driverData(caps));
    EXPECT_EQ(loadPipelineCache(file, caps), driverData(caps));
    // This covers the load before the file existed as well: a missing file is an ordinary cold
    // start and must not warn.
    EXPECT_EQ(log.count(LogLevel::Warn, "Renderer"), 0u);
}

// A real device: a file that cannot be used (cut short, written by another driver,
// random bytes) costs one warning and nothing else, and the context leaves a whole
// file behind.
TEST(PipelineCacheFile, AContextStartsOverFromAFileItCannotUseAndLeavesAWholeOne)
{
    const orvane::test::TempDir folder;
    RenderContextConfig config = test::validatedConfig();
    config.cacheDir = folder.path();
    std::filesystem::path file;
    std::unique_ptr<rhi::GpuCapabilities> caps;
    // The context lives only inside this lambda, and its cache can be read from disk once the
    // lambda returns. The path and the capabilities are therefore carried out, the latter as a
    // copy, because the context they came from is gone by then. The renderer is declared after the
    // context and so is destroyed before it.
    const auto renderOnce = [&] {
        RenderContext context(config);
        file = context.pipelineCacheFile();
        caps = std::make_unique<rhi::GpuCapabilities>(context.caps());
        Renderer renderer(context);
        const Scene scene("Cache");
        CameraView camera;
        camera.aspect = 1.0f;
        const auto image = renderer.capture(scene, camera, {8, 8}, RenderSettings{});
        EXPECT_TRUE(image.has_value()) << image.error().message;
    };
    renderOnce();
    const Result<std::vector<std::uint8_t>> written = fs::readBinaryFile(file);
    ASSERT_TRUE(written.has_value()) << "the first context saved its cache to " << file;
    const PipelineCacheContents whole = unwrapPipelineCache(*written, *caps);
    ASSERT_FALSE(whole.refusal) << *whole.refusal;

    std::vector<std::byte> otherDriver = whole.data;
    otherDriver[16] ^= std::byte{0xff}; // the first byte of the cache UUID
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
    } cases[] = {
        {"truncated", {written->begin(), written->begin() + static_cast<std::ptrdiff_t>(written->size() / 2)}},
        {"wrong UUID", wrapPipelineCache(otherDriver)},
        {"random bytes", randomBytes(written->size())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round replaces the whole file that the round before left behind, so the cases do
        // not depend on their order.
        ASSERT_TRUE(fs::writeFileAtomic(file, c.file));
        // A new capture per round keeps the count below to this round's warnings.
        orvane::test::LogCapture log;
        renderOnce();
        const std::vector<std::string> warnings = log.texts(LogLevel::Warn, "Renderer");
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("ignoring the pipeline cache " + file.string()), std::string::npos) << warnings[0];
        EXPECT_TRUE(log.texts(LogLevel::Error).empty());
        const Result<std::vector<std::uint8_t>> rewritten = fs::readBinaryFile(file);
        ASSERT_TRUE(rewritten.has_value());
        const PipelineCacheContents contents = unwrapPipelineCache(*rewritten, *caps);
        EXPECT_FALSE(contents.refusal) << *contents.refusal;
    }
}

} // namespace
} // namespace orvane::render
