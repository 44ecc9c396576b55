// What the fallback bindless table costs on a GPU without descriptor indexing: a
// fragment shader with ten fetches through the table (each a layer of the data
// class's texture array) against the same ten fetches from ten textures bound
// directly in set 1 with constant indices, the way a renderer without a texture
// table would bind them. Both run through the rendering layer on the same device
// with the same 512x512 textures and mip chains (the table's class size, so its
// copies are the same texels), sampler, targets and vertex shader.
//
// - First use: shader module and graphics pipeline made on a fresh device (empty
//   pipeline cache, the driver's disk cache switched off) and the first 256x256
//   frame drawn with it, once per run.
// - Warm: the same pipeline made again on that device, median of ten.
// - Frame: one full-screen pass into a 256x256 and into a 1024x1024 target,
//   recorded, submitted and waited for; the table side also rewrites its frame
//   slot's table (the fallback flush) every frame, which is timed alone as well.
//
// Sides take turns, the order swapped every run. Prints min and median
// milliseconds of both and of the ratio table / direct (above 1: the table is
// slower), the frame and first-use ratios again as the last lines. Argument: the
// number of runs (default 7).

#include <orvane/frame/BindlessTable.h>
#include <orvane/frame/MipChain.h>
#include <orvane/gpu/Device.h>
#include <orvane/rhi/Device.h>
#include <orvane/rhi/Instance.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvane::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kTextures = 10;
constexpr std::uint32_t kTextureSide = 512;
constexpr std::array<std::uint32_t, 2> kTargetSides{256, 1024};
constexpr int kWarmRepeats = 10;
constexpr int kFramesPerRun = 10;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::vector<char> readShader(const std::string& name)
{
    const std::filesystem::path path = std::filesystem::path(ORVANE_BENCH_SHADER_DIR) / "fallback" / (name + ".spv");
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("shader not found: " + path.string());
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void require(bool ok, const char* what)
{
    if (!ok) {
        throw std::runtime_error(std::string("could not create ") + what);
    }
}

// Texture i's mip chain: noise, different per texture.
std::vector<std::vector<std::uint8_t>> textureLevels(std::uint32_t i)
{
    std::vector<std::uint8_t> texels(std::size_t(kTextureSide) * kTextureSide * 4);
    for (std::size_t t = 0; t < texels.size() / 4; ++t) {
        const std::uint32_t value = std::uint32_t(t * 2654435761u + i * 40503u) >> 8;
        texels[t * 4 + 0] = std::uint8_t(value);
        texels[t * 4 + 1] = std::uint8_t(value >> 8);
        texels[t * 4 + 2] = std::uint8_t(value >> 16);
        texels[t * 4 + 3] = 255;
    }
    return render::buildMipChain(texels, kTextureSide, kTextureSide, false);
}

// One device with everything both sides draw with.
struct Scene {
    explicit Scene(bool tableSide) : table(tableSide)
    {
        rhi::InstanceConfig config;
        config.applicationName = "BindlessFallbackBench";
        instance = std::make_unique<rhi::Instance>(config);
        device = std::make_unique<rhi::Device>(*instance, rhi::DeviceSelection{});
        gpu = gpu::createDevice({device.get()});
        if (device->caps().bindlessMode != rhi::BindlessMode::Fallback) {
            throw std::runtime_error("the device has descriptor indexing; this benchmark measures the fallback table");
        }

        gpu::BindingLayoutDesc frame;
        frame.visibility = gpu::ShaderType::AllGraphics;
        frame.bindings = {gpu::BindingLayoutItem::Sampler(0), gpu::BindingLayoutItem::PushConstants(0, 32)};
        frameLayout = gpu->createBindingLayout(frame);
        sampler = gpu->createSampler(gpu::SamplerDesc());
        frameSet =
            gpu->createBindingSet(gpu::BindingSetDesc().addItem(gpu::BindingSetItem::Sampler(0, sampler)), frameLayout);
        require(frameLayout && sampler && frameSet, "the frame bindings");

        gpu::CommandListHandle list = gpu->createCommandList();
        list->open();
        for (std::uint32_t i = 0; i < kTextures; ++i) {
            const std::vector<std::vector<std::uint8_t>> levels = textureLevels(i);
            gpu::TextureDesc desc;
            desc.width = desc.height = kTextureSide;
            desc.mipLevels = static_cast<std::uint32_t>(levels.size());
            desc.format = gpu::Format::RGBA8_UNORM;
            desc.debugName = "Source" + std::to_string(i);
            desc.initialState = gpu::ResourceStates::ShaderResource;
            desc.keepInitialState = true;
            textures.push_back(gpu->createTexture(desc));
            require(textures.back(), "a texture");
            for (std::uint32_t level = 0; level < levels.size(); ++level) {
                list->writeTexture(textures.back(), 0, level, levels[level].data(),
                                   std::max(kTextureSide >> level, 1u) * 4);
            }
        }
        list->close();
        gpu->executeCommandList(list);

        for (const std::uint32_t side : kTargetSides) {
            gpu::TextureDesc targetDesc;
            targetDesc.width = targetDesc.height = side;
            targetDesc.format = gpu::Format::RGBA8_UNORM;
            targetDesc.debugName = "Target";
            targetDesc.isRenderTarget = true;
            targetDesc.initialState = gpu::ResourceStates::RenderTarget;
            targetDesc.keepInitialState = true;
            targets.push_back(gpu->createTexture(targetDesc));
            require(targets.back(), "a target");
            framebuffers.push_back(gpu->createFramebuffer(gpu::FramebufferDesc().addColorAttachment(targets.back())));
            require(framebuffers.back(), "a framebuffer");
        }

        if (table) {
            bindless = std::make_unique<render::BindlessTable>(
                gpu.get(), 2, render::BindlessFallbackOptions{.classSize = kTextureSide});
            for (const gpu::TextureHandle& texture : textures) {
                const std::uint32_t index = bindless->registerTexture(texture, gpu::Format::UNKNOWN);
                firstIndex = std::min(firstIndex, index);
            }
            textureLayout = bindless->layout();
        } else {
            gpu::BindingLayoutDesc direct;
            direct.visibility = gpu::ShaderType::AllGraphics;
            direct.bindings = {gpu::BindingLayoutItem::Texture_SRV(1).setSize(kTextures)};
            textureLayout = gpu->createBindingLayout(direct);
            gpu::BindingSetDesc set;
            for (std::uint32_t i = 0; i < kTextures; ++i) {
                set.addItem(gpu::BindingSetItem::Texture_SRV(1, textures[i]).setArrayElement(i));
            }
            directSet = gpu->createBindingSet(set, textureLayout);
            require(textureLayout && directSet, "the direct texture bindings");
        }
        vertexCode = readShader("fullscreen.vert");
        fragmentCode = readShader(table ? "tenfetch.frag" : "tenfetch_direct.frag");
        gpu->waitForIdle(); // uploads and the table's copies are not part of any measurement
    }

    ~Scene()
    {
        gpu->waitForIdle();
        pipeline = nullptr;
        bindless.reset();
        directSet = nullptr;
        textureLayout = nullptr;
        framebuffers.clear();
        targets.clear();
        textures.clear();
        frameSet = nullptr;
        sampler = nullptr;
        frameLayout = nullptr;
        gpu->runGarbageCollection();
    }

    // Shader modules and the pipeline, from the compiled bytes.
    gpu::GraphicsPipelineHandle makePipeline()
    {
        gpu::ShaderDesc vs;
        vs.shaderType = gpu::ShaderType::Vertex;
        vs.debugName = "fullscreen.vert";
        vs.entryName = "VSMain";
        gpu::ShaderDesc ps;
        ps.shaderType = gpu::ShaderType::Pixel;
        ps.debugName = "tenfetch.frag";
        ps.entryName = "PSMain";
        gpu::GraphicsPipelineDesc desc;
        desc.VS = gpu->createShader(vs, vertexCode.data(), vertexCode.size());
        desc.PS = gpu->createShader(ps, fragmentCode.data(), fragmentCode.size());
        desc.renderState.rasterState.cullMode = gpu::RasterCullMode::Off;
        desc.renderState.depthStencilState.depthTestEnable = false;
        desc.renderState.depthStencilState.depthWriteEnable = false;
        desc.bindingLayouts = {frameLayout, textureLayout};
        gpu::GraphicsPipelineHandle made =
            gpu->createGraphicsPipeline(desc, gpu::FramebufferInfo().addColorFormat(gpu::Format::RGBA8_UNORM));
        require(made, "the pipeline");
        return made;
    }

    void frame(std::uint32_t number, std::size_t target)
    {
        if (bindless) {
            bindless->flush(number % 2);
        }
        gpu::CommandListHandle list = gpu->createCommandList();
        list->open();
        list->setGraphicsState(
            gpu::GraphicsState()
                .setPipeline(pipeline)
                .setFramebuffer(framebuffers[target])
                .addBindingSet(frameSet)
                .addBindingSet(bindless ? static_cast<gpu::IBindingSet*>(bindless->table()) : directSet.get()));
        const std::array<std::uint32_t, 8> push{bindless ? firstIndex : 0u};
        list->setPushConstants(push.data(), sizeof(push));
        list->draw(gpu::DrawArguments().setVertexCount(3));
        list->close();
        gpu->executeCommandList(list);
        gpu->waitForIdle();
        gpu->runGarbageCollection();
        if (bindless) {
            bindless->endFrame();
        }
    }

    const bool table;
    std::unique_ptr<rhi::Instance> instance;
    std::unique_ptr<rhi::Device> device;
    gpu::DeviceRef gpu;
    gpu::BindingLayoutHandle frameLayout;
    gpu::SamplerHandle sampler;
    gpu::BindingSetHandle frameSet;
    std::vector<gpu::TextureHandle> textures;
    std::vector<gpu::TextureHandle> targets;
    std::vector<gpu::FramebufferHandle> framebuffers;
    std::unique_ptr<render::BindlessTable> bindless;
    std::uint32_t firstIndex = ~0u;
    gpu::BindingLayoutHandle textureLayout;
    gpu::BindingSetHandle directSet;
    std::vector<char> vertexCode;
    std::vector<char> fragmentCode;
    gpu::GraphicsPipelineHandle pipeline;
};

struct Times {
    std::vector<double> firstUse, creation, warm, flush;
    std::array<std::vector<double>, kTargetSides.size()> frame;
};

void runSide(bool table, Times& times)
{
    Scene scene(table);
    // The driver compiles the fragment shader for its first draw, not when the
    // pipeline is made: first use is both.
    Clock::time_point start = Clock::now();
    scene.pipeline = scene.makePipeline();
    const double made = msSince(start);
    scene.frame(0, 0);
    times.firstUse.push_back(msSince(start));
    times.creation.push_back(made);

    std::vector<double> warm;
    for (int i = 0; i < kWarmRepeats; ++i) {
        start = Clock::now();
        gpu::GraphicsPipelineHandle again = scene.makePipeline();
        warm.push_back(msSince(start));
    }
    std::sort(warm.begin(), warm.end());
    times.warm.push_back(warm[warm.size() / 2]);

    for (std::size_t target = 0; target < kTargetSides.size(); ++target) {
        scene.frame(0, target); // first touch of the target and the textures
        start = Clock::now();
        for (int i = 1; i <= kFramesPerRun; ++i) {
            scene.frame(std::uint32_t(i), target);
        }
        times.frame[target].push_back(msSince(start) / kFramesPerRun);
    }

    if (table) {
        // The part of the table's frame that rewrites the slot's table.
        start = Clock::now();
        for (int i = 0; i < kFramesPerRun; ++i) {
            scene.bindless->flush(std::uint32_t(i) % 2);
            scene.bindless->endFrame();
        }
        times.flush.push_back(msSince(start) / kFramesPerRun);
    }
}

double minOf(std::vector<double> v)
{
    return *std::min_element(v.begin(), v.end());
}

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::vector<double> ratios(const std::vector<double>& table, const std::vector<double>& direct)
{
    std::vector<double> ratio;
    for (std::size_t i = 0; i < table.size(); ++i) {
        ratio.push_back(table[i] / direct[i]);
    }
    return ratio;
}

void print(const std::string& name, const std::vector<double>& table, const std::vector<double>& direct)
{
    const std::vector<double> ratio = ratios(table, direct);
    std::printf("%-22s %9.3f %9.3f   %9.3f %9.3f   %7.2f %7.2f\n", name.c_str(), minOf(table), medianOf(table),
                minOf(direct), medianOf(direct), minOf(ratio), medianOf(ratio));
}

} // namespace
} // namespace orvane::bench

