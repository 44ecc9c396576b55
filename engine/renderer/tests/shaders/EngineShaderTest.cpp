/*
 * Supplies what engine shaders need to run in a test without the renderer: frame constants and
 * object records laid out byte by byte, and the binding sets that hold them. A test fills a
 * FrameConstantBytes, builds any object records and passes both to frameSet, which uploads them
 * and returns the set for the layout made in SetUp. Pass images get a set of their own only when
 * the bindless table runs in fallback mode. The offsets and strides are written out by hand, so
 * they have to change together with the shader structures. Buffers made for a set are kept by the
 * fixture until TearDown.
 */
#include "EngineShaderTest.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include <glm/matrix.hpp>
#include <gtest/gtest.h>

#include <orvane/rhi/Device.h>

namespace orvane::render::test {
namespace {

constexpr std::uint32_t kFrameConstantsBytes = 3120;
// The sixteen records of 64 bytes that start here end at 2096 + 16 * 64 = 3120, exactly the size
// of the block.
constexpr std::uint32_t kDirectionalLights = 2096;
constexpr std::uint32_t kGpuLightBytes = 64;

} // namespace

// Starts from zeros and then fills in the values for which zero would be a bad default, so a test
// sets only what it is about.
FrameConstantBytes::FrameConstantBytes() : floats_(kFrameConstantsBytes / 4, 0.0f)
{
    // A zero matrix would collapse each position to the same point, so these start as the
    // identity.
    for (const std::uint32_t matrix : {0u, 64u, 128u, 192u, 2000u}) {
        set(matrix, glm::mat4(1.0f));
    }
    set(1952, glm::vec4(1.0f, 1.0f, 0.0f, 0.0f));
    // Writes the last four floats of each light record. For light 15 that is 2096 + 960 + 48 =
    // 3104, and its 16 bytes end exactly at the end of the block.
    for (std::uint32_t light = 0; light < 16; ++light) {
        set(kDirectionalLights + light * kGpuLightBytes + 48, glm::vec4(-1.0f, -1.0f, -1.0f, 0.0f));
    }
}

// The offset is in bytes and has to be a multiple of 4, as the division drops any remainder.
// Nothing checks that the value fits, so it must start at least 16 bytes before the end.
void FrameConstantBytes::set(std::uint32_t byte, const glm::vec4& value)
{
    std::memcpy(&floats_[byte / 4], &value[0], sizeof(value));
}

void FrameConstantBytes::set(std::uint32_t byte, const glm::mat4& value)
{
    // Copies 64 bytes column by column, the order in which glm stores a matrix.
    std::memcpy(&floats_[byte / 4], &value[0][0], sizeof(value));
}

// Writes the matrices together with the values derived from them, so they can't disagree. Width
// and height must not be zero, as their reciprocals are stored too: 64 by 32 gives (64, 32,
// 0.015625, 0.03125).
void FrameConstantBytes::setCamera(const glm::mat4& view, const glm::mat4& projection, std::uint32_t width,
                                   std::uint32_t height)
{
    set(0, view);
    set(64, projection);
    set(128, projection * view);
    set(192, glm::inverse(projection * view));
    set(256, glm::vec4(glm::vec3(glm::inverse(view)[3]), 0.0f));
    set(272, glm::vec4(float(width), float(height), 1.0f / float(width), 1.0f / float(height)));
}

// Builds one record of 52 floats, 208 bytes, which is the stride frameSet uses for its object
// buffer. Records for several objects can be joined one after another.
std::vector<float> objectRecord(const glm::mat4& world, const glm::vec4& baseColorMetallic,
                                const glm::vec4& emissiveRoughness, std::uint32_t baseColorTexture)
{
    std::vector<float> record(52, 0.0f);
    std::copy(&world[0][0], &world[0][0] + 16, record.begin());
    const glm::mat4 identity(1.0f);
    // This second matrix stays the identity whatever world is.
    std::copy(&identity[0][0], &identity[0][0] + 16, record.begin() + 16);
    std::copy(&baseColorMetallic[0], &baseColorMetallic[0] + 4, record.begin() + 32);
    std::copy(&emissiveRoughness[0], &emissiveRoughness[0] + 4, record.begin() + 36);
    // Only the base colour can have a texture; the other three slots are marked as having none.
    const std::array<std::uint32_t, 4> textures{baseColorTexture, kInvalidBindlessIndex, kInvalidBindlessIndex,
                                                kInvalidBindlessIndex};
    for (int i = 0; i < 4; ++i) {
        // Keeps the bits of the index instead of converting its value, because the shader reads
        // these four slots as integers. Converting 1 to a float would store 0x3F800000.
        record[44 + i] = std::bit_cast<float>(textures[i]);
    }
    return record;
}

void EngineShaderTest::SetUp()
{
    DrawTest::SetUp();
    // Everything below needs a device, so the set-up ends here when there is none.
    ASSERT_TRUE(gpu);
    engineShaders = std::make_unique<ShaderLibrary>(gpu.get(), ORVANE_ENGINE_SHADER_DIR);
    bindless = std::make_unique<BindlessTable>(gpu.get(), 2, BindlessFallbackOptions{.classSize = 16});
    frameLayout = createFrameLayout(*gpu);
    // In the other modes this layout stays null, which passImageSet takes as the sign that no set
    // is needed.
    if (bindless->mode() == rhi::BindlessMode::Fallback) {
        passImageLayout = createPassImageLayout(*gpu);
    }
    frameSamplers[0] = gpu->createSampler(gpu::SamplerDesc());
    // The middle sampler compares depths, for shadow lookups. It uses no mip filter, and its
    // border addressing gives the border colour outside the image instead of repeating the edge.
    gpu::SamplerDesc compare;
    compare.reductionType = gpu::SamplerReductionType::Comparison;
    compare.mipFilter = false;
    compare.setAllAddressModes(gpu::SamplerAddressMode::Border);
    frameSamplers[1] = gpu->createSampler(compare);
    frameSamplers[2] = gpu->createSampler(gpu::SamplerDesc().setAllAddressModes(gpu::SamplerAddressMode::Wrap));

    gpu::TextureDesc empty;
    empty.format = gpu::Format::RGBA8_UNORM;
    empty.debugName = "EmptyPassImage";
    empty.initialState = gpu::ResourceStates::ShaderResource;
    empty.keepInitialState = true;
    emptyImage = gpu->createTexture(empty);
    gpu::CommandListHandle list = openList();
    // A new texture has undefined contents, so it is cleared to give unused image slots a known
    // value of zero.
    list->clearTextureFloat(emptyImage, gpu::AllSubresources, gpu::Color(0.0f));
    run(list);
}

// Lets go of everything made from the device before the base fixture is torn down, starting with
// the buffers that frameSet collected.
void EngineShaderTest::TearDown()
{
    frameBuffers.clear();
    emptyImage.reset();
    for (gpu::SamplerHandle& sampler : frameSamplers) {
        sampler.reset();
    }
    passImageLayout.reset();
    frameLayout.reset();
    bindless.reset();
    engineShaders.reset();
    DrawTest::TearDown();
}

PipelineLayouts EngineShaderTest::layouts() const
{
    // The last entry is null unless the bindless table is in fallback mode.
    return {frameLayout, bindless->layout(), passImageLayout};
}

// Creates new buffers on each call, so sets made earlier in a test keep their own contents.
gpu::BindingSetHandle EngineShaderTest::frameSet(const FrameConstantBytes& constants, const std::vector<float>& objects)
{
    const auto buffer = [&](const char* name, std::uint64_t size, std::uint32_t stride) {
        gpu::BufferDesc desc;
        desc.byteSize = size;
        desc.structStride = stride;
        // A stride of zero stands for a constant buffer; any other stride makes a structured one.
        desc.isConstantBuffer = stride == 0;
        desc.debugName = name;
        desc.initialState = stride == 0 ? gpu::ResourceStates::ConstantBuffer : gpu::ResourceStates::ShaderResource;
        desc.keepInitialState = true;
        // The fixture keeps a handle to each buffer until TearDown, beyond the end of this
        // function.
        frameBuffers.push_back(gpu->createBuffer(desc));
        return frameBuffers.back();
    };
    gpu::BufferHandle constantBuffer = buffer("FrameConstants", kFrameConstantsBytes, 0);
    gpu::CommandListHandle list = openList();
    list->writeBuffer(constantBuffer, constants.floats().data(), kFrameConstantsBytes);
    gpu::BindingSetDesc desc;
    desc.addItem(gpu::BindingSetItem::ConstantBuffer(0, constantBuffer));
    // In the order of binding slots 1 to 4, so slot n uses entry n - 1.
    const std::array<std::pair<const char*, std::uint32_t>, 4> structured{
        {{"FrameObjects", 208}, {"FrameJoints", 64}, {"FramePointLights", 64}, {"FrameLightGrid", 4}}};
    for (std::uint32_t slot = 1; slot <= 4; ++slot) {
        const auto& [name, stride] = structured[slot - 1];
        // One zeroed element by default, because a buffer can't be empty even when the shader
        // under test doesn't read it.
        std::vector<std::byte> bytes(stride);
        if (slot == 1 && !objects.empty()) {
            // The whole list replaces the default element. Its length should be a multiple of 52
            // floats, so that it fills whole records of 208 bytes.
            bytes.resize(objects.size() * sizeof(float));
            std::memcpy(bytes.data(), objects.data(), bytes.size());
        }
        gpu::BufferHandle structuredBuffer = buffer(name, bytes.size(), stride);
        list->writeBuffer(structuredBuffer, bytes.data(), bytes.size());
        desc.addItem(gpu::BindingSetItem::StructuredBuffer_SRV(slot, structuredBuffer));
    }
    // Submits the constant upload and the four buffer uploads together, before the set is handed
    // to a test.
    run(list);
    for (std::uint32_t element = 0; element < kFrameSamplerCount; ++element) {
        // Fills the whole sampler array by repeating the three samplers, so element 4 gets sampler
        // 1, the comparing one.
        desc.addItem(gpu::BindingSetItem::Sampler(5, frameSamplers[element % 3]).setArrayElement(element));
    }
    desc.addItem(gpu::BindingSetItem::PushConstants(0, kPushConstantBytes));
    return gpu->createBindingSet(desc, frameLayout);
}

gpu::BindingSetHandle EngineShaderTest::passImageSet(const std::array<gpu::ITexture*, kPassImageCount>& images)
{
    if (!passImageLayout) {
        // An empty handle is the normal result outside fallback mode, and callers have to allow
        // for it.
        return {};
    }
    gpu::BindingSetDesc desc;
    for (std::uint32_t element = 0; element < kPassImageCount; ++element) {
        // Each element of the array gets an image, so a test passes null for the ones its shader
        // doesn't use.
        gpu::ITexture* image = images[element] != nullptr ? images[element] : emptyImage.get();
        desc.addItem(gpu::BindingSetItem::Texture_SRV(0, image).setArrayElement(element));
    }
    return gpu->createBindingSet(desc, passImageLayout);
}

} // namespace orvane::render::test
