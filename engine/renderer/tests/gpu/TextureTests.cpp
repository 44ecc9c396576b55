/*
 * Checks that texture contents survive the ways in and out of a texture: row-pitched writes,
 * clears, staging copies and blits. Most tests record the work in a list, submit it, then map a
 * staging texture, which waits for the copy, and compare the rows with values computed on the CPU.
 * Textures keep their initial state, so each list can assume where the one before it left them.
 * The remaining checks provoke refusals and take the reported errors, which would otherwise fail
 * the teardown.
 */
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "GpuDeviceTest.h"

namespace orvane::gpu::test {
namespace {

class TextureTest : public GpuDeviceTest {
protected:
    static TextureDesc describe(const char* name, std::uint32_t width, std::uint32_t height, Format format,
                                ResourceStates initial, std::uint32_t mips = 1)
    {
        TextureDesc desc;
        desc.width = width;
        desc.height = height;
        desc.mipLevels = mips;
        desc.format = format;
        desc.debugName = name;
        // The usage follows from the state: a texture that rests as a colour or depth target has
        // to be created as one.
        desc.isRenderTarget = initial == ResourceStates::RenderTarget || initial == ResourceStates::DepthWrite;
        desc.initialState = initial;
        desc.keepInitialState = true;
        return desc;
    }

