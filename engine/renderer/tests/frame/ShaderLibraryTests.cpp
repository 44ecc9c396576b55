#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <orvane/frame/ShaderLibrary.h>
#include <orvane/rhi/GpuCapabilities.h>
#include <orvane/rhi/VulkanError.h>
#include <orvane/test/TempDir.h>

#include "../gpu/DrawTest.h"

namespace orvane::render {
namespace {

using gpu::ShaderType;
using gpu::test::DrawTest;

using ShaderLibraryTest = DrawTest;

TEST_F(ShaderLibraryTest, ReadsTheFolderOfTheDevicesBindlessMode)
{
    // lavapipe has no descriptor indexing.
    EXPECT_EQ(shaders->folder(), std::filesystem::path(ORVANE_TEST_SHADER_DIR) / "fallback");
    EXPECT_EQ(ShaderLibrary::modeFolder(rhi::BindlessMode::Full), "full");
}

TEST_F(ShaderLibraryTest, CachesByNameAndEntryPoint)
{
    gpu::IShader* first = shaders->get("color.frag", "PSMain");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(shaders->get("color.frag", "PSMain"), first);
    gpu::IShader* other = shaders->get("color.frag", "Other");
    EXPECT_NE(other, first);
    EXPECT_EQ(first->getDesc().shaderType, ShaderType::Pixel);
    EXPECT_EQ(first->getDesc().debugName, "color.frag|PSMain");
    EXPECT_EQ(other->getDesc().entryName, "Other");
    EXPECT_EQ(shaders->get("stage.comp", "CSMain")->getDesc().shaderType, ShaderType::Compute);
}

TEST(ShaderStageTest, TheStageFollowsTheNameAlone)
{
    const struct {
        const char* name;
        ShaderType stage;
    } cases[] = {
        {"sky.frag", ShaderType::Pixel},      {"sky.vert", ShaderType::Vertex}, {"postfx.dof.frag", ShaderType::Pixel},
        {"cull.comp", ShaderType::Compute},   {".comp", ShaderType::Compute},   {"frag", ShaderType::Vertex},
        {"sky.fragment", ShaderType::Vertex}, {"", ShaderType::Vertex},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShaderLibrary::stageOf(c.name), c.stage);
    }
}

TEST_F(ShaderLibraryTest, AMissingFileThrowsWithItsPathAndIsTriedAgainLater)
{
    orvane::test::TempDir folder;
    std::filesystem::create_directories(folder / "fallback");
    ShaderLibrary library(gpu.get(), folder.path());
    const std::filesystem::path expected = folder / "fallback" / "late.vert.spv";
    try {
        library.get("late.vert", "VSMain");
        FAIL() << "no exception";
    } catch (const rhi::VulkanError& e) {
        EXPECT_EQ(std::string(e.what()), "shader not found: " + expected.string());
        EXPECT_EQ(e.result, VK_ERROR_INITIALIZATION_FAILED);
    }
    std::filesystem::copy_file(shaders->folder() / "fullscreen.vert.spv", expected);
    gpu::IShader* shader = library.get("late.vert", "VSMain");
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->getDesc().shaderType, ShaderType::Vertex);

    // An empty file reaches the device, which refuses it.
    std::ofstream(folder / "fallback" / "empty.frag.spv").close();
    try {
        library.get("empty.frag", "PSMain");
        FAIL() << "no exception";
    } catch (const rhi::VulkanError& e) {
        EXPECT_EQ(std::string(e.what()), "could not create shader empty.frag|PSMain");
    }
    EXPECT_EQ(messages.takeErrors().size(), 1u);
}

} // namespace
} // namespace orvane::render
