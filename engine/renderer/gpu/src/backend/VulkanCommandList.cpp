/*
 * Records copies, clears, blits, state changes, markers and timestamps into a Vulkan command
 * buffer taken from the queue. open() acquires and begins the buffer; a transfer operation then
 * checks the phase, validates its arguments, declares the resource states it needs, flushes the
 * queued barriers and only then records its command. close() restores initial states and ends the
 * buffer, takeRecording() hands it over, and submitted() passes the submission number on.
 * Arguments that fail validation are reported and their transfer is skipped, while the list stays
 * open for further work.
 */
#include "VulkanCommandList.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <vector>

#include "VulkanBuffer.h"
#include "VulkanConversions.h"
#include "VulkanDevice.h"
#include "VulkanQueries.h"
#include "VulkanTexture.h"

namespace orvane::gpu::vulkan {
namespace {

// Upload offsets suit every copy: a multiple of 16 and of the texel block size.
constexpr std::uint64_t kUploadAlignment = 16;

// Barriers carry only the tracker's state extension of a resource, so the Vulkan handle is
// recovered from the native handle stored there.
vk::Image imageOf(const TextureStateExtension& texture)
{
    return vk::Image(reinterpret_cast<VkImage>(texture.nativeHandle));
}

vk::Buffer bufferOf(const BufferStateExtension& buffer)
{
    return vk::Buffer(reinterpret_cast<VkBuffer>(buffer.nativeHandle));
}

// Compares the size with what remains after the offset, because offset + size could wrap around.
// With a total of 100, offset 90 and size 20 fail since only 10 remain. The first test also keeps
// the subtraction from going below zero. An empty range at the very end fits.
bool fitsIn(std::uint64_t offset, std::uint64_t size, std::uint64_t total)
{
    return offset <= total && size <= total - offset;
}

// The texel region of a resolved slice lies inside its mip level.
bool sliceFits(const TextureSlice& slice, const TextureDesc& desc)
{
    // Has to come before the shifts below, since shifting a 32-bit size by 32 or more is
    // undefined.
    if (slice.mipLevel >= desc.mipLevels || slice.arraySlice >= desc.arraySize) {
        return false;
    }
    // A mip level halves the size, rounding down, but keeps at least one texel: a width of 300 is
    // 37 at level 3, and at level 9 the shift gives 0, which becomes 1.
    const std::uint32_t width = std::max(desc.width >> slice.mipLevel, 1u);
    const std::uint32_t height = std::max(desc.height >> slice.mipLevel, 1u);
    // Empty regions are refused as well as oversized ones, because Vulkan does not accept a copy
    // extent of zero. Depth is fixed to the single layer of a two-dimensional texture.
    return slice.width > 0 && slice.height > 0 && slice.z == 0 && slice.depth == 1 &&
           fitsIn(slice.x, slice.width, width) && fitsIn(slice.y, slice.height, height);
}

vk::ImageSubresourceLayers layersOf(const Texture& texture, const TextureSlice& slice)
{
    return {texture.aspect, slice.mipLevel, slice.arraySlice, 1};
}

} // namespace

// The tracker's callback captures this list, so its messages reach the same context as the list's
// own errors, and the list has to stay at one address while the tracker exists.
CommandList::CommandList(Device& device, const CommandListParameters& params)
    : DeviceObject(device.context()),
      device_(device),
      queue_(device.queue()),
      params_(params),
      tracker_([this](const std::string& text) { context_.report(MessageSeverity::Error, text); }),
      uploads_(device.context(), device.queue(), params.uploadChunkSize)
{
}

CommandList::~CommandList()
{
    dropRecording();
}

IDevice* CommandList::getDevice()
{
    return &device_;
}

void CommandList::dropRecording()
{
    // Null once takeRecording() has moved the recording out, so one that was handed to the device
    // is left alone here. For one that stayed, the tracker's claims and the staged upload data are
    // given up before the command buffer goes back to the queue, because its commands will not
    // run.
    if (current_) {
        tracker_.releaseFirstUseClaims();
        uploads_.discard();
        queue_.discard(std::move(current_));
    }
}

void CommandList::open()
{
    // Opening twice is tolerated: the message is informational and a fresh recording starts
    // anyway. A list that was closed but not taken loses its recording without a message.
    if (phase_ == Phase::Open) {
        context_.report(MessageSeverity::Info,
                        "a command list was opened while still recording; the recording was dropped");
    }
    dropRecording();
    tracker_.reset();
    hostReadsPending_ = false;
    graphicsStateSet_ = false;
    rendering_ = nullptr;
    // The phase turns Open only after the command buffer has begun. If acquiring or beginning it
    // leaves by an exception, the list stays Idle and later operations are refused instead of
    // recording into a buffer that never started.
    phase_ = Phase::Idle;
    current_ = queue_.acquire();
    // One-time submission matches takeRecording(), which moves the recording out so that it cannot
    // be taken twice.
    const vk::CommandBufferBeginInfo info(vk::CommandBufferUsageFlagBits::eOneTimeSubmit);
    check(current_->commandBuffer.begin(&info), "commandBuffer.begin(&info)");
    phase_ = Phase::Open;
}

void CommandList::close()
{
    // Besides checking the phase this ends any rendering in progress, which must happen before the
    // command buffer can be ended.
    if (!recording("close")) {
        return;
    }
    // Restoring only queues the transitions in the tracker; recordBarriers() writes them, so both
    // have to precede end().
    tracker_.restoreInitialStates();
    recordBarriers();
    const vk::CommandBuffer cmd = current_->commandBuffer;
    // A single global memory barrier covers the written resources, so the list keeps one flag and
    // no record of which ones the CPU will read.
    if (hostReadsPending_) {
        // Makes the copies into CPU-readable memory visible to the host once the
        // submission is known to be complete.
        const vk::MemoryBarrier2 toHost(vk::PipelineStageFlagBits2::eAllCommands, vk::AccessFlagBits2::eMemoryWrite,
                                        vk::PipelineStageFlagBits2::eHost, vk::AccessFlagBits2::eHostRead);
        cmd.pipelineBarrier2(vk::DependencyInfo({}, toHost, {}, {}));
    }
    check(resultOf([&] { cmd.end(); }), "commandBuffer.end()");
    phase_ = Phase::Closed;
}

std::unique_ptr<TrackedCommandBuffer> CommandList::takeRecording()
{
    // A list that is still open, or whose recording was already taken, gives null. Going back to
    // Idle with an empty current_ lets the next open() start without dropping anything.
    if (phase_ != Phase::Closed) {
        return nullptr;
    }
    phase_ = Phase::Idle;
    return std::move(current_);
}

// Belongs between takeRecording() and the next open(). Called later, the reset would wipe the
// states tracked for the newer recording.
void CommandList::submitted(std::uint64_t submission)
{
    uploads_.submitted(submission);
    tracker_.reset();
}

bool CommandList::isOpen(const char* operation)
{
    if (phase_ == Phase::Open) {
        return true;
    }
    context_.error("{} on a command list that is not open; nothing was recorded", operation);
    return false;
}

// Operations call this before looking at their arguments, so even one that is then rejected has
// ended the rendering, and a following draw has to begin it again.
bool CommandList::recording(const char* operation)
{
    if (!isOpen(operation)) {
        return false;
    }
    endRendering();
    return true;
}

// Queued barriers point at the texture's state extension, so the recording takes its reference
// first. This only queues a transition; nothing reaches the command buffer until recordBarriers()
// runs, which lets an operation require several states and emit them together.
void CommandList::requireTextureState(Texture& texture, TextureSubresourceSet subresources, ResourceStates state)
{
    current_->retain(&texture);
    tracker_.requireTexture(texture.state, subresources, state);
}

void CommandList::requireBufferState(Buffer& buffer, ResourceStates state)
{
    // Buffers are marked with their lastUse record instead of only being retained, so the use is
    // noted on the buffer as well as in the recording.
    current_->markUse(&buffer, buffer.lastUse);
    tracker_.requireBuffer(buffer.state, state);
    if (state == ResourceStates::CopyDest && buffer.desc.cpuAccess == CpuAccessMode::Read) {
        hostReadsPending_ = true;
    }
}

// A staging texture is backed by a plain buffer, so it is tracked as one state for the whole
// buffer, without subresources or image layouts.
void CommandList::requireStagingState(StagingTexture& texture, ResourceStates state)
{
    current_->markUse(&texture, texture.lastUse);
    tracker_.requireBuffer(texture.state, state);
    // The CPU will read this copy, so close() has to record the barrier that makes it visible to
    // the host.
    if (state == ResourceStates::CopyDest && texture.access == CpuAccessMode::Read) {
        hostReadsPending_ = true;
    }
}

void CommandList::recordBarriers()
{
    // Callers run this before each transfer whether or not a state changed, so the common case of
    // nothing queued returns without recording an empty barrier.
    if (!tracker_.hasBarriers()) {
        return;
    }
    std::vector<vk::ImageMemoryBarrier2> images;
    for (const TextureBarrier& barrier : tracker_.textureBarriers()) {
        const StateSync before = stateSync(barrier.before);
        const StateSync after = stateSync(barrier.after);
        const TextureDesc& desc = barrier.texture->desc;
        // Starts with every mip level and array slice and is narrowed to a single subresource when
        // the barrier does not cover the entire texture.
        vk::ImageSubresourceRange range(aspectFlags(desc.format), 0, desc.mipLevels, 0, desc.arraySize);
        if (!barrier.entireTexture) {
            range.setBaseMipLevel(barrier.mipLevel)
                .setLevelCount(1)
                .setBaseArrayLayer(barrier.arraySlice)
                .setLayerCount(1);
        }
        // The stages and accesses order the work, while the two layouts make the driver convert
        // the image. Ignored queue families mean that no ownership transfer takes place.
        images.emplace_back(before.stages, before.access, after.stages, after.access, before.layout, after.layout,
                            VK_QUEUE_FAMILY_IGNORED, VK_QUEUE_FAMILY_IGNORED, imageOf(*barrier.texture), range);
    }
    std::vector<vk::BufferMemoryBarrier2> buffers;
    for (const BufferBarrier& barrier : tracker_.bufferBarriers()) {
        const StateSync before = stateSync(barrier.before);
        const StateSync after = stateSync(barrier.after);
        // Buffer states are tracked per buffer, so the barrier spans all of it even when the
        // following copy touches a few bytes.
        buffers.emplace_back(before.stages, before.access, after.stages, after.access, VK_QUEUE_FAMILY_IGNORED,
                             VK_QUEUE_FAMILY_IGNORED, bufferOf(*barrier.buffer), 0, VK_WHOLE_SIZE);
    }
    // Buffer and image barriers go out in one call. Clearing the tracker's queue afterwards keeps
    // the next flush from repeating transitions whose before state no longer holds.
    current_->commandBuffer.pipelineBarrier2(vk::DependencyInfo({}, {}, buffers, images));
    tracker_.clearBarriers();
}

void CommandList::clearTextureFloat(ITexture* texture, TextureSubresourceSet subresources, const Color& color)
{
    if (!recording("clearTextureFloat")) {
        return;
    }
    auto* target = static_cast<Texture*>(texture);
    if (target == nullptr) {
        context_.error("clearTextureFloat: no texture");
        return;
    }
    const FormatInfo& format = getFormatInfo(target->desc.format);
    // Vulkan's colour clear does not accept depth images, so these are turned away before any
    // state is changed.
    if (format.hasDepth) {
        context_.error("clearTextureFloat: texture '{}' holds depth; use clearDepthStencilTexture",
                       target->desc.debugName);
        return;
    }
    // Resolving fits the requested range to the texture. A range with nothing in it is a quiet
    // no-op, not an error.
    const TextureSubresourceSet set = subresources.resolve(target->desc);
    if (set.empty()) {
        return;
    }
    requireTextureState(*target, set, ResourceStates::CopyDest);
    recordBarriers();
    vk::ClearColorValue value(std::array<float, 4>{color.r, color.g, color.b, color.a});
    // The clear value is a union that integer formats read as integers: the bits of 1.0f would
    // arrive as 1065353216. The components are therefore converted, cutting fractions, so 2.7
    // becomes 2, and turning negative values into 0.
    if (format.kind == FormatKind::Integer) {
        const auto toUint = [](float v) { return v <= 0.0f ? 0u : static_cast<std::uint32_t>(v); };
        value = vk::ClearColorValue(
            std::array<std::uint32_t, 4>{toUint(color.r), toUint(color.g), toUint(color.b), toUint(color.a)});
    }
    current_->commandBuffer.clearColorImage(target->image, vk::ImageLayout::eTransferDstOptimal, value,
                                            target->subresourceRange(set));
}

void CommandList::clearDepthStencilTexture(ITexture* texture, TextureSubresourceSet subresources, bool clearDepth,
                                           float depth, bool clearStencil, std::uint8_t stencil)
{
    if (!recording("clearDepthStencilTexture")) {
        return;
    }
    auto* target = static_cast<Texture*>(texture);
    if (target == nullptr || !getFormatInfo(target->desc.format).hasDepth) {
        context_.error("clearDepthStencilTexture: '{}' is not a depth texture", target ? target->desc.debugName : "");
        return;
    }
    const TextureSubresourceSet set = subresources.resolve(target->desc);
    vk::ImageSubresourceRange range = target->subresourceRange(set);
    // The aspects are rebuilt from the caller's flags, so clearing only depth keeps the stencil
    // values and the reverse. A stencil request on a format without stencil is dropped silently,
    // and if no aspect is left the call records nothing.
    range.aspectMask = {};
    if (clearDepth) {
        range.aspectMask |= vk::ImageAspectFlagBits::eDepth;
    }
    if (clearStencil && getFormatInfo(target->desc.format).hasStencil) {
        range.aspectMask |= vk::ImageAspectFlagBits::eStencil;
    }
    if (set.empty() || !range.aspectMask) {
        return;
    }
    // Clears count as transfer writes in Vulkan, which is why a depth texture goes to CopyDest
    // here and not to a depth-writing state.
    requireTextureState(*target, set, ResourceStates::CopyDest);
    recordBarriers();
    const vk::ClearDepthStencilValue value(depth, stencil);
    current_->commandBuffer.clearDepthStencilImage(target->image, vk::ImageLayout::eTransferDstOptimal, value, range);
}

void CommandList::writeBuffer(IBuffer* buffer, const void* data, std::size_t size, std::uint64_t destOffset)
{
    if (!recording("writeBuffer")) {
        return;
    }
    auto* dest = static_cast<Buffer*>(buffer);
    if (dest == nullptr || (data == nullptr && size != 0)) {
        context_.error("writeBuffer: no buffer or no data");
        return;
    }
    // An empty write is accepted even with null data, and it returns before the range and memory
    // checks.
    if (size == 0) {
        return;
    }
    // A virtual buffer can have a valid size and still lack memory until it is bound to a heap, so
    // both conditions are tested before anything is staged.
    if (!fitsIn(destOffset, size, dest->desc.byteSize) || !dest->hasMemory()) {
        context_.error("writeBuffer: {} bytes at offset {} do not fit buffer '{}' of {} bytes{}", size, destOffset,
                       dest->desc.debugName, dest->desc.byteSize, dest->hasMemory() ? "" : " (not placed in a heap)");
        return;
    }
    // Staging memory is obtained before any state is required, so a failed allocation leaves the
    // tracked states as they were.
    const auto slice = uploads_.allocate(size, kUploadAlignment);
    if (!slice) {
        return;
    }
    // The bytes are copied now, so the caller may reuse its data once this returns. The GPU reads
    // the staged copy later, which is why the recording retains the chunk.
    std::memcpy(slice->data, data, size);
    current_->retain(slice->chunk);
    requireBufferState(*dest, ResourceStates::CopyDest);
    recordBarriers();
    current_->commandBuffer.copyBuffer(slice->chunk->buffer, dest->buffer,
                                       vk::BufferCopy(slice->offset, destOffset, size));
}

void CommandList::writeTexture(ITexture* dest, std::uint32_t arraySlice, std::uint32_t mipLevel, const void* data,
                               std::size_t rowPitch,
                               std::size_t /*depthPitch: two-dimensional textures have one layer*/)
{
    if (!recording("writeTexture")) {
        return;
    }
    auto* target = static_cast<Texture*>(dest);
    if (target == nullptr || data == nullptr) {
        context_.error("writeTexture: no texture or no data");
        return;
    }
    const TextureDesc& desc = target->desc;
    const FormatInfo& format = getFormatInfo(desc.format);
    // The mip level must be known to be valid before it is used as a shift count below.
    if (mipLevel >= desc.mipLevels || arraySlice >= desc.arraySize || !isCopyableFormat(desc.format)) {
        context_.error("writeTexture: texture '{}' has no mip level {} of array slice {} that can be written",
                       desc.debugName, mipLevel, arraySlice);
        return;
    }
    const std::uint32_t width = std::max(desc.width >> mipLevel, 1u);
    const std::uint32_t height = std::max(desc.height >> mipLevel, 1u);
    // Compressed formats store whole blocks, so sizes round up: a width of 10 with 4-texel blocks
    // gives (10 + 3) / 4 = 3 blocks, and at 16 bytes per block a row takes 48 bytes. With a block
    // size of 1 this is simply the width.
    const std::uint64_t blocksWide = (width + format.blockSize - 1) / format.blockSize;
    const std::uint64_t blocksHigh = (height + format.blockSize - 1) / format.blockSize;
    const std::uint64_t rowBytes = blocksWide * format.bytesPerBlock;
    // A larger pitch is fine and means padding between the caller's rows; a smaller one would make
    // the rows overlap.
    if (rowPitch < rowBytes) {
        context_.error("writeTexture: row pitch {} of texture '{}' is below the {} bytes of a row", rowPitch,
                       desc.debugName, rowBytes);
        return;
    }
    // Vulkan wants the buffer offset to be a multiple of the block's bytes. For 12-byte texels the
    // common multiple with 16 is 48; for 4, 8 or 16 bytes it stays 16.
    const auto slice =
        uploads_.allocate(rowBytes * blocksHigh, std::lcm(kUploadAlignment, std::uint64_t(format.bytesPerBlock)));
    if (!slice) {
        return;
    }
    const auto* source = static_cast<const std::byte*>(data);
    // Rows are packed tightly into the staging memory, dropping the caller's padding. Only
    // rowBytes are read from each row, so the source may end right after the last row's data.
    for (std::uint64_t row = 0; row < blocksHigh; ++row) {
        std::memcpy(slice->data + row * rowBytes, source + row * rowPitch, rowBytes);
    }
    current_->retain(slice->chunk);
    requireTextureState(*target, TextureSubresourceSet(mipLevel, 1, arraySlice, 1), ResourceStates::CopyDest);
    recordBarriers();
    // The two zeros after the offset tell Vulkan that the rows are tightly packed, which the loop
    // above ensured. The extent is in texels and need not be a multiple of the block size, because
    // it reaches the edge of the mip level.
    const vk::BufferImageCopy region(slice->offset, 0, 0,
                                     vk::ImageSubresourceLayers(target->aspect, mipLevel, arraySlice, 1),
                                     vk::Offset3D(0, 0, 0), vk::Extent3D(width, height, 1));
    current_->commandBuffer.copyBufferToImage(slice->chunk->buffer, target->image, vk::ImageLayout::eTransferDstOptimal,
                                              region);
}

void CommandList::copyBuffer(IBuffer* dest, std::uint64_t destOffset, IBuffer* source, std::uint64_t sourceOffset,
                             std::uint64_t size)
{
    if (!recording("copyBuffer")) {
        return;
    }
    auto* to = static_cast<Buffer*>(dest);
    auto* from = static_cast<Buffer*>(source);
    if (to == nullptr || from == nullptr) {
        context_.error("copyBuffer: no buffer");
        return;
    }
    if (size == 0) {
        return;
    }
    // The ranges are half-open, so touching is allowed: copying 64 bytes from 0 to 64 within one
    // buffer passes, while copying them to 32 overlaps. If a sum wraps around, this result is
    // unreliable, but the fitsIn() checks below then reject the copy.
    const bool overlapping = to == from && destOffset < sourceOffset + size && sourceOffset < destOffset + size;
    if (!fitsIn(destOffset, size, to->desc.byteSize) || !fitsIn(sourceOffset, size, from->desc.byteSize) ||
        overlapping || !to->hasMemory() || !from->hasMemory()) {
        context_.error("copyBuffer: {} bytes from '{}' at {} to '{}' at {} do not fit, overlap or lack memory", size,
                       from->desc.debugName, sourceOffset, to->desc.debugName, destOffset);
        return;
    }
    // A buffer has one tracked state, so a copy within it asks for both uses at once. Two separate
    // requirements would ask for conflicting states of the same buffer.
    if (to == from) {
        requireBufferState(*to, ResourceStates::CopyDest | ResourceStates::CopySource);
    } else {
        requireBufferState(*from, ResourceStates::CopySource);
        requireBufferState(*to, ResourceStates::CopyDest);
    }
    recordBarriers();
    current_->commandBuffer.copyBuffer(from->buffer, to->buffer, vk::BufferCopy(sourceOffset, destOffset, size));
}

void CommandList::copyTexture(ITexture* dest, const TextureSlice& destSlice, ITexture* source,
                              const TextureSlice& sourceSlice)
{
    if (!recording("copyTexture")) {
        return;
    }
    auto* to = static_cast<Texture*>(dest);
    auto* from = static_cast<Texture*>(source);
    if (to == nullptr || from == nullptr) {
        context_.error("copyTexture: no texture");
        return;
    }
    const TextureSlice src = sourceSlice.resolve(from->desc);
    TextureSlice dst = destSlice.resolve(to->desc);
    // Vulkan image copies do not scale, so the destination slice supplies only its position and
    // subresource, and its own size is ignored.
    dst.width = src.width;
    dst.height = src.height;
    dst.depth = src.depth;
    // One subresource cannot be in the source and destination layouts at the same time, so such a
    // copy is refused even when the two regions would not touch. Different mip levels or slices of
    // one texture are fine.
    const bool sameSubresource = to == from && src.mipLevel == dst.mipLevel && src.arraySlice == dst.arraySlice;
    // The copy moves raw texel bits without conversion, so the formats may differ as long as their
    // block sizes in bytes agree.
    if (!sliceFits(src, from->desc) || !sliceFits(dst, to->desc) || sameSubresource ||
        getFormatInfo(to->desc.format).bytesPerBlock != getFormatInfo(from->desc.format).bytesPerBlock ||
        to->aspect != from->aspect) {
        context_.error("copyTexture: the region of '{}' does not fit '{}', overlaps it or has another texel size",
                       from->desc.debugName, to->desc.debugName);
        return;
    }
    // States are required for just the two subresources involved, which allows one mip level to be
    // read while another level of the same texture is written.
    requireTextureState(*from, TextureSubresourceSet(src.mipLevel, 1, src.arraySlice, 1), ResourceStates::CopySource);
    requireTextureState(*to, TextureSubresourceSet(dst.mipLevel, 1, dst.arraySlice, 1), ResourceStates::CopyDest);
    recordBarriers();
    const vk::ImageCopy region(
        layersOf(*from, src), vk::Offset3D(static_cast<std::int32_t>(src.x), static_cast<std::int32_t>(src.y), 0),
        layersOf(*to, dst), vk::Offset3D(static_cast<std::int32_t>(dst.x), static_cast<std::int32_t>(dst.y), 0),
        vk::Extent3D(src.width, src.height, 1));
    current_->commandBuffer.copyImage(from->image, vk::ImageLayout::eTransferSrcOptimal, to->image,
                                      vk::ImageLayout::eTransferDstOptimal, region);
}

void CommandList::blitTexture(ITexture* dest, const TextureSlice& destSlice, ITexture* source,
                              const TextureSlice& sourceSlice)
{
    if (!recording("blitTexture")) {
        return;
    }
    auto* to = static_cast<Texture*>(dest);
    auto* from = static_cast<Texture*>(source);
    if (to == nullptr || from == nullptr) {
        context_.error("blitTexture: no texture");
        return;
    }
    // Both slices keep their own size here, unlike in copyTexture(), because a blit scales and
    // converts between formats.
    const TextureSlice src = sourceSlice.resolve(from->desc);
    const TextureSlice dst = destSlice.resolve(to->desc);
    const FormatInfo& fromFormat = getFormatInfo(from->desc.format);
    const FormatInfo& toFormat = getFormatInfo(to->desc.format);
    // Blit support varies by device and format, so it is looked up for optimally tiled images
    // instead of being assumed.
    const auto features = [&](Format format) {
        return context_.physical.getFormatProperties(toVkFormat(format)).optimalTilingFeatures;
    };
    const vk::FormatFeatureFlags sourceFeatures = features(from->desc.format);
    const bool integer = fromFormat.kind == FormatKind::Integer;
    const bool sameSubresource = to == from && src.mipLevel == dst.mipLevel && src.arraySlice == dst.arraySlice;
    // Blits are limited to colour images, and Vulkan does not convert between integer and
    // non-integer formats, so both sides must be of the same sort.
    if (!sliceFits(src, from->desc) || !sliceFits(dst, to->desc) || sameSubresource ||
        from->aspect != vk::ImageAspectFlagBits::eColor || to->aspect != vk::ImageAspectFlagBits::eColor ||
        integer != (toFormat.kind == FormatKind::Integer) || !(sourceFeatures & vk::FormatFeatureFlagBits::eBlitSrc) ||
        !(features(to->desc.format) & vk::FormatFeatureFlagBits::eBlitDst)) {
        context_.error("blitTexture: '{}' ({}) cannot be blitted into '{}' ({}) there", from->desc.debugName,
                       fromFormat.name, to->desc.debugName, toFormat.name);
        return;
    }
    requireTextureState(*from, TextureSubresourceSet(src.mipLevel, 1, src.arraySlice, 1), ResourceStates::CopySource);
    requireTextureState(*to, TextureSubresourceSet(dst.mipLevel, 1, dst.arraySlice, 1), ResourceStates::CopyDest);
    recordBarriers();
    // A blit region is given by two corners, the second one exclusive: x 8 with width 16 spans 8
    // to 24. Depth runs from 0 to 1 for the single layer.
    const auto corners = [](const TextureSlice& slice) {
        return std::array<vk::Offset3D, 2>{
            vk::Offset3D(static_cast<std::int32_t>(slice.x), static_cast<std::int32_t>(slice.y), 0),
            vk::Offset3D(static_cast<std::int32_t>(slice.x + slice.width),
                         static_cast<std::int32_t>(slice.y + slice.height), 1)};
    };
    const vk::ImageBlit region(layersOf(*from, src), corners(src), layersOf(*to, dst), corners(dst));
    // Integer texels cannot be filtered, and linear filtering also needs support from the source
    // format. In the remaining cases the blit still happens, with nearest sampling.
    const bool linear = !integer && (sourceFeatures & vk::FormatFeatureFlagBits::eSampledImageFilterLinear);
    current_->commandBuffer.blitImage(from->image, vk::ImageLayout::eTransferSrcOptimal, to->image,
                                      vk::ImageLayout::eTransferDstOptimal, region,
                                      linear ? vk::Filter::eLinear : vk::Filter::eNearest);
}

namespace {

// One region between a texture's slice and the same-sized region of a staging
// texture's slice; nothing when either does not fit.
std::optional<vk::BufferImageCopy> stagingRegion(const Texture& texture, const TextureSlice& textureSlice,
                                                 const StagingTexture& staging, const TextureSlice& stagingSlice)
{
    const TextureSlice image = textureSlice.resolve(texture.desc);
    // The staging slice gives the position and subresource, and the texture slice decides the
    // size, whichever direction the copy takes.
    TextureSlice linear = stagingSlice.resolve(staging.desc);
    linear.width = image.width;
    linear.height = image.height;
    linear.depth = image.depth;
    // The lookup may yield null for a subresource the staging texture does not have, so it is
    // tested before the layout is read.
    const StagingRegion* region = staging.region(linear.mipLevel, linear.arraySlice);
    const FormatInfo& format = getFormatInfo(texture.desc.format);
    if (region == nullptr || !sliceFits(image, texture.desc) || !sliceFits(linear, staging.desc) ||
        format.bytesPerBlock != getFormatInfo(staging.desc.format).bytesPerBlock) {
        return std::nullopt;
    }
    // Positions are counted in blocks. With a region at 1024, a row pitch of 256, 8-byte blocks of
    // 4 by 4 texels, x 4 and y 8, the offset is 1024 + 2 * 256 + 1 * 8 = 1544.
    const std::uint64_t offset = region->offset + (linear.y / format.blockSize) * region->rowPitch +
                                 (linear.x / format.blockSize) * format.bytesPerBlock;
    // Vulkan expects the row length in texels, not bytes: a pitch of 256 with 8-byte blocks is 32
    // blocks, or 128 texels. Padding in the staging layout is skipped this way.
    const auto rowLength = static_cast<std::uint32_t>(region->rowPitch / format.bytesPerBlock * format.blockSize);
    return vk::BufferImageCopy(offset, rowLength, 0, layersOf(texture, image),
                               vk::Offset3D(static_cast<std::int32_t>(image.x), static_cast<std::int32_t>(image.y), 0),
                               vk::Extent3D(image.width, image.height, 1));
}

} // namespace

void CommandList::copyTexture(IStagingTexture* dest, const TextureSlice& destSlice, ITexture* source,
                              const TextureSlice& sourceSlice)
{
    if (!recording("copyTexture")) {
        return;
    }
    auto* to = static_cast<StagingTexture*>(dest);
    auto* from = static_cast<Texture*>(source);
    // A missing object and an unsuitable region both end up as an empty result, so one error path
    // serves them.
    const auto region = to && from ? stagingRegion(*from, sourceSlice, *to, destSlice) : std::nullopt;
    if (!region) {
        context_.error("copyTexture: the texture region does not fit the staging texture, or one of them is missing");
        return;
    }
    // The subresource is taken from the computed region because it was resolved there, while the
    // caller's slice was not.
    requireTextureState(
        *from, TextureSubresourceSet(region->imageSubresource.mipLevel, 1, region->imageSubresource.baseArrayLayer, 1),
        ResourceStates::CopySource);
    requireStagingState(*to, ResourceStates::CopyDest);
    recordBarriers();
    current_->commandBuffer.copyImageToBuffer(from->image, vk::ImageLayout::eTransferSrcOptimal, to->buffer, *region);
}

void CommandList::copyTexture(ITexture* dest, const TextureSlice& destSlice, IStagingTexture* source,
                              const TextureSlice& sourceSlice)
{
    if (!recording("copyTexture")) {
        return;
    }
    auto* to = static_cast<Texture*>(dest);
    auto* from = static_cast<StagingTexture*>(source);
    // The texture comes first even though it is now the destination; the region describes the
    // buffer and image sides, so the same helper serves both directions.
    const auto region = to && from ? stagingRegion(*to, destSlice, *from, sourceSlice) : std::nullopt;
    if (!region) {
        context_.error("copyTexture: the staging region does not fit the texture, or one of them is missing");
        return;
    }
    requireStagingState(*from, ResourceStates::CopySource);
    requireTextureState(
        *to, TextureSubresourceSet(region->imageSubresource.mipLevel, 1, region->imageSubresource.baseArrayLayer, 1),
        ResourceStates::CopyDest);
    recordBarriers();
    current_->commandBuffer.copyBufferToImage(from->buffer, to->image, vk::ImageLayout::eTransferDstOptimal, *region);
}

void CommandList::setTextureState(ITexture* texture, TextureSubresourceSet subresources, ResourceStates state)
{
    if (!recording("setTextureState")) {
        return;
    }
    auto* target = static_cast<Texture*>(texture);
    // States that map to no image layout make sense only for buffers. A transition to the
    // undefined layout is not valid in Vulkan, so they are stopped here.
    if (target == nullptr || stateSync(state).layout == vk::ImageLayout::eUndefined) {
        context_.error("setTextureState: no texture, or a state that textures cannot be in");
        return;
    }
    // The transition is only queued. It is written by commitBarriers(), the next transfer that
    // flushes barriers, or close().
    requireTextureState(*target, subresources, state);
}

void CommandList::setBufferState(IBuffer* buffer, ResourceStates state)
{
    if (!recording("setBufferState")) {
        return;
    }
    if (buffer == nullptr) {
        context_.error("setBufferState: no buffer");
        return;
    }
    requireBufferState(*static_cast<Buffer*>(buffer), state);
}

void CommandList::beginTrackingTextureState(ITexture* texture, TextureSubresourceSet subresources, ResourceStates state)
{
    // The open check comes first, so a closed list is reported even with a null texture, while a
    // null texture on an open list is ignored quietly.
    if (!recording("beginTrackingTextureState") || texture == nullptr) {
        return;
    }
    auto* target = static_cast<Texture*>(texture);
    current_->retain(target);
    tracker_.beginTrackingTexture(target->state, subresources, state);
}

void CommandList::beginTrackingBufferState(IBuffer* buffer, ResourceStates state)
{
    if (!recording("beginTrackingBufferState") || buffer == nullptr) {
        return;
    }
    auto* target = static_cast<Buffer*>(buffer);
    // The tracker refers to the buffer's state extension from here on, so the recording has to
    // hold the buffer even if no command ends up using it.
    current_->markUse(target, target->lastUse);
    tracker_.beginTrackingBuffer(target->state, state);
}

void CommandList::commitBarriers()
{
    // Ending the rendering first matters, since layout transitions and buffer barriers like these
    // are not generally allowed inside it.
    if (recording("commitBarriers")) {
        recordBarriers();
    }
}

// A pure query to the tracker: it works in any phase, reports nothing and leaves rendering
// running. A null texture gives Unknown.
ResourceStates CommandList::getTextureSubresourceState(ITexture* texture, std::uint32_t arraySlice,
                                                       std::uint32_t mipLevel)
{
    return texture == nullptr ? ResourceStates::Unknown
                              : tracker_.textureState(static_cast<Texture*>(texture)->state, arraySlice, mipLevel);
}

ResourceStates CommandList::getBufferState(IBuffer* buffer)
{
    return buffer == nullptr ? ResourceStates::Unknown : tracker_.bufferState(static_cast<Buffer*>(buffer)->state);
}

void CommandList::beginTimerQuery(ITimerQuery* query)
{
    // Uses isOpen() and not recording(), so that a timer can start between draws without
    // interrupting the rendering.
    if (!isOpen("beginTimerQuery") || query == nullptr) {
        return;
    }
    auto* timer = static_cast<TimerQuery*>(query);
    current_->retain(timer);
    const vk::CommandBuffer cmd = current_->commandBuffer;
    // Without host-side resets the queries must be reset by the command buffer before they are
    // written. Both the begin and the end query are reset here, so endTimerQuery() needs no reset
    // and can stay inside rendering, but it has to be recorded after this call.
    if (!context_.hostQueryReset) {
        endRendering(); // query resets are not allowed inside rendering
        cmd.resetQueryPool(timer->pool->pool, timer->beginIndex(), 2);
    }
    // The timestamp is written once earlier commands have finished all their stages, so their work
    // is not counted in the measured span.
    cmd.writeTimestamp2(vk::PipelineStageFlagBits2::eAllCommands, timer->pool->pool, timer->beginIndex());
}

void CommandList::endTimerQuery(ITimerQuery* query)
{
    if (!isOpen("endTimerQuery") || query == nullptr) {
        return;
    }
    auto* timer = static_cast<TimerQuery*>(query);
    // The recording is told which timer ended in it, where beginTimerQuery() merely retains the
    // object.
    current_->endTimerQuery(timer);
    current_->commandBuffer.writeTimestamp2(vk::PipelineStageFlagBits2::eAllCommands, timer->pool->pool,
                                            timer->endIndex());
}

// Labels are allowed inside rendering, so only the phase is checked. No nesting count is kept, so
// callers must pair each beginMarker() with an endMarker() themselves.
void CommandList::beginMarker(const char* name)
{
    if (isOpen("beginMarker")) {
        const float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        context_.rhi.beginLabel(static_cast<VkCommandBuffer>(current_->commandBuffer), name, color);
    }
}

void CommandList::endMarker()
{
    if (isOpen("endMarker")) {
        context_.rhi.endLabel(static_cast<VkCommandBuffer>(current_->commandBuffer));
    }
}

} // namespace orvane::gpu::vulkan
