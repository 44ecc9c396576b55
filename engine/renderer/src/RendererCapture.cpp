// Off-screen capture: one frame of the renderer drawn into an image of its own and
// read back, through the same slots and graph as a presented frame.

#include <orvane/render/Renderer.h>

#include <cstring>

#include <orvane/frame/PassBuilder.h>
#include <orvane/frame/PassContext.h>
#include <orvane/frame/RenderGraph.h>
#include <orvane/gpu/Device.h>
#include <orvane/gpu/ResourceStates.h>
#include <orvane/render/RenderContext.h>

namespace orvane::render {
namespace {

constexpr std::uint32_t kMaxCaptureSide = 16384;
constexpr std::size_t kCaptureBytesPerPixel = 4;

// One description serves both the GPU image and the staging copy, so the two agree in size and
// format. The format takes 4 bytes per pixel, and kCaptureBytesPerPixel has to change along with
// it.
gpu::TextureDesc captureTargetDesc(VkExtent2D size)
{
    gpu::TextureDesc desc;
    desc.width = size.width;
    desc.height = size.height;
    desc.format = gpu::Format::SRGBA8_UNORM;
    desc.debugName = "CaptureTarget";
    desc.isShaderResource = true;
    desc.isRenderTarget = true;
    desc.initialState = gpu::ResourceStates::RenderTarget;
    desc.keepInitialState = true;
    return desc;
}

} // namespace

std::expected<CapturedImage, Error> Renderer::capture(const Scene& scene, const CameraView& camera, VkExtent2D size,
                                                      const RenderSettings& settings)
{
    // Empty and oversized requests are turned down before any GPU object is created or a frame
    // slot is touched.
    if (size.width == 0 || size.height == 0 || size.width > kMaxCaptureSide || size.height > kMaxCaptureSide) {
        return makeError("invalid capture size {}x{}", size.width, size.height);
    }
    gpu::IDevice* device = context_.gpu();
    const gpu::TextureDesc desc = captureTargetDesc(size);
    const gpu::TextureHandle target = device->createTexture(desc);
    const gpu::StagingTextureHandle staging = device->createStagingTexture(desc, gpu::CpuAccessMode::Read);
    if (!target || !staging) {
        return makeError("could not create a {}x{} capture target", size.width, size.height);
    }

    FrameResources& frame = beginFrame();
    // Declaring the copy source tells the graph that this pass reads the output, so it runs after
    // the passes that draw it. The pass captures the staging handle by value and thus keeps its
    // own reference.
    const auto readback = [&staging](RenderGraph& graph, RGImage output) {
        graph.addPass(
            "Readback", [output](PassBuilder& pass) { pass.copyFrom(output); },
            [output, staging](PassContext& pass) {
                pass.commandList->copyTexture(staging, gpu::TextureSlice{}, pass.texture(output), gpu::TextureSlice{});
            });
    };
    std::vector<gpu::CommandListHandle> lists;
    try {
        lists = record(frame, scene, camera, settings, BindlessTexture{target, kInvalidBindlessIndex}, readback);
    } catch (...) {
        // No swapchain image was acquired here, so resetting the slot is enough.
        abandonFrame(frame);
        throw;
    }
    submit(frame, lists);
    // Waiting right after submission makes sure the copy has finished before the staging texture
    // is mapped. Slot and frame counter then move on as for a presented frame.
    finish(frame);
    advance();
    ++frameCounter_;

    std::size_t rowPitch = 0;
    const auto* mapped = static_cast<const std::uint8_t*>(
        device->mapStagingTexture(staging, gpu::TextureSlice{}, gpu::CpuAccessMode::Read, &rowPitch));
    if (mapped == nullptr) {
        return makeError("could not read the capture back");
    }
    CapturedImage image;
    image.width = size.width;
    image.height = size.height;
    const std::size_t rowBytes = std::size_t{size.width} * kCaptureBytesPerPixel;
    image.pixels.resize(rowBytes * size.height);
    for (std::uint32_t y = 0; y < size.height; ++y) {
        // Rows are copied one at a time because the mapped pitch may exceed the tight row size. A
        // width of 100 needs 400 bytes; with a pitch of 512, rows are read from 0, 512 and 1024
        // and written to 0, 400 and 800.
        std::memcpy(image.pixels.data() + y * rowBytes, mapped + y * rowPitch, rowBytes);
    }
    device->unmapStagingTexture(staging);
    return image;
}

} // namespace orvane::render
