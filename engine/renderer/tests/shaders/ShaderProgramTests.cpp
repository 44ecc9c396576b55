#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include <orvane/frame/PipelineFactory.h>
#include <orvane/frame/PipelineTable.h>

#include "SpirvModule.h"

namespace orvane::render {
namespace {

using test::ExecutionModel;
using test::SpirvModule;

const std::filesystem::path kShaderDir = ORVANE_ENGINE_SHADER_DIR;

// Byte offsets of the records shaders share with the C++ side, by the member names
// of frame.glsl.
const std::map<std::string, std::uint32_t> kFrameConstantsOffsets = {
    {"view", 0},
    {"projection", 64},
    {"viewProjection", 128},
    {"inverseViewProjection", 192},
    {"cameraTime", 256},
    {"screen", 272},
    {"zenithAmbient", 288},
    {"horizonExposure", 304},
    {"ground", 320},
    {"sunDirection", 336},
    {"sunColor", 352},
    {"grid", 368},
    {"lightCounts", 384},
    {"cascadeViewProjection", 400},
    {"shadowMode", 656},
    {"cascadeTexelSize", 672},
    {"shadowFade", 688},
    {"fog", 704},
    {"environment", 720},
    {"environmentTextures", 736},
    {"irradiance", 752},
    {"lightGridSize", 896},
    {"localShadowViewProjection", 912},
    {"localShadows", 1936},
    {"grading", 1952},
    {"depthOfField", 1968},
    {"sunShafts", 1984},
    {"virtualLightRotation", 2000},
    {"virtualLevels", 2064},
    {"virtualDepth", 2080},
    {"directionalLights", 2096},
};
const std::map<std::string, std::uint32_t> kGpuObjectOffsets = {
    {"world", 0},
    {"normalMatrix", 64},
    {"baseColorMetallic", 128},
    {"emissiveRoughness", 144},
    {"params", 160},
    {"textures", 176},
    {"surface", 192},
};
const std::map<std::string, std::uint32_t> kGpuLightOffsets = {
    {"positionRange", 0},
    {"colorIntensity", 16},
    {"directionType", 32},
    {"spotShadow", 48},
};

struct Program {
    std::string file;
    std::string entry;
    ExecutionModel model;
};

// Every (file, entry point) the pipeline table and the output pipelines name.
std::vector<Program> programsOfTheTable()
{
    std::vector<PipelineDesc> descs;
    for (const PipelineDesc& desc : scenePipelines({})) {
        descs.push_back(desc);
    }
    const OutputPipelines output = outputPipelines();
    descs.insert(descs.end(), {output.tonemap, output.fxaa, output.overlay, output.screen2D});
    std::set<std::pair<std::string, std::string>> seen;
    std::vector<Program> programs;
    for (const PipelineDesc& desc : descs) {
        if (seen.insert({desc.vertexShader, desc.vertexEntry}).second) {
            programs.push_back({desc.vertexShader, desc.vertexEntry, ExecutionModel::Vertex});
        }
        if (!desc.fragmentShader.empty() && seen.insert({desc.fragmentShader, desc.fragmentEntry}).second) {
            programs.push_back({desc.fragmentShader, desc.fragmentEntry, ExecutionModel::Fragment});
        }
    }
    return programs;
}

bool bindingAllowed(const test::SpirvBinding& b, bool fallback)
{
    switch (b.set) {
    case 0: // the frame layout: constants, four buffers, the samplers
        return b.binding <= 5;
    case 1: // the bindless table
        return b.binding == 1;
    case 2: // the images a pass binds itself, without a full table
        return fallback && b.binding == 0;
    default:
        return false;
    }
}

TEST(ShaderProgramTest, EachVariantHoldsTheTablesProgramsAndNothingElse)
{
    const std::vector<Program> programs = programsOfTheTable();
    std::set<std::string> expected;
    for (const Program& p : programs) {
        expected.insert(p.file + ".spv");
    }
    EXPECT_EQ(expected.size(), 40u);
    for (const char* variant : {"full", "fallback"}) {
        SCOPED_TRACE(variant);
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(kShaderDir / variant)) {
            found.insert(entry.path().filename().string());
        }
        EXPECT_EQ(found, expected);
    }
}

TEST(ShaderProgramTest, EntryPointsBindingsPushBlocksAndRecordLayoutsFollowTheContract)
{
    for (const char* variant : {"full", "fallback"}) {
        const bool fallback = std::string(variant) == "fallback";
        std::map<std::string, int> recordUsers;
        for (const Program& program : programsOfTheTable()) {
            SCOPED_TRACE(std::string(variant) + "/" + program.file + " " + program.entry);
            const SpirvModule module(kShaderDir / variant / (program.file + ".spv"));

            ASSERT_EQ(module.entryPoints().size(), 1u);
            EXPECT_EQ(module.entryPoints()[0].name, program.entry);
            EXPECT_EQ(module.entryPoints()[0].model, program.model);

            for (const test::SpirvBinding& b : module.bindings()) {
                EXPECT_TRUE(bindingAllowed(b, fallback))
                    << b.variable << " at set " << b.set << ", binding " << b.binding;
            }
            if (module.pushConstantSize()) {
                EXPECT_LE(*module.pushConstantSize(), kPushConstantBytes);
            }

            const struct {
                const char* name;
                const std::map<std::string, std::uint32_t>& offsets;
                std::uint32_t size;
            } records[] = {{"FrameConstants", kFrameConstantsOffsets, 3120}, {"GpuObject", kGpuObjectOffsets, 208},
                {"GpuLight", kGpuLightOffsets, 64}};
            for (const auto& record : records) {
                for (const test::SpirvStruct& found : module.structs(record.name)) {
                    EXPECT_EQ(found.offsets, record.offsets) << record.name;
                    EXPECT_EQ(found.size, record.size) << record.name;
                    ++recordUsers[record.name];
                }
            }
        }
        // The layouts were seen, not skipped for want of a shader that uses them.
        EXPECT_GT(recordUsers["FrameConstants"], 0) << variant;
        EXPECT_GT(recordUsers["GpuObject"], 0) << variant;
        EXPECT_GT(recordUsers["GpuLight"], 0) << variant;
    }
}

} // namespace
} // namespace orvane::render
