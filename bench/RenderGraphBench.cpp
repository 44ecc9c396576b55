// What the render graph costs the CPU: building and executing a graph of N raster
// passes (each clears a pooled 64x64 image as its colour attachment and samples the
// image of the pass before) against recording the same work by hand through the
// rendering layer: the same clears and sampled-image transitions on the same frame
// slot's command lists, with textures and framebuffers made once up front, as a
// renderer without a graph would keep them. The graph side takes its images from the
// transient pool and its framebuffers from the cache, and flushes the bindless table;
// like the frame driver it keeps one graph and empties it at the end of every frame,
// inside the timed part.
// Neither side times GPU work: each frame is submitted and waited for outside the
// timed part. N = 10, 30 and 100.
//
// Sides take turns, the order swapped every run; each run records kFramesPerRun
// frames per side. Prints min and median CPU milliseconds per frame of both sides and
// the ratio graph / by hand (above 1: the graph is slower), the ratios again as the
// last lines. Argument: the number of runs (default 7).

#include <orvane/frame/BindlessTable.h>
#include <orvane/frame/FrameResources.h>
#include <orvane/frame/FramebufferCache.h>
#include <orvane/frame/RenderGraph.h>
#include <orvane/frame/TransientImagePool.h>
#include <orvane/gpu/Device.h>
#include <orvane/rhi/Device.h>
#include <orvane/rhi/Instance.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "RatioSummary.h"

namespace orvane::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::array<std::uint32_t, 3> kPassCounts{10, 30, 100};
constexpr std::uint32_t kImageSide = 64;
constexpr int kFramesPerRun = 20;
constexpr gpu::Format kFormat = gpu::Format::RGBA16_FLOAT;
constexpr glm::vec4 kClear{0.25f, 0.5f, 0.75f, 1.0f};

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One device, one frame slot and what the hand-recorded side keeps.
struct Bench {
    Bench()
    {
        rhi::InstanceConfig config;
        config.applicationName = "RenderGraphBench";
        instance = std::make_unique<rhi::Instance>(config);
        device = std::make_unique<rhi::Device>(*instance, rhi::DeviceSelection{});
        gpu = gpu::createDevice({device.get()});
        bindless = std::make_unique<render::BindlessTable>(gpu.get(), 2);
        pool = std::make_unique<render::TransientImagePool>(gpu.get(), *bindless);
        const std::uint32_t most = *std::max_element(kPassCounts.begin(), kPassCounts.end());
        for (std::uint32_t i = 0; i < most; ++i) {
            gpu::TextureDesc desc;
            desc.width = desc.height = kImageSide;
            desc.format = kFormat;
            desc.debugName = "Pass" + std::to_string(i);
            desc.isRenderTarget = true;
            desc.initialState = gpu::ResourceStates::ShaderResource;
            desc.keepInitialState = true;
            textures.push_back(gpu->createTexture(desc));
            framebuffers.push_back(gpu->createFramebuffer(gpu::FramebufferDesc().addColorAttachment(textures.back())));
            if (!textures.back() || !framebuffers.back()) {
                throw std::runtime_error("could not create the hand-recorded side's targets");
            }
        }
    }

    ~Bench()
    {
        gpu->waitForIdle();
        framebuffers.clear();
        textures.clear();
        cache.clear();
        pool.reset();
        frame = render::FrameResources();
        bindless.reset();
        gpu->runGarbageCollection();
    }

    void beginFrame()
    {
        ++frameNumber;
        frame.listsUsed = 0;
        pool->beginFrame();
        cache.prune(frameNumber);
    }

    void submit(const std::vector<gpu::CommandListHandle>& lists)
    {
        std::vector<gpu::ICommandList*> raw(lists.begin(), lists.end());
        gpu->executeCommandLists(raw.data(), raw.size());
        gpu->waitForIdle();
        gpu->runGarbageCollection();
    }

    // CPU milliseconds to build, execute and empty the graph of one frame.
    double graphFrame(std::uint32_t passes)
    {
        beginFrame();
        const Clock::time_point start = Clock::now();
        std::vector<gpu::CommandListHandle> lists = recordGraph(passes);
        const double ms = msSince(start);
        submit(lists);
        return ms;
    }