    // Rows of one mip level of a readback staging texture, without the pitch padding.
    std::vector<std::byte> readRows(IStagingTexture* staging, std::uint32_t mip, std::size_t rowBytes,
                                    std::uint32_t rows, std::size_t* rowPitch)
    {
        // The mapped rows lie rowPitch bytes apart, which can be more than rowBytes, so they are
        // copied one by one into a tight array. The pitch is written by the mapping and also
        // handed to the caller, so the pointer must not be null. If the mapping fails, the result
        // is all zeros.
        TextureSlice slice;
        slice.mipLevel = mip;
        const auto* mapped =
            static_cast<const std::byte*>(gpu->mapStagingTexture(staging, slice, CpuAccessMode::Read, rowPitch));
        std::vector<std::byte> bytes(rowBytes * rows);
        if (mapped != nullptr) {
            for (std::uint32_t y = 0; y < rows; ++y) {
                std::memcpy(bytes.data() + y * rowBytes, mapped + y * *rowPitch, rowBytes);
            }
        }
        gpu->unmapStagingTexture(staging);
        return bytes;
    }
};

TEST_F(TextureTest, MipLevelsWrittenWithARowPitchReadBackThroughAStagingTexture)
{
    // 20 x 12 RGBA8 with 3 mips: 20x12, 10x6, 5x3. The source rows carry 16 bytes of
    // padding; staging rows are padded to 256 bytes.
    TextureDesc desc = describe("Mipped", 20, 12, Format::RGBA8_UNORM, ResourceStates::ShaderResource, 3);
    TextureHandle texture = gpu->createTexture(desc);
    ASSERT_TRUE(texture);
    desc.debugName = "MippedReadback";
    // The staging texture is made from the same description, so it has the same three mips to copy
    // into.
    StagingTextureHandle staging = gpu->createStagingTexture(desc, CpuAccessMode::Read);
    ASSERT_TRUE(staging);

    std::vector<std::vector<std::byte>> levels;
    CommandListHandle list = openList();
    for (std::uint32_t mip = 0; mip < 3; ++mip) {
        const std::uint32_t width = 20 >> mip;
        const std::uint32_t height = 12 >> mip;
        // The pitches are 96, 56 and 36 bytes for rows of 80, 40 and 20.
        const std::size_t pitch = width * 4 + 16;
        // A seed per level makes mixed-up mips visible.
        levels.push_back(pattern(width * 4 * height, 10 + mip));
        // The padding has a fixed value of its own, so a write that ignored the pitch would shift
        // it into the texels. The vector is gone at the end of the iteration, before the list is
        // submitted, so writeTexture has to take the bytes while recording.
        std::vector<std::byte> padded(pitch * height, std::byte{0xEE});
        for (std::uint32_t y = 0; y < height; ++y) {
            std::memcpy(padded.data() + y * pitch, levels[mip].data() + y * width * 4, width * 4);
        }
        list->writeTexture(texture, 0, mip, padded.data(), pitch);
    }
    for (std::uint32_t mip = 0; mip < 3; ++mip) {
        TextureSlice slice;
        slice.mipLevel = mip;
        list->copyTexture(staging, slice, texture, slice);
    }
    // Mip 2 was copied from last and stays in CopySource until the list is closed; closing records
    // the way back to the kept ShaderResource.
    EXPECT_EQ(list->getTextureSubresourceState(texture, 0, 2), ResourceStates::CopySource);
    list->close();
    EXPECT_EQ(list->getTextureSubresourceState(texture, 0, 2), ResourceStates::ShaderResource);
    gpu->executeCommandList(list);

    for (std::uint32_t mip = 0; mip < 3; ++mip) {
        SCOPED_TRACE(mip);
        std::size_t rowPitch = 0;
        EXPECT_EQ(readRows(staging, mip, (20 >> mip) * 4, 12 >> mip, &rowPitch), levels[mip]);
        // Even the longest row, 80 bytes, fits into the first 256, so all three levels have the
        // same pitch.
        EXPECT_EQ(rowPitch, 256u);
    }
}

TEST_F(TextureTest, ClearedOnOneThreadThenReadAsShaderResourceOnAnotherInAnySubmissionOrder)
{
    // The render target keeps its state between lists, so the reading list, recorded
    // on its own thread without knowing the clearing list, needs no coordination.
    TextureHandle target =
        gpu->createTexture(describe("Target", 8, 8, Format::RGBA16_FLOAT, ResourceStates::RenderTarget));
    TextureDesc stagingDesc = describe("TargetReadback", 8, 8, Format::RGBA16_FLOAT, ResourceStates::Unknown);
    stagingDesc.isRenderTarget = false;
    StagingTextureHandle staging = gpu->createStagingTexture(stagingDesc, CpuAccessMode::Read);
    ASSERT_TRUE(target && staging);

    CommandListHandle clearing = gpu->createCommandList();
    CommandListHandle reading = gpu->createCommandList();
    std::thread clearThread([&] {
        clearing->open();
        clearing->clearTextureFloat(target, AllSubresources, Color(0.25f, 0.5f, 0.75f, 1.0f));
        clearing->close();
    });
    std::thread readThread([&] {
        reading->open();
        reading->setTextureState(target, AllSubresources, ResourceStates::ShaderResource);
        reading->commitBarriers(); // what a sampling pass does before it draws
        reading->copyTexture(staging, TextureSlice(), target, TextureSlice());
        reading->close();
    });
    // Both lists must be closed before they are submitted, so the threads are joined first.
    clearThread.join();
    readThread.join();
    // The order in this array decides what the copy sees, not the order in which the threads
    // recorded.
    ICommandList* lists[] = {clearing.get(), reading.get()};
    gpu->executeCommandLists(lists, 2);

    std::size_t pitch = 0;
    const std::vector<std::byte> texels = readRows(staging, 0, 8 * 8, 8, &pitch);
    // Half floats 0.25, 0.5, 0.75, 1.0.
    const std::uint16_t expected[4] = {0x3400, 0x3800, 0x3A00, 0x3C00};
    for (std::size_t i = 0; i < 64; ++i) {
        std::uint16_t channel = 0;
        // Channels repeat every four halves: half 6 is channel 2 of the second texel, so 0.75 is
        // expected, 0x3A00.
        std::memcpy(&channel, texels.data() + i * 2, 2);
        ASSERT_EQ(channel, expected[i % 4]) << "half " << i;
    }

    // Reversed: the reading list first sees the previous clear, then the new clear lands.
    reading->open();
    // This list runs before the new clear, so it must copy the old colour, although the clear to
    // zero belongs to the same submission.
    reading->copyTexture(staging, TextureSlice(), target, TextureSlice());
    reading->close();
    clearing->open();
    clearing->clearTextureFloat(target, AllSubresources, Color(0.0f));
    clearing->close();
    ICommandList* reversed[] = {reading.get(), clearing.get()};
    gpu->executeCommandLists(reversed, 2);
    EXPECT_EQ(readRows(staging, 0, 8 * 8, 8, &pitch), texels);
}

TEST_F(TextureTest, DepthClearsAndStagingUploadsReachTheTexture)
{
    TextureHandle depth = gpu->createTexture(describe("Depth", 4, 4, Format::D32, ResourceStates::DepthWrite));
    TextureDesc plain = describe("Plain", 4, 4, Format::R32_FLOAT, ResourceStates::ShaderResource);
    TextureHandle color = gpu->createTexture(plain);
    plain.debugName = "Upload";
    StagingTextureHandle upload = gpu->createStagingTexture(plain, CpuAccessMode::Write);
    plain.debugName = "Readback";
    StagingTextureHandle readback = gpu->createStagingTexture(plain, CpuAccessMode::Read);
    // A depth texture is read back through a staging texture of its own format. Its texels also
    // take four bytes, so the rows are read like those of the colour texture.
    plain.format = Format::D32;
    StagingTextureHandle depthReadback = gpu->createStagingTexture(plain, CpuAccessMode::Read);
    ASSERT_TRUE(depth && color && upload && readback && depthReadback);

    std::size_t pitch = 0;
    auto* texels = static_cast<float*>(gpu->mapStagingTexture(upload, TextureSlice(), CpuAccessMode::Write, &pitch));
    ASSERT_NE(texels, nullptr);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // The pitch is in bytes and the pointer counts floats, hence the division by 4. At a
            // pitch of 256, the texel at x 2, y 1 is float 66 and holds 6.
            texels[y * pitch / 4 + x] = static_cast<float>(y * 4 + x);
        }
    }
    gpu->unmapStagingTexture(upload);