int main(int argc, char** argv)
{
    using namespace orvane::bench;
    // First use must compile: no shader cache on disk from earlier runs.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    try {
        Times table;
        Times direct;
        for (int run = 0; run < runs; ++run) {
            const bool tableFirst = run % 2 == 0;
            runSide(tableFirst, tableFirst ? table : direct);
            runSide(!tableFirst, tableFirst ? direct : table);
        }
        std::printf("fallback table (texture arrays, ten fetches) vs ten textures bound directly; %d runs, ms\n", runs);
        std::printf("%-22s %9s %9s   %9s %9s   %7s %7s\n", "case", "table min", "median", "direct min", "median",
                    "ratio", "median");
        print("pipeline, first use", table.firstUse, direct.firstUse);
        print("  of which creation", table.creation, direct.creation);
        print("pipeline, warm", table.warm, direct.warm);
        for (std::size_t target = 0; target < kTargetSides.size(); ++target) {
            const std::string side = std::to_string(kTargetSides[target]);
            print("frame " + side + "x" + side, table.frame[target], direct.frame[target]);
        }
        std::printf("%-22s %9.3f %9.3f   (part of the table's frame)\n", "table flush", minOf(table.flush),
                    medianOf(table.flush));
        for (std::size_t target = 0; target < kTargetSides.size(); ++target) {
            const std::vector<double> ratio = ratios(table.frame[target], direct.frame[target]);
            std::printf("frame ratio %ux%u, table / direct: min %.2f median %.2f\n", kTargetSides[target],
                        kTargetSides[target], minOf(ratio), medianOf(ratio));
        }
        const std::vector<double> firstUse = ratios(table.firstUse, direct.firstUse);
        std::printf("first-use pipeline ratio, table / direct: min %.2f median %.2f\n", minOf(firstUse),
                    medianOf(firstUse));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "BindlessFallbackBench: %s\n", e.what());
        return 1;
    }
    return 0;
}