    // Like the frame driver: one graph, emptied before this returns (emptying it is
    // part of its frame).
    std::vector<gpu::CommandListHandle> recordGraph(std::uint32_t passes)
    {
        render::RGImage previous;
        for (std::uint32_t i = 0; i < passes; ++i) {
            const render::RGImage image = graph.createImage("Pass", {kFormat, kImageSide, kImageSide});
            graph.addRasterPass(
                "Pass",
                [&](render::PassBuilder& pass) {
                    if (previous.valid()) {
                        pass.sample(previous);
                    }
                    pass.writeColor(image, render::LoadOp::Clear, kClear);
                },
                [](render::PassContext&) {});
            previous = image;
        }
        render::GraphRuntime runtime;
        runtime.device = gpu.get();
        runtime.transientPool = pool.get();
        runtime.framebufferCache = &cache;
        runtime.frameNumber = frameNumber;
        runtime.newCommandList = [this] { return frame.nextList(gpu.get()); };
        runtime.bindless = bindless.get();
        std::vector<gpu::CommandListHandle> lists = graph.execute(frame.nextList(gpu.get()), runtime);
        lists.back()->close();
        graph.reset();
        return lists;
    }

    // CPU milliseconds to record the same frame by hand.
    double handFrame(std::uint32_t passes)
    {
        beginFrame();
        const Clock::time_point start = Clock::now();
        std::vector<gpu::CommandListHandle> lists = recordHand(passes);
        const double ms = msSince(start);
        submit(lists);
        return ms;
    }

    std::vector<gpu::CommandListHandle> recordHand(std::uint32_t passes)
    {
        bindless->flush(0);
        gpu::CommandListHandle list = frame.nextList(gpu.get());
        for (std::uint32_t i = 0; i < passes; ++i) {
            list->clearTextureFloat(textures[i], gpu::AllSubresources,
                                    gpu::Color(kClear.r, kClear.g, kClear.b, kClear.a));
            if (i > 0) {
                list->setTextureState(textures[i - 1], gpu::AllSubresources, gpu::ResourceStates::ShaderResource);
                list->commitBarriers();
            }
        }
        list->close();
        bindless->endFrame();
        return {list};
    }

    std::unique_ptr<rhi::Instance> instance;
    std::unique_ptr<rhi::Device> device;
    gpu::DeviceRef gpu;
    std::unique_ptr<render::BindlessTable> bindless;
    std::unique_ptr<render::TransientImagePool> pool;
    render::FramebufferCache cache;
    render::RenderGraph graph;
    render::FrameResources frame;
    std::uint64_t frameNumber = 0;
    std::vector<gpu::TextureHandle> textures;
    std::vector<gpu::FramebufferHandle> framebuffers;
};

struct Side {
    std::vector<double> ms; // per run: mean CPU milliseconds per frame
};

int run(int runs)
{
    Bench bench;
    std::vector<RatioLine> lines;
    std::printf("render graph execute vs the same lists recorded by hand; %d runs of %d frames, CPU ms per frame\n",
                runs, kFramesPerRun);
    for (const std::uint32_t passes : kPassCounts) {
        // Warm up both sides: the pool, the cache and the lists exist from here on.
        bench.graphFrame(passes);
        bench.handFrame(passes);
        Side graph;
        Side hand;
        RatioLine line{std::to_string(passes) + " passes, graph / by hand", {}};
        for (int r = 0; r < runs; ++r) {
            double graphMs = 0.0;
            double handMs = 0.0;
            for (int f = 0; f < kFramesPerRun; ++f) {
                if ((r + f) % 2 == 0) {
                    graphMs += bench.graphFrame(passes);
                    handMs += bench.handFrame(passes);
                } else {
                    handMs += bench.handFrame(passes);
                    graphMs += bench.graphFrame(passes);
                }
            }
            graph.ms.push_back(graphMs / kFramesPerRun);
            hand.ms.push_back(handMs / kFramesPerRun);
            line.ratios.push_back(graphMs / handMs);
        }
        std::printf("%3u passes: graph min %.4f median %.4f ms, by hand min %.4f median %.4f ms\n", passes,
                    minOf(graph.ms), medianOf(graph.ms), minOf(hand.ms), medianOf(hand.ms));
        lines.push_back(std::move(line));
    }
    printRatioSummary(stdout, "graph / by hand (CPU per frame)", lines);
    return 0;
}

} // namespace
} // namespace orvane::bench

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    try {
        return orvane::bench::run(runs);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_render_graph: %s\n", error.what());
        return 1;
    }
}
