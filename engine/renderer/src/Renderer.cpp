/*
 * Draws scenes into swapchain images through a render graph, alternating between two slots of
 * per-frame resources so one can be recorded while the GPU still works on the other. A presented
 * frame passes through beginFrame, acquire, record, submit, present and advance, in that order. A
 * slot's completion query, together with inFlight, tells beginFrame whether it must wait before
 * reusing the slot. If recording fails after an image was acquired, a minimal submission gives
 * that image back before the exception goes on.
 */
#include <orvane/render/Renderer.h>

#include <algorithm>
#include <exception>
#include <utility>

#include <orvane/core/JobSystem.h>
#include <orvane/core/Log.h>
#include <orvane/frame/GraphRuntime.h>
#include <orvane/frame/RenderGraph.h>
#include <orvane/gpu/Device.h>
#include <orvane/render/EnvironmentCache.h>
#include <orvane/render/MeshCache.h>
#include <orvane/render/TextureCache.h>
#include <orvane/render/PresentTarget.h>
#include <orvane/render/RenderContext.h>
#include <orvane/rhi/Swapchain.h>
#include <orvane/rhi/VulkanError.h>
#include <orvane/scene/CameraView.h>

#include "FrameBuilder.h"
#include "scene/SceneRenderer.h"

namespace orvane::render {
namespace {

// A blocked swapchain costs a skipped frame rather than a stalled main thread.
constexpr std::uint64_t kAcquireTimeoutNs = 20'000'000;
constexpr std::uint32_t kMaxParallelLists = 8;

// The frame driver's graph for one recording: emptied when the recording ends,
// however it ends, so nothing the frame's passes hold outlives it.
class FrameGraph {
public:
    explicit FrameGraph(RenderGraph& graph) : graph_(graph) {}
    ~FrameGraph() { graph_.reset(); }
    FrameGraph(const FrameGraph&) = delete;
    FrameGraph& operator=(const FrameGraph&) = delete;

private:
    RenderGraph& graph_;
};

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

Renderer::Renderer(RenderContext& context) : Renderer(context, std::make_unique<SceneRenderer>(context)) {}

Renderer::Renderer(RenderContext& context, std::unique_ptr<FrameBuilder> builder)
    : context_(context),
      sceneRenderer_(std::move(builder)),
      graph_(std::make_unique<RenderGraph>()),
      startTime_(std::chrono::steady_clock::now())
{
    gpu::IDevice* device = context.gpu();
    // Each slot gets a query, semaphore, image pool and profiler of its own, because the other
    // slot's may still be in use by the GPU.
    for (FrameResources& frame : frames_) {
        frame.completion = device->createEventQuery();
        if (!frame.completion) {
            throw rhi::VulkanError("could not create a frame completion query", VK_ERROR_OUT_OF_DEVICE_MEMORY);
        }
        frame.imageAcquired = BinarySemaphore(context.device(), "ImageAcquired");
        frame.transientImages = std::make_unique<TransientImagePool>(device, context.bindless());
        frame.profiler = std::make_unique<GpuProfiler>(device, context.caps().timestamps);
    }
}

Renderer::~Renderer()
{
    try {
        // Everything released below may still be in use by the GPU, so the wait comes first. Its
        // exceptions are logged, since one leaving a destructor would end the program.
        waitIdle();
    } catch (const std::exception& e) {
        log::error("Renderer", "shutdown wait failed: {}", e.what());
    }
    // Framebuffers can refer to transient images, so the cache is emptied before the pools.
    framebufferCache_.clear();
    for (FrameResources& frame : frames_) {
        frame.transientImages.reset();
        frame.lists.clear();
        frame.listsUsed = 0;
    }
    context_.gpu()->runGarbageCollection();
}

FrameResult Renderer::render(PresentTarget& target, const Scene& scene, const CameraView& camera,
                             const RenderSettings& settings)
{
    rhi::Swapchain& swapchain = *target.swapchain_;
    // Recreation needs an idle GPU and no remaining references to the old images, so cached
    // framebuffers go first and the wrappers next. dirty_ is cleared only on success, so a dirty
    // target whose recreation fails tries again on the next call.
    if (target.dirty_ || !swapchain.valid()) {
        waitIdle();
        framebufferCache_.clear();
        target.releaseImages();
        if (!swapchain.recreate(target.extent_)) {
            return FrameResult::Skipped;
        }
        target.dirty_ = false;
    }

    // This has to precede the acquire: the slot's semaphore can be signalled again only after the
    // submission that last waited on it has finished.
    FrameResources& frame = beginFrame();
    std::uint32_t imageIndex = 0;
    // The three early returns leave before anything is recorded. As advance is not called, the
    // next frame takes the same slot, whose inFlight is already false. A suboptimal swapchain
    // still delivers an image, so that frame is drawn and the recreation waits for the next call.
    switch (swapchain.acquire(frame.imageAcquired.get(), imageIndex, kAcquireTimeoutNs)) {
    case rhi::SwapchainStatus::OutOfDate:
        target.dirty_ = true;
        return FrameResult::Skipped;
    case rhi::SwapchainStatus::SurfaceLost:
        return FrameResult::SurfaceLost;
    case rhi::SwapchainStatus::Timeout:
        return FrameResult::Skipped;
    case rhi::SwapchainStatus::Suboptimal:
        target.dirty_ = true;
        break;
    case rhi::SwapchainStatus::Ok:
        break;
    }

    const auto start = std::chrono::steady_clock::now();
    std::vector<gpu::CommandListHandle> lists;
    try {
        // Wrapping the image can throw as well, so it sits inside the try: from the acquire on,
        // each failure has to give the image back. The output carries no bindless index.
        const BindlessTexture output{target.image(imageIndex), kInvalidBindlessIndex};
        lists = record(frame, scene, camera, settings, output, {});
    } catch (...) {
        returnAcquiredImage(frame, target, imageIndex);
        throw;
    }

    gpu::IDevice* device = context_.gpu();
    // Both semaphores are queued before submit, whose execution carries them: drawing waits for
    // the image, and presentation waits for drawing. The value 0 has no meaning for binary
    // semaphores.
    device->queueWaitForSemaphore(gpu::CommandQueue::Graphics, frame.imageAcquired.get(), 0);
    // The present semaphore is chosen by image and not by slot. The slot's query says nothing
    // about when presentation has finished waiting, whereas acquiring the same image again does.
    device->queueSignalSemaphore(gpu::CommandQueue::Graphics, swapchain.presentSemaphore(imageIndex), 0);
    submit(frame, lists);

    // This covers recording and submission only; the waits in beginFrame and acquire happen before
    // start is taken.
    stats_.cpuMs = millisecondsSince(start);
    stats_.extent = swapchain.extent();
    stats_.frameNumber = ++frameCounter_;
    stats_.memory = context_.device().deviceLocalMemoryUsage();

    const rhi::SwapchainStatus presented = swapchain.present(imageIndex);
    // The slot was submitted whatever present returned, so the switch to the other slot is
    // unconditional.
    advance();
    switch (presented) {
    case rhi::SwapchainStatus::Suboptimal:
    case rhi::SwapchainStatus::OutOfDate:
        // The frame was drawn, so it counts as rendered, and the swapchain is rebuilt on the next
        // call.
        target.dirty_ = true;
        return FrameResult::Rendered;
    case rhi::SwapchainStatus::SurfaceLost:
        return FrameResult::SurfaceLost;
    default:
        return FrameResult::Rendered;
    }
}

void Renderer::waitIdle()
{
    // Finishing each slot also clears inFlight and collects its timings. The device-wide wait
    // after it covers work without a completion query, such as uploads.
    for (FrameResources& frame : frames_) {
        if (frame.inFlight) {
            finish(frame);
        }
    }
    context_.gpu()->waitForIdle();
}

void Renderer::invalidateAssetFile(const std::filesystem::path& path)
{
    // The caches below release textures and bindless indices that submitted frames may still read,
    // so the GPU has to be idle first.
    waitIdle();
    // Normalising gives one spelling per file with forward slashes: "a/./b/../c.png" becomes
    // "a/c.png". The caches compare their keys with this text.
    const std::string key = path.lexically_normal().generic_string();
    const std::size_t meshes = context_.meshes().invalidateFile(key);
    const std::size_t textures = context_.textures().invalidateFile(key);
    const std::size_t environments = context_.environments().invalidateFile(key);
    context_.gpu()->runGarbageCollection();
    if (meshes + textures + environments != 0) {
        log::info("Renderer", "reloading {} ({} meshes, {} textures, {} environments)", key, meshes, textures,
                  environments);
    }
}

FrameResources& Renderer::beginFrame()
{
    FrameResources& frame = frames_[frameSlot_];
    // Waiting here is what permits the slot's command lists and transient images to be reused
    // below. A slot that was never submitted, or whose frame failed, is not waited for.
    if (frame.inFlight) {
        finish(frame);
    }
    frame.listsUsed = 0;
    frame.transientImages->beginFrame();
    framebufferCache_.prune(frameCounter_);
    sceneRenderer_->beginFrame(frameSlot_);
    context_.gpu()->runGarbageCollection();
    return frame;
}

std::vector<gpu::CommandListHandle> Renderer::record(FrameResources& frame, const Scene& scene,
                                                     const CameraView& camera, const RenderSettings& settings,
                                                     const BindlessTexture& output, const ExtraPasses& extra)
{
    gpu::IDevice* device = context_.gpu();
    gpu::CommandListHandle list = frame.nextList(device);
    frame.profiler->beginFrame(list);

    // Size and format come from the output texture itself, so swapchain images and capture targets
    // take the same path. A height of zero is treated as one to avoid dividing by it.
    const gpu::TextureDesc& desc = output.texture->getDesc();
    const float aspect = static_cast<float>(desc.width) / static_cast<float>(std::max(desc.height, 1u));
    // The projection always matches the output's shape, whatever the caller's aspect.
    CameraView view = camera;
    view.projection = perspectiveReverseZ(camera.fovY, aspect, camera.nearPlane);
    view.aspect = aspect;

    const FrameGraph frameGraph(*graph_);
    RenderGraph& graph = *graph_;
    const RGImage outputImage = graph.importImage("Output", output);
    // Seconds since the renderer was constructed, taken from a steady clock that changes to the
    // system time do not affect.
    const double time = std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime_).count();
    try {
        stats_.draw = sceneRenderer_->build(graph, frame, scene, view, settings, outputImage, desc.format,
                                            VkExtent2D{desc.width, desc.height}, time);
        // Extra passes are added after the scene's, so they find the finished output; capture uses
        // this for its readback.
        if (extra) {
            extra(graph, outputImage);
        }
    } catch (...) {
        // The graph was not executed, so the first list is still open.
        list->close();
        throw;
    }

