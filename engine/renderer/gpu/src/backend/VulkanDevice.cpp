/*
 * Implements the device: it creates resources, submits command lists, and answers queries and
 * mapping requests. Nearly everything that waits relies on submission numbers: executeCommandLists
 * gets one from the queue and passes it to the lists, and mapping, event queries and timer queries
 * compare or wait for such numbers. New textures that keep their initial state collect layout
 * transitions in one pending command buffer, which goes ahead of the lists in the next submission.
 * The mutex over that buffer covers creation, submission and destruction.
 */
#include "VulkanDevice.h"

#include <array>
#include <vector>

#include <orvane/core/Log.h>
#include <orvane/rhi/VulkanError.h>
#include <orvane/rhi/VulkanHppDispatcher.h>

#include "VulkanBuffer.h"
#include "VulkanCommandList.h"
#include "VulkanConversions.h"
#include "VulkanQueries.h"
#include "VulkanSampler.h"
#include "VulkanTexture.h"

namespace orvane::gpu {
namespace {

// The default receiver of messages. Info goes to the debug level, and Fatal is logged like Error
// without ending the program.
class LogMessageCallback final : public IMessageCallback {
public:
    void message(MessageSeverity severity, const char* text) override
    {
        switch (severity) {
        case MessageSeverity::Info:
            log::debug("NVRHI", "{}", text);
            return;
        case MessageSeverity::Warning:
            log::warn("NVRHI", "{}", text);
            return;
        case MessageSeverity::Error:
        case MessageSeverity::Fatal:
            log::error("NVRHI", "{}", text);
            return;
        }
    }
};

} // namespace

IMessageCallback& logMessageCallback()
{
    // A function-local static is built on first use, even with several threads, and outlives the
    // devices that keep a reference to it.
    static LogMessageCallback callback;
    return callback;
}

DeviceRef createDevice(const DeviceDesc& desc)
{
    if (desc.device == nullptr) {
        throw rhi::VulkanError("createDevice: no Vulkan device given", VK_ERROR_INITIALIZATION_FAILED);
    }
    // Must come before the constructor below, which already makes Vulkan-Hpp calls through the
    // dispatcher.
    rhi::initVulkanHppDispatcher(desc.device->instance(), desc.device->handle());
    return RefCountPtr<IDevice>::adopt(new vulkan::Device(desc));
}

namespace vulkan {
namespace {

IMessageCallback& callbackOf(const DeviceDesc& desc)
{
    return desc.messageCallback != nullptr ? *desc.messageCallback : logMessageCallback();
}

} // namespace

Device::Device(const DeviceDesc& desc) : context_(*desc.device, callbackOf(desc)), queue_(context_)
{
    const auto families = context_.physical.getQueueFamilyProperties();
    const std::uint32_t validBits = families.at(context_.rhi.graphicsFamily()).timestampValidBits;
    // Keeps only the timestamp bits the queue family really writes: 36 valid bits give a mask of
    // 2^36 - 1. The case of 64 is separate because shifting a 64-bit value by 64 is undefined.
    timestampMask_ = validBits >= 64 ? ~0ull : (1ull << validBits) - 1;
    // If any condition fails the pool stays null, and createTimerQuery reports that and returns
    // null.
    if (context_.rhi.caps().timestamps && validBits > 0 && desc.maxTimerQueries > 0) {
        timerQueries_ = makeObject<TimerQueryPool>(context_, desc.maxTimerQueries);
    }
    const vk::PipelineCacheCreateInfo cacheInfo({}, desc.pipelineCacheData.size(), desc.pipelineCacheData.data());
    // This overload returns its result instead of throwing, so a failure costs only the cache and
    // not the device.
    if (context_.device.createPipelineCache(&cacheInfo, nullptr, &pipelineCache_) != vk::Result::eSuccess) {
        context_.warning("no pipeline cache could be created; pipelines are made without one");
    }
}

// Returns the cache contents for reuse through DeviceDesc::pipelineCacheData, or an empty vector
// when there is no cache or a query fails.
std::vector<std::byte> Device::getPipelineCacheData()
{
    if (!pipelineCache_) {
        return {};
    }
    // The size may grow between the two calls while other threads make pipelines.
    for (;;) {
        std::size_t size = 0;
        if (context_.device.getPipelineCacheData(pipelineCache_, &size, nullptr) != vk::Result::eSuccess) {
            return {};
        }
        std::vector<std::byte> data(size);
        // If the cache grew since its size was asked, the result is eIncomplete and the loop
        // starts over with a new size. If it needs less, size holds the bytes written and the
        // vector is trimmed to it.
        const vk::Result result = context_.device.getPipelineCacheData(pipelineCache_, &size, data.data());
        if (result == vk::Result::eSuccess) {
            data.resize(size);
            return data;
        }
        if (result != vk::Result::eIncomplete) {
            return {};
        }
    }
}

// Tears down in a fixed order: drop transitions that were never submitted, wait for the GPU,
// release what finished submissions hold, then destroy the pool and cache. The live objects are
// counted last, so those held only by finished work are not reported.
Device::~Device()
{
    {
        std::lock_guard lock(initialTransitionsMutex_);
        queue_.discard(std::move(initialTransitions_));
    }
    try {
        context_.rhi.waitIdle();
        queue_.collectGarbage();
    } catch (const std::exception& e) {
        // The queue's own destruction still releases what its submissions hold.
        context_.error("waiting for the GPU before destroying the device failed: {}", e.what());
    }
    timerQueries_.reset();
    context_.device.destroyPipelineCache(pipelineCache_);
    if (const std::size_t alive = context_.liveObjects.load(); alive != 0) {
        context_.error("{} objects created by the device are still alive as it is destroyed", alive);
    }
}

// Records the first layout change of a new texture into the pending command buffer, opening one if
// none is pending. The GPU sees it only when executeCommandLists next runs.
void Device::recordInitialTransition(Texture& texture)
{
    const StateSync initial = stateSync(texture.desc.initialState);
    // No layout follows from this state, so there is nothing to change to.
    if (initial.layout == vk::ImageLayout::eUndefined) {
        return;
    }
    std::lock_guard lock(initialTransitionsMutex_);
    if (!initialTransitions_) {
        auto buffer = queue_.acquire();
        const vk::CommandBufferBeginInfo info(vk::CommandBufferUsageFlagBits::eOneTimeSubmit);
        check(buffer->commandBuffer.begin(&info), "commandBuffer.begin(&info)");
        // Stored only after begin succeeded; if check throws, no half-opened buffer is left
        // pending.
        initialTransitions_ = std::move(buffer);
    }
    // A new image has no earlier use to wait for and no contents to keep, hence the empty source
    // scope and the old layout eUndefined. The barrier covers all mips and layers.
    const vk::ImageMemoryBarrier2 barrier({}, {}, initial.stages, initial.access, vk::ImageLayout::eUndefined,
                                          initial.layout, VK_QUEUE_FAMILY_IGNORED, VK_QUEUE_FAMILY_IGNORED,
                                          texture.image, texture.subresourceRange(AllSubresources));
    initialTransitions_->commandBuffer.pipelineBarrier2(vk::DependencyInfo({}, {}, {}, barrier));
    // Keeps the texture alive even if its creator releases it before the transition is submitted.
    initialTransitions_->retain(&texture);
}

TextureHandle Device::createTexture(const TextureDesc& desc)
{
    RefCountPtr<Texture> texture = vulkan::createTexture(context_, desc);
    // Only textures that keep their initial state are moved to it here, and only if creation
    // succeeded.
    if (texture && desc.keepInitialState) {
        recordInitialTransition(*texture);
    }
    return texture;
}

TextureHandle Device::createHandleForNativeTexture(VkImage image, const TextureDesc& desc)
{
    return wrapNativeTexture(context_, image, desc);
}

StagingTextureHandle Device::createStagingTexture(const TextureDesc& desc, CpuAccessMode cpuAccess)
{
    return vulkan::createStagingTexture(context_, desc, cpuAccess);
}

// Returns a pointer to one subresource, after waiting for the last submission that used the
// texture. The row pitch is optional and may differ from the tightly packed width, so callers
// should step rows by it.
void* Device::mapStagingTexture(IStagingTexture* texture, const TextureSlice& slice, CpuAccessMode cpuAccess,
                                std::size_t* outRowPitch)
{
    auto* staging = static_cast<StagingTexture*>(texture);
    const StagingRegion* region = staging ? staging->region(slice.mipLevel, slice.arraySlice) : nullptr;
    // A null texture gives a null region, so the first test also protects the access to staging in
    // the second.
    if (region == nullptr || cpuAccess != staging->access) {
        context_.error("mapStagingTexture: no such subresource, or the staging texture was not made for this access");
        return nullptr;
    }
    queue_.waitFor(staging->lastUse.submission.load(std::memory_order_acquire));
    if (outRowPitch != nullptr) {
        *outRowPitch = region->rowPitch;
    }
    return staging->mapped + region->offset;
}

// Staging memory stays mapped and coherent for its whole life: nothing to undo.
void Device::unmapStagingTexture(IStagingTexture*) {}

BufferHandle Device::createBuffer(const BufferDesc& desc)
{
    return vulkan::createBuffer(context_, desc);
}

// Hands out the buffer's lasting pointer, but only for the access it was created with, and only
// after the last submission using it has finished. The wait may block the caller.
void* Device::mapBuffer(IBuffer* buffer, CpuAccessMode cpuAccess)
{
    auto* target = static_cast<Buffer*>(buffer);
    // The null test must stay first, as the later ones read the buffer.
    if (target == nullptr || cpuAccess == CpuAccessMode::NoAccess || target->desc.cpuAccess != cpuAccess ||
        target->mapped() == nullptr) {
        context_.error("mapBuffer: buffer '{}' cannot be mapped for this access",
                       target != nullptr ? target->desc.debugName : "");
        return nullptr;
    }
    queue_.waitFor(target->lastUse.submission.load(std::memory_order_acquire));
    return target->mapped();
}

// Buffer memory stays mapped and coherent for its whole life: nothing to undo.
void Device::unmapBuffer(IBuffer*) {}

MemoryRequirements Device::getBufferMemoryRequirements(IBuffer* buffer)
{
    if (buffer == nullptr) {
        return {};
    }
    const vk::MemoryRequirements& requirements = static_cast<Buffer*>(buffer)->requirements;
    return {requirements.size, requirements.alignment};
}

HeapHandle Device::createHeap(const HeapDesc& desc)
{
    return vulkan::createHeap(context_, desc);
}

bool Device::bindBufferMemory(IBuffer* buffer, IHeap* heap, std::uint64_t offset)
{
    if (buffer == nullptr || heap == nullptr) {
        context_.error("bindBufferMemory: no buffer or no heap");
        return false;
    }
    return static_cast<Buffer*>(buffer)->bind(*static_cast<Heap*>(heap), offset);
}

SamplerHandle Device::createSampler(const SamplerDesc& desc)
{
    return vulkan::createSampler(context_, desc, context_.rhi.caps().anisotropy);
}

EventQueryHandle Device::createEventQuery()
{
    return makeObject<EventQuery>(context_);
}

// Ties the query to the latest submission made so far; work submitted afterwards does not delay
// it. The queue argument is ignored, as one queue serves all work.
void Device::setEventQuery(IEventQuery* query, CommandQueue)
{
    if (query != nullptr) {
        static_cast<EventQuery*>(query)->submission.store(queue_.lastSubmitted(), std::memory_order_release);
    }
}

bool Device::pollEventQuery(IEventQuery* query)
{
    const std::uint64_t submission =
        query != nullptr ? static_cast<EventQuery*>(query)->submission.load(std::memory_order_acquire) : 0;
    // A null, reset or never set query counts as finished. One set at submission 7 is unfinished
    // while 6 is completed and finished from 7 on.
    return submission == 0 || queue_.completed() >= submission;
}

void Device::waitEventQuery(IEventQuery* query)
{
    if (query != nullptr) {
        queue_.waitFor(static_cast<EventQuery*>(query)->submission.load(std::memory_order_acquire));
    }
}

void Device::resetEventQuery(IEventQuery* query)
{
    if (query != nullptr) {
        static_cast<EventQuery*>(query)->submission.store(0, std::memory_order_release);
    }
}

TimerQueryHandle Device::createTimerQuery()
{
    if (!timerQueries_) {
        context_.error("createTimerQuery: the GPU cannot time work");
        return nullptr;
    }
    // The slot is a place in the shared pool, which holds as many as DeviceDesc::maxTimerQueries
    // allowed.
    const std::optional<std::uint32_t> slot = timerQueries_->take();
    if (!slot) {
        context_.error("createTimerQuery: every timer query is in use");
        return nullptr;
    }
    return makeObject<TimerQuery>(context_, *timerQueries_, *slot);
}

bool Device::pollTimerQuery(ITimerQuery* query)
{
    const std::uint64_t submission =
        query != nullptr ? static_cast<TimerQuery*>(query)->submission.load(std::memory_order_acquire) : 0;
    // Unlike an event query, a timer query without a submission is not ready, because it has no
    // time to give.
    return submission != 0 && queue_.completed() >= submission;
}

// Returns the measured time in seconds, blocking until the submission has finished. The first
// reading is kept, so later calls skip the pool until resetTimerQuery. A null query or one without
// a submission gives 0 at once.
float Device::getTimerQueryTime(ITimerQuery* query)
{
    if (query == nullptr) {
        return 0.0f;
    }
    auto* timer = static_cast<TimerQuery*>(query);
    // Held during the wait and the read, so a reset from another thread cannot clear the query
    // halfway.
    std::lock_guard lock(timer->mutex);
    if (timer->seconds) {
        return *timer->seconds;
    }
    const std::uint64_t submission = timer->submission.load(std::memory_order_acquire);
    if (submission == 0) {
        return 0.0f;
    }
    queue_.waitFor(submission);
    std::array<std::uint64_t, 2> ticks{};
    // Reads the begin and end timestamps, which sit next to each other from beginIndex, as two
    // 64-bit values.
    check(context_.device.getQueryPoolResults(timer->pool->pool, timer->beginIndex(), 2, sizeof(ticks), ticks.data(),
                                              sizeof(std::uint64_t),
                                              vk::QueryResultFlagBits::e64 | vk::QueryResultFlagBits::eWait),
          "getQueryPoolResults(pool, begin, 2, ...)");
    // The mask keeps the difference right when the counter wraps between the timestamps. With 8
    // valid bits, a begin of 250 and an end of 5 give 11 ticks.
    const std::uint64_t elapsed = (ticks[1] - ticks[0]) & timestampMask_;
    // timestampPeriod is nanoseconds per tick: 1,000,000 ticks at a period of 1 make 0.001
    // seconds. The product is formed in double and narrowed only at the end.
    timer->seconds =
        static_cast<float>(static_cast<double>(elapsed) * static_cast<double>(context_.limits.timestampPeriod) * 1e-9);
    return *timer->seconds;
}

void Device::resetTimerQuery(ITimerQuery* query)
{
    if (query == nullptr) {
        return;
    }
    auto* timer = static_cast<TimerQuery*>(query);
    std::lock_guard lock(timer->mutex);
    timer->seconds.reset();
    timer->submission.store(0, std::memory_order_release);
    // Resetting queries from the CPU is allowed only where the GPU offers the feature.
    if (context_.hostQueryReset) {
        timer->pool->hostReset(timer->slot);
    }
}

CommandListHandle Device::createCommandList(const CommandListParameters& params)
{
    if (params.uploadChunkSize == 0) {
        context_.error("createCommandList: the upload chunk size is 0");
        return nullptr;
    }
    return makeObject<CommandList>(*this, params);
}

// Submits the pending transitions and the recordings of all closed lists together, in the order
// given, and returns the number of that submission. A null or unclosed list is reported and
// skipped without holding back the others.
std::uint64_t Device::executeCommandLists(ICommandList* const* lists, std::size_t count, CommandQueue)
{
    // Held across the submission: textures created before it have their initial
    // transitions submitted no later than any list that may use them.
    std::lock_guard lock(initialTransitionsMutex_);
    std::vector<std::unique_ptr<TrackedCommandBuffer>> buffers;
    if (initialTransitions_) {
        // Vulkan-Hpp would throw its own exception here; resultOf and check turn it into the
        // device layer's error.
        check(resultOf([&] { initialTransitions_->commandBuffer.end(); }), "commandBuffer.end()");
        // Goes first, so the lists find new textures in their initial layouts. The move leaves the
        // member null, and the next texture opens a fresh buffer.
        buffers.push_back(std::move(initialTransitions_));
    }
    std::vector<CommandList*> submitted;
    for (std::size_t i = 0; i < count; ++i) {
        auto* list = static_cast<CommandList*>(lists[i]);
        auto recording = list != nullptr ? list->takeRecording() : nullptr;
        if (!recording) {
            context_.error("executeCommandLists: list {} is not closed and was not submitted", i);
            continue;
        }
        buffers.push_back(std::move(recording));
        submitted.push_back(list);
    }
    const std::uint64_t number = queue_.submit(std::move(buffers));
    // The number exists only after submission, so the lists learn it in a second pass.
    for (CommandList* list : submitted) {
        list->submitted(number);
    }
    return number;
}

void Device::queueWaitForSemaphore(CommandQueue, VkSemaphore semaphore, std::uint64_t value)
{
    queue_.addWait(vk::Semaphore(semaphore), value);
}

void Device::queueSignalSemaphore(CommandQueue, VkSemaphore semaphore, std::uint64_t value)
{
    queue_.addSignal(vk::Semaphore(semaphore), value);
}

void Device::runGarbageCollection()
{
    queue_.collectGarbage();
}

// Only waits; releasing what the finished work held is left to runGarbageCollection.
void Device::waitForIdle()
{
    context_.rhi.waitIdle();
}

// Translates Vulkan's feature bits into the layer's flags. Texture uses are judged by optimal
// tiling alone, and a format without a Vulkan counterpart supports nothing.
FormatSupport Device::queryFormatSupport(Format format)
{
    const vk::Format vkFormat = toVkFormat(format);
    if (vkFormat == vk::Format::eUndefined) {
        return FormatSupport{};
    }
    const auto properties =
        context_.physical.getFormatProperties2<vk::FormatProperties2, vk::FormatProperties3>(vkFormat);
    const vk::FormatProperties3& features = properties.get<vk::FormatProperties3>();
    using F = vk::FormatFeatureFlagBits2;
    const vk::FormatFeatureFlags2 optimal = features.optimalTilingFeatures;
    FormatSupport support = FormatSupport{};
    const auto add = [&](vk::FormatFeatureFlags2 have, vk::FormatFeatureFlags2 bits, FormatSupport flag) {
        // Every listed bit must be present: a format that can be sampled but not filtered linearly
        // gets ShaderLoad without ShaderSample.
        if ((have & bits) == bits) {
            support |= flag;
        }
    };
    add(optimal, F::eTransferSrc | F::eTransferDst, FormatSupport::Texture);
    add(optimal, F::eSampledImage, FormatSupport::ShaderLoad);
    add(optimal, F::eSampledImage | F::eSampledImageFilterLinear, FormatSupport::ShaderSample);
    add(optimal, F::eColorAttachment, FormatSupport::RenderTarget);
    add(optimal, F::eColorAttachmentBlend, FormatSupport::Blendable);
    add(optimal, F::eDepthStencilAttachment, FormatSupport::DepthStencil);
    add(optimal, F::eStorageImage, FormatSupport::ShaderUavStore);
    add(optimal, F::eBlitSrc | F::eBlitDst, FormatSupport::Blit);
    add(features.bufferFeatures, F::eVertexBuffer, FormatSupport::VertexBuffer);
    // Vulkan has no format feature for index buffers, so the flag follows from the two formats
    // that match its 16-bit and 32-bit index types.
    if (format == Format::R16_UINT || format == Format::R32_UINT) {
        support |= FormatSupport::IndexBuffer;
    }
    return support;
}

} // namespace vulkan
} // namespace orvane::gpu