    CommandListHandle list = openList();
    list->clearDepthStencilTexture(depth, AllSubresources, true, 0.5f, false, 0);
    list->copyTexture(depthReadback, TextureSlice(), depth, TextureSlice());
    // The uploaded values pass through the colour texture within one list, so it has to change
    // from copy destination to copy source between this copy and the next.
    list->copyTexture(color, TextureSlice(), upload, TextureSlice());
    list->copyTexture(readback, TextureSlice(), color, TextureSlice());
    list->close();
    gpu->executeCommandList(list);

    std::vector<float> expected(16);
    for (int i = 0; i < 16; ++i) {
        expected[i] = static_cast<float>(i);
    }
    const std::vector<std::byte> read = readRows(readback, 0, 16, 4, &pitch);
    // 64 bytes are all 16 floats, as readRows has removed the padding.
    EXPECT_EQ(std::memcmp(read.data(), expected.data(), 64), 0);
    const std::vector<std::byte> depths = readRows(depthReadback, 0, 16, 4, &pitch);
    for (int i = 0; i < 16; ++i) {
        float value = 0.0f;
        std::memcpy(&value, depths.data() + i * 4, 4);
        EXPECT_EQ(value, 0.5f);
    }
}

TEST_F(TextureTest, BlitsScaleAndConvertBetweenColourFormatsAndRefuseTheRest)
{
    TextureHandle source =
        gpu->createTexture(describe("Source", 2, 1, Format::RGBA8_UNORM, ResourceStates::ShaderResource));
    TextureHandle target =
        gpu->createTexture(describe("Target", 1, 1, Format::SRGBA8_UNORM, ResourceStates::ShaderResource));
    TextureHandle depth = gpu->createTexture(describe("Depth", 2, 1, Format::D32, ResourceStates::DepthWrite));
    TextureHandle integer =
        gpu->createTexture(describe("Integer", 2, 1, Format::R8_UINT, ResourceStates::ShaderResource));
    TextureDesc readbackDesc = describe("Readback", 1, 1, Format::SRGBA8_UNORM, ResourceStates::ShaderResource);
    StagingTextureHandle readback = gpu->createStagingTexture(readbackDesc, CpuAccessMode::Read);
    ASSERT_TRUE(source && target && depth && integer && readback);

    // Red and blue halve into their average, in linear light, stored sRGB-encoded.
    const std::uint8_t texels[] = {255, 0, 0, 255, 0, 0, 255, 255};
    CommandListHandle list = openList();
    // The whole array is one row of two texels, so its size is the row pitch.
    list->writeTexture(source, 0, 0, texels, sizeof(texels));
    list->blitTexture(target, TextureSlice(), source, TextureSlice());
    list->copyTexture(readback, TextureSlice(), target, TextureSlice());
    run(list);
    std::size_t pitch = 0;
    const std::vector<std::byte> read = readRows(readback, 0, 4, 1, &pitch);
    // Each of red and blue averages 1.0 and 0.0 to 0.5, which sRGB encodes as about 188. An
    // average stored without encoding would give 128. Alpha is not encoded and stays 255.
    EXPECT_NEAR(int(read[0]), 188, 1);
    EXPECT_EQ(int(read[1]), 0);
    EXPECT_NEAR(int(read[2]), 188, 1);
    EXPECT_EQ(int(read[3]), 255);

    struct Case {
        const char* name;
        ITexture* dest;
        ITexture* source;
    };
    // Each pair breaks one rule; the textures themselves are valid.
    const Case refused[] = {
        {"a depth source", target, depth},
        {"an integer format into a normalised one", target, integer},
        {"a subresource into itself", source, source},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        CommandListHandle again = openList();
        again->blitTexture(c.dest, TextureSlice(), c.source, TextureSlice());
        // The list is submitted all the same: a refused blit must leave it usable and cause no
        // further error.
        run(again);
        const std::vector<std::string> errors = messages.takeErrors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("cannot be blitted"), std::string::npos) << errors[0];
    }
}