    GraphRuntime runtime;
    runtime.device = device;
    runtime.transientPool = frame.transientImages.get();
    runtime.profiler = frame.profiler.get();
    runtime.framebufferCache = &framebufferCache_;
    runtime.frameNumber = frameCounter_;
    runtime.newCommandList = [&frame, device] { return frame.nextList(device); };
    runtime.allowParallel = true;
    // The calling thread records too, hence the extra one: 3 workers allow 4 lists, while 15
    // workers are held to 8.
    runtime.maxParallelLists = std::min(JobSystem::global().workerCount() + 1, kMaxParallelLists);
    runtime.bindless = &context_.bindless();
    runtime.frameSlot = frameSlot_;
    std::vector<gpu::CommandListHandle> lists = graph.execute(std::move(list), runtime);

    // Profiling began on the first list and ends on the last one, which execute hands back still
    // open, so it is closed here.
    frame.profiler->endFrame(lists.back());
    lists.back()->close();
    return lists;
}

void Renderer::submit(FrameResources& frame, std::vector<gpu::CommandListHandle>& lists)
{
    std::vector<gpu::ICommandList*> raw;
    raw.reserve(lists.size());
    for (const gpu::CommandListHandle& list : lists) {
        raw.push_back(list.get());
    }
    gpu::IDevice* device = context_.gpu();
    try {
        device->executeCommandLists(raw.data(), raw.size(), gpu::CommandQueue::Graphics);
    } catch (...) {
        // The builder hears about failure as well as success. inFlight stays false in this case,
        // so the slot's next use does not wait on a query that was never set.
        sceneRenderer_->frameSubmitted(false);
        throw;
    }
    sceneRenderer_->frameSubmitted(true);
    // The query is reset before it is set again, and set only after the lists are queued, so it
    // completes after them. inFlight comes last because finish may wait only on a query that has
    // been set.
    device->resetEventQuery(frame.completion);
    device->setEventQuery(frame.completion, gpu::CommandQueue::Graphics);
    frame.inFlight = true;
}

// Must be called only for a slot in flight. The GPU figures belong to the frame this slot
// submitted, so for presented frames they lag behind the CPU figures in the same stats.
void Renderer::finish(FrameResources& frame)
{
    context_.gpu()->waitEventQuery(frame.completion);
    frame.inFlight = false;
    frame.profiler->resolve();
    stats_.gpuMs = frame.profiler->frameMilliseconds();
    stats_.gpuTimings = frame.profiler->results();
}

void Renderer::advance()
{
    // Flips between 0 and 1, so it relies on there being exactly two slots.
    frameSlot_ ^= 1u;
}

void Renderer::abandonFrame(FrameResources& frame)
{
    // The render graph (or record) closed every list it opened; none was submitted.
    frame.listsUsed = 0;
    sceneRenderer_->frameSubmitted(false);
}

// An acquired image returns to the swapchain only by being presented, and its signalled semaphore
// must be waited on before reuse. This submits one small list that does the waiting and
// signalling, then presents. Standard exceptions from that attempt are logged here, so render can
// rethrow the original one.
void Renderer::returnAcquiredImage(FrameResources& frame, PresentTarget& target, std::uint32_t imageIndex)
{
    abandonFrame(frame);
    rhi::Swapchain& swapchain = *target.swapchain_;
    gpu::IDevice* device = context_.gpu();
    try {
        gpu::ITexture* image = target.image(imageIndex);
        gpu::CommandListHandle list = frame.nextList(device);
        // Clearing needs transfer-destination usage, which gives a black image. Without it the
        // image is only moved to the Present state, and its contents do not matter.
        if ((swapchain.imageUsage() & VK_IMAGE_USAGE_TRANSFER_DST_BIT) != 0) {
            list->clearTextureFloat(image, gpu::AllSubresources, gpu::Color(0.0f, 0.0f, 0.0f, 1.0f));
        } else {
            list->setTextureState(image, gpu::AllSubresources, gpu::ResourceStates::Present);
            list->commitBarriers();
        }
        list->close();
        device->queueWaitForSemaphore(gpu::CommandQueue::Graphics, frame.imageAcquired.get(), 0);
        device->queueSignalSemaphore(gpu::CommandQueue::Graphics, swapchain.presentSemaphore(imageIndex), 0);
        device->executeCommandList(list, gpu::CommandQueue::Graphics);
        // The slot acquires with the same semaphore next; its wait must be over by then.
        device->resetEventQuery(frame.completion);
        device->setEventQuery(frame.completion, gpu::CommandQueue::Graphics);
        device->waitEventQuery(frame.completion);
        // The wait above means the list is done, so the slot's lists can be handed out again.
        // inFlight was not set and advance is not called, so the next frame starts in this slot
        // without waiting.
        frame.listsUsed = 0;
        const rhi::SwapchainStatus presented = swapchain.present(imageIndex);
        if (presented == rhi::SwapchainStatus::Suboptimal || presented == rhi::SwapchainStatus::OutOfDate) {
            target.dirty_ = true;
        }
    } catch (const std::exception& e) {
        // The frame's own failure is what the caller hears about.
        frame.listsUsed = 0;
        log::error("Renderer", "could not give the swapchain image back after a failed frame: {}", e.what());
    }
}

} // namespace orvane::render
