/*
 * Checks the compiled shaders against the C++ side without a GPU. The pipeline tables supply the
 * list of programs; one test compares that list with the files in each variant's directory, the
 * other parses each module with SpirvModule and compares its entry point, bindings, push constant
 * size and record layouts with what the renderer expects. The offset maps below are taken from the
 * C++ records by the compiler, so a change on only one side of a shared record shows up as a
 * mismatch.
 */
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include <orvane/frame/FrameConstants.h>
#include <orvane/frame/GpuLight.h>
#include <orvane/frame/GpuObject.h>
#include <orvane/frame/PipelineFactory.h>
#include <orvane/passes/ScenePipelines.h>

#include "SpirvModule.h"

namespace orvane::render {
namespace {

using test::ExecutionModel;
using test::SpirvModule;

// The build supplies the directory. It holds one subdirectory for each variant, "full" and
// "fallback", with files named after the program plus ".spv".
const std::filesystem::path kShaderDir = ORVANE_ENGINE_SHADER_DIR;

// Byte offsets of the C++ records shaders share, by member name: the names are those
// of frame.glsl, so the compiled shaders' offsets must equal these.
#define ORVANE_RECORD_MEMBER(record, member)                                                                           \
    {                                                                                                                  \
        #member, static_cast<std::uint32_t>(offsetof(record, member))                                                  \
    }
// Compared as a whole map with the shader's members, so a missing, extra or renamed member fails
// just as a moved one does. A member added to the record and to the shader has to be added here
// too.
const std::map<std::string, std::uint32_t> kFrameConstantsOffsets = {
    ORVANE_RECORD_MEMBER(FrameConstants, view),
    ORVANE_RECORD_MEMBER(FrameConstants, projection),
    ORVANE_RECORD_MEMBER(FrameConstants, viewProjection),
    ORVANE_RECORD_MEMBER(FrameConstants, inverseViewProjection),
    ORVANE_RECORD_MEMBER(FrameConstants, cameraTime),
    ORVANE_RECORD_MEMBER(FrameConstants, screen),
    ORVANE_RECORD_MEMBER(FrameConstants, zenithAmbient),
    ORVANE_RECORD_MEMBER(FrameConstants, horizonExposure),
    ORVANE_RECORD_MEMBER(FrameConstants, ground),
    ORVANE_RECORD_MEMBER(FrameConstants, sunDirection),
    ORVANE_RECORD_MEMBER(FrameConstants, sunColor),
    ORVANE_RECORD_MEMBER(FrameConstants, grid),
    ORVANE_RECORD_MEMBER(FrameConstants, lightCounts),
    ORVANE_RECORD_MEMBER(FrameConstants, cascadeViewProjection),
    ORVANE_RECORD_MEMBER(FrameConstants, shadowMode),
    ORVANE_RECORD_MEMBER(FrameConstants, cascadeTexelSize),
    ORVANE_RECORD_MEMBER(FrameConstants, shadowFade),
    ORVANE_RECORD_MEMBER(FrameConstants, fog),
    ORVANE_RECORD_MEMBER(FrameConstants, environment),
    ORVANE_RECORD_MEMBER(FrameConstants, environmentTextures),
    ORVANE_RECORD_MEMBER(FrameConstants, irradiance),
    ORVANE_RECORD_MEMBER(FrameConstants, lightGridSize),
    ORVANE_RECORD_MEMBER(FrameConstants, localShadowViewProjection),
    ORVANE_RECORD_MEMBER(FrameConstants, localShadows),
    ORVANE_RECORD_MEMBER(FrameConstants, grading),
    ORVANE_RECORD_MEMBER(FrameConstants, depthOfField),
    ORVANE_RECORD_MEMBER(FrameConstants, sunShafts),
    ORVANE_RECORD_MEMBER(FrameConstants, virtualLightRotation),
    ORVANE_RECORD_MEMBER(FrameConstants, virtualLevels),
    ORVANE_RECORD_MEMBER(FrameConstants, virtualDepth),
    ORVANE_RECORD_MEMBER(FrameConstants, directionalLights),
};
const std::map<std::string, std::uint32_t> kGpuObjectOffsets = {
    ORVANE_RECORD_MEMBER(GpuObject, world),
    ORVANE_RECORD_MEMBER(GpuObject, normalMatrix),
    ORVANE_RECORD_MEMBER(GpuObject, baseColorMetallic),
    ORVANE_RECORD_MEMBER(GpuObject, emissiveRoughness),
    ORVANE_RECORD_MEMBER(GpuObject, params),
    ORVANE_RECORD_MEMBER(GpuObject, textures),
    ORVANE_RECORD_MEMBER(GpuObject, surface),
};
const std::map<std::string, std::uint32_t> kGpuLightOffsets = {
    ORVANE_RECORD_MEMBER(GpuLight, positionRange),
    ORVANE_RECORD_MEMBER(GpuLight, colorIntensity),
    ORVANE_RECORD_MEMBER(GpuLight, directionType),
    ORVANE_RECORD_MEMBER(GpuLight, spotShadow),
};
#undef ORVANE_RECORD_MEMBER

struct Program {
    // Named as in the pipeline descriptions, without the ".spv" the compiled file carries.
    std::string file;
    std::string entry;
    ExecutionModel model;
};

// Every (file, entry point) the pipeline table and the output pipelines name.
std::vector<Program> programsOfTheTable()
{
    // Gathers the descriptions of both tables first, then walks them once, so the programs come
    // out in the order of their first use.
    std::vector<PipelineDesc> descs;
    for (const PipelineDesc& desc : scenePipelines({})) {
        descs.push_back(desc);
    }
    const OutputPipelines output = outputPipelines();
    descs.insert(descs.end(), {output.tonemap, output.fxaa, output.overlay, output.screen2D});
    std::set<std::pair<std::string, std::string>> seen;
    std::vector<Program> programs;
    for (const PipelineDesc& desc : descs) {
        // Pipelines share shaders, so a pair is taken only the first time it appears; insert()
        // reports in .second whether it was new.
        if (seen.insert({desc.vertexShader, desc.vertexEntry}).second) {
            programs.push_back({desc.vertexShader, desc.vertexEntry, ExecutionModel::Vertex});
        }
        // A pipeline without a fragment shader has an empty name here and adds only its vertex
        // program.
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
        // Bindings 0 to 5 are the constants, four buffers and the samplers. A new frame binding
        // has to raise this limit.
        return b.binding <= 5;
    case 1: // the bindless table
        // SpirvModule reports 0 for a variable without a binding number, so such a variable in
        // this set is refused.
        return b.binding == 1;
    case 2: // the images a pass binds itself, without a full table
        // The full variant has no set 2 at all, so a shader there that still declares pass images
        // fails.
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
    // Pins the number of distinct files. The comparison below would still pass if the table lost a
    // program together with its file; this line would not. It has to be updated when programs are
    // added or removed.
    EXPECT_EQ(expected.size(), 40u);
    for (const char* variant : {"full", "fallback"}) {
        SCOPED_TRACE(variant);
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(kShaderDir / variant)) {
            found.insert(entry.path().filename().string());
        }
        // Equality works both ways: a program that was not compiled and a leftover file of a
        // removed one both fail.
        EXPECT_EQ(found, expected);
    }
}

TEST(ShaderProgramTest, EntryPointsBindingsPushBlocksAndRecordLayoutsFollowTheContract)
{
    for (const char* variant : {"full", "fallback"}) {
        const bool fallback = std::string(variant) == "fallback";
        // Counted afresh for each variant, so one variant's shaders cannot stand in for the
        // other's in the final checks.
        std::map<std::string, int> recordUsers;
        for (const Program& program : programsOfTheTable()) {
            SCOPED_TRACE(std::string(variant) + "/" + program.file + " " + program.entry);
            const SpirvModule module(kShaderDir / variant / (program.file + ".spv"));

            // An assertion rather than an expectation, because the next lines read element 0. It
            // also means one file cannot carry two entry points.
            ASSERT_EQ(module.entryPoints().size(), 1u);
            EXPECT_EQ(module.entryPoints()[0].name, program.entry);
            EXPECT_EQ(module.entryPoints()[0].model, program.model);

            for (const test::SpirvBinding& b : module.bindings()) {
                EXPECT_TRUE(bindingAllowed(b, fallback))
                    << b.variable << " at set " << b.set << ", binding " << b.binding;
            }
            // A module without a push constant block has no size to check.
            if (module.pushConstantSize()) {
                EXPECT_LE(*module.pushConstantSize(), kPushConstantBytes);
            }

            const struct {
                const char* name;
                const std::map<std::string, std::uint32_t>& offsets;
                std::uint32_t size;
            } records[] = {{"FrameConstants", kFrameConstantsOffsets, sizeof(FrameConstants)},
                           {"GpuObject", kGpuObjectOffsets, sizeof(GpuObject)},
                           {"GpuLight", kGpuLightOffsets, sizeof(GpuLight)}};
            for (const auto& record : records) {
                // A module may hold no struct of this name, or several with a layout; each one
                // found is compared.
                for (const test::SpirvStruct& found : module.structs(record.name)) {
                    EXPECT_EQ(found.offsets, record.offsets) << record.name;
                    // The shader's size runs to the end of the last member, so the C++ record must
                    // not have padding after its own last member.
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