TEST_F(TextureTest, DescriptionsTheDeviceCannotCreateAreRefused)
{
    struct Case {
        const char* name;
        TextureDesc desc;
        const char* reason;
    };
    // The base description is valid, and each case changes one field of its own copy, so the
    // refusal can only come from that field.
    const TextureDesc base = describe("Bad", 16, 16, Format::RGBA8_UNORM, ResourceStates::ShaderResource);
    std::vector<Case> cases;
    cases.push_back({"no format", base, "no format"});
    cases.back().desc.format = Format::UNKNOWN;
    cases.push_back({"zero width", base, "two-dimensional"});
    cases.back().desc.width = 0;
    cases.push_back({"too many mips", base, "mip levels"});
    // A 16 x 16 texture has at most five levels: 16, 8, 4, 2 and 1.
    cases.back().desc.mipLevels = 6;
    cases.push_back({"array of a plain 2D texture", base, "array size"});
    cases.back().desc.arraySize = 2;
    cases.push_back({"multisampled", base, "multisampled"});
    cases.back().desc.sampleCount = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gpu->createTexture(c.desc), nullptr);
        const std::vector<std::string> errors = messages.takeErrors();
        // Exactly one error is expected, so a description must be refused at the first check it
        // fails and not reach the driver, which could add messages of its own.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
    }
    TextureDesc fullChain = base;
    // The other side of the limit: the full chain of five is accepted.
    fullChain.mipLevels = 5;
    EXPECT_TRUE(gpu->createTexture(fullChain));
}

} // namespace
} // namespace orvane::gpu::test
