#pragma once

// What the tests of the engine's shaders and pipelines share: the compiled engine
// shaders through a shader library, a bindless table, the frame binding layout (and
// in the fallback mode the pass image layout), and the pieces a draw with them
// needs: a frame binding set over given frame constants (empty object, joint, light
// and grid buffers) and a pass image set.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <orvane/frame/BindlessTable.h>
#include <orvane/frame/PipelineFactory.h>
#include <orvane/frame/ShaderLibrary.h>

#include "../gpu/DrawTest.h"

namespace orvane::render::test {

// The 3120-byte frame constant block, with the defaults of the C++ record: the
// camera matrices identity, grading (1, 1, 0, 0), sixteen default lights.
class FrameConstantBytes {
public:
    FrameConstantBytes();
    void set(std::uint32_t byte, const glm::vec4& value);
    void set(std::uint32_t byte, const glm::mat4& value);
    // The camera block: view, projection, view-projection, its inverse, the camera
    // position (from the view) and the screen vector of a width x height target.
    void setCamera(const glm::mat4& view, const glm::mat4& projection, std::uint32_t width, std::uint32_t height);
    const std::vector<float>& floats() const { return floats_; }

private:
    std::vector<float> floats_;
};

// One GpuObject record as 52 floats: world matrix, identity normal matrix, base
// colour and metallic, emissive and roughness, no textures but the base colour's
// when given.
std::vector<float> objectRecord(const glm::mat4& world, const glm::vec4& baseColorMetallic,
                                const glm::vec4& emissiveRoughness,
                                std::uint32_t baseColorTexture = kInvalidBindlessIndex);

class EngineShaderTest : public gpu::test::DrawTest {
protected:
    void SetUp() override;
    void TearDown() override;

    PipelineLayouts layouts() const;
    // The frame binding set over `constants` and the object records `objects` (52
    // floats each; none: one zero record), with the four frame samplers.
    gpu::BindingSetHandle frameSet(const FrameConstantBytes& constants, const std::vector<float>& objects = {});
    // The pass image set of the fallback mode: element i shows images[i], or an
    // empty texture; null in the full mode.
    gpu::BindingSetHandle passImageSet(const std::array<gpu::ITexture*, kPassImageCount>& images);

    std::unique_ptr<ShaderLibrary> engineShaders;
    std::unique_ptr<BindlessTable> bindless;
    gpu::BindingLayoutHandle frameLayout;
    gpu::BindingLayoutHandle passImageLayout;
    std::array<gpu::SamplerHandle, 3> frameSamplers; // linear clamp, shadow compare, material
    gpu::TextureHandle emptyImage;
    std::vector<gpu::BufferHandle> frameBuffers;
};

} // namespace orvane::render::test
