/*
 * Creates the engine's scene and output pipelines from its compiled shaders, and checks how
 * creation fails. Descriptions come from the scene table and from the output set, which is
 * repeated for each output format, and go one by one through the factory with the fixture's
 * device, shaders and layouts. A failure must arrive as an exception that tells which shader or
 * pipeline was at fault.
 */
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/frame/PipelineDesc.h>
#include <orvane/frame/PipelineFactory.h>
#include <orvane/passes/ScenePipelines.h>
#include <orvane/rhi/VulkanError.h>

#include "../shaders/EngineShaderTest.h"

namespace orvane::render {
namespace {

using gpu::Format;
using test::EngineShaderTest;
using PipelineFactoryTest = EngineShaderTest;

// The fixed pipelines for the context's formats and the output pipelines for two
// output formats, as the scene renderer makes them.
std::vector<PipelineDesc> everyPipeline()
{
    std::vector<PipelineDesc> descs;
    for (const PipelineDesc& desc : scenePipelines({Format::RGBA16_FLOAT, Format::R8_UNORM, Format::D32})) {
        descs.push_back(desc);
    }
    const OutputPipelines output = outputPipelines();
    for (const Format format : {Format::SRGBA8_UNORM, Format::BGRA8_UNORM}) {
        // Each description is a copy, so its colour format can be replaced without touching the
        // output set. Four pipelines for two formats give the 8 that the test adds to the scene
        // count.
        for (PipelineDesc desc : {output.tonemap, output.fxaa, output.overlay, output.screen2D}) {
            desc.colorFormats = {format};
            descs.push_back(desc);
        }
    }
    return descs;
}

TEST_F(PipelineFactoryTest, EveryPipelineOfTheTableAndEveryOutputPipelineIsCreated)
{
    using Clock = std::chrono::steady_clock;
    const std::vector<PipelineDesc> descs = everyPipeline();
    ASSERT_EQ(descs.size(), kScenePipelineCount + 8);
    std::vector<gpu::GraphicsPipelineHandle> pipelines;
    double firstUse = 0.0;
    for (const PipelineDesc& desc : descs) {
        SCOPED_TRACE(desc.name);
        // The time covers loading a shader that is not loaded yet as well as creating the
        // pipeline.
        const Clock::time_point start = Clock::now();
        pipelines.push_back(createPipeline(*gpu, *engineShaders, layouts(), desc));
        firstUse += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        ASSERT_TRUE(pipelines.back());
    }
    // Again with the shaders loaded and the driver's caches warm.
    const Clock::time_point start = Clock::now();
    // The new pipelines are dropped at once; only the time they take matters here.
    for (const PipelineDesc& desc : descs) {
        createPipeline(*gpu, *engineShaders, layouts(), desc);
    }
    const double warm = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // The times are printed but not checked, so a slow machine does not fail the test.
    std::printf("%zu pipelines created: %.1f ms at first use, %.1f ms warm\n", descs.size(), firstUse, warm);
}

TEST_F(PipelineFactoryTest, AMissingShaderOrAPipelineTheDeviceRefusesThrowsWithItsName)
{
    PipelineDesc missing = scenePipelines({})[std::size_t(ScenePipeline::Sky)];
    // Everything else in the description stays as the table has it, so the missing file is what
    // must be reported, with its full path.
    missing.fragmentShader = "missing.frag";
    try {
        createPipeline(*gpu, *engineShaders, layouts(), missing);
        FAIL() << "no exception";
    } catch (const rhi::VulkanError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "shader not found: " + (engineShaders->folder() / "missing.frag.spv").string());
    }

    PipelineDesc refused = scenePipelines({})[std::size_t(ScenePipeline::Sky)];
    refused.colorFormats.assign(9, Format::RGBA16_FLOAT); // one more colour attachment than the layer has
    try {
        createPipeline(*gpu, *engineShaders, layouts(), refused);
        FAIL() << "no exception";
    } catch (const rhi::VulkanError& e) {
        // The message names the pipeline, and the Vulkan result is kept apart in the exception, so
        // callers can tell failures apart without reading text.
        EXPECT_STREQ(e.what(), "could not create pipeline Sky");
        EXPECT_EQ(e.result, VK_ERROR_INITIALIZATION_FAILED);
    }
    // The exception does not hold the reason for the refusal; that has to be found among the
    // device's error messages.
    EXPECT_FALSE(messages.takeErrors().empty()) << "the device said why it refused";
}

} // namespace
} // namespace orvane::render
