/*
 * Records one frame's passes into the graph and notes the arguments of the call. An optional
 * scratch clear comes first, then the pass that fills the output, then, if asked for, a pass that
 * throws while its ranges are recorded. The picture is computed on the CPU by the same function
 * the tests compare with, so both sides share one definition.
 */
#include "TestFrameBuilder.h"

#include <orvane/frame/PassBuilder.h>
#include <orvane/frame/PassContext.h>
#include <orvane/gpu/CommandList.h>

namespace orvane::render::test {
namespace {

// A thousand items are far more than one grain of 64, which leaves room for ranges that start past
// item 0; the failing pass relies on such a range.
constexpr std::size_t kParallelItems = 1000;
constexpr std::size_t kParallelGrain = 64;

} // namespace

SceneDrawStats TestFrameBuilder::build(RenderGraph& graph, FrameResources&, const Scene&, const CameraView& camera,
                                       const RenderSettings&, RGImage output, gpu::Format outputFormat,
                                       VkExtent2D extent, double time)
{
    // The call is stored before any failure is decided, so a frame that throws is counted as well.
    // It also makes the count at least 1 below, which is why a failOnCall of 0 never matches.
    calls.push_back(Call{camera, outputFormat, extent, time});
    const Failure failing = calls.size() == failOnCall ? failure : Failure::None;
    if (failing == Failure::InBuild) {
        throw TestFrameFailure("build failed");
    }

    if (scratch) {
        const RGImage image =
            graph.createImage("Scratch", TransientImageDesc{gpu::Format::RGBA16_FLOAT, extent.width, extent.height});
        graph.addRasterPass(
            "Scratch", [image](PassBuilder& pass) { pass.writeColor(image, LoadOp::Clear, glm::vec4(0.0f)); },
            [](PassContext&) {});
    }
    if (picture == Picture::Clear) {
        // The setup callback captures by reference, so it has to run before build returns.
        graph.addRasterPass(
            "Clear", [&](PassBuilder& pass) { pass.writeColor(output, LoadOp::Clear, color); }, [](PassContext&) {});
    } else {
        // The recording callback holds copies of the output handle and the extent, since it runs
        // when the graph executes and build's parameters are gone by then.
        graph.addPass(
            "Gradient", [output](PassBuilder& pass) { pass.copyTo(output); },
            [output, extent](PassContext& pass) {
                const std::vector<std::uint8_t> pixels = gradient(extent.width, extent.height);
                // The last argument is the row pitch of the source, width * 4, as the gradient has
                // no padding between rows.
                pass.commandList->writeTexture(pass.texture(output), 0, 0, pixels.data(),
                                               std::size_t{extent.width} * 4);
            });
    }

    if (failing == Failure::InParallelPass) {
        graph.addPass(
            "Parallel", [](PassBuilder& pass) { pass.recordInParallel(true); },
            [](PassContext& pass) {
                pass.recordParallel(kParallelItems, kParallelGrain,
                                    [](gpu::ICommandList*, std::size_t begin, std::size_t) {
                                        if (begin != 0) { // a range on a worker list
                                            throw TestFrameFailure("range failed");
                                        }
                                    });
            });
    }

    SceneDrawStats stats;
    stats.draws = draws;
    return stats;
}

std::array<std::uint8_t, 4> TestFrameBuilder::gradientPixel(std::uint32_t x, std::uint32_t y)
{
    // The casts wrap modulo 256: red reaches 240 at x = 6 and becomes 24 at x = 7. Pixel (2, 1) is
    // 80, 30, 197, 255.
    return {static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 30),
            static_cast<std::uint8_t>(200 - x - y), 255};
}

std::vector<std::uint8_t> TestFrameBuilder::gradient(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> pixels;
    pixels.reserve(std::size_t{width} * height * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto pixel = gradientPixel(x, y);
            pixels.insert(pixels.end(), pixel.begin(), pixel.end());
        }
    }
    return pixels;
}

} // namespace orvane::render::test
