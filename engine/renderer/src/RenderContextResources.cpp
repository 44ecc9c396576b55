/*
 * Creates buffers, textures and pipelines for the render context and uploads their first contents.
 * Each upload opens, fills, closes and submits the single shared uploadList_, which is why
 * creation is tied to the thread that made the context. Buffers marked as placed are carved out of
 * shared heaps of kBufferHeapBytes, with a separate allocation as the fallback. Failed creation is
 * reported by exception, so callers do not receive a null buffer or texture.
 */
#include <orvane/render/RenderContext.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include <orvane/frame/BindlessTable.h>
#include <orvane/frame/PipelineDesc.h>
#include <orvane/frame/PipelineFactory.h>
#include <orvane/gpu/CommandList.h>
#include <orvane/gpu/Device.h>
#include <orvane/rhi/VulkanError.h>

#include "HeapRanges.h"

namespace orvane::render {

gpu::BufferHandle RenderContext::createBuffer(std::span<const std::byte> data, bool vertex, bool index,
                                              const char* name, bool placed)
{
    assertCreatingThread();
    gpu::BufferDesc desc;
    // Vulkan allows no buffer of size zero, so empty data still gets 4 bytes; the upload further
    // down is then skipped.
    desc.byteSize = std::max<std::uint64_t>(data.size(), 4);
    desc.debugName = name;
    desc.isVertexBuffer = vertex;
    desc.isIndexBuffer = index;
    desc.canHaveRawViews = !vertex && !index;
    // If both flags are set, the vertex state wins over the index state.
    desc.initialState = vertex  ? gpu::ResourceStates::VertexBuffer
                        : index ? gpu::ResourceStates::IndexBuffer
                                : gpu::ResourceStates::ShaderResource;
    desc.keepInitialState = true;

    gpu::BufferHandle buffer;
    if (placed) {
        // A virtual buffer starts without memory, and placeInHeap binds it to a heap range. If
        // that fails the buffer is dropped, and the flag is cleared so the next attempt creates
        // one with memory of its own.
        desc.isVirtual = true;
        buffer = gpu_->createBuffer(desc);
        if (buffer && !placeInHeap(buffer)) {
            buffer.reset();
        }
        desc.isVirtual = false;
    }
    if (!buffer) {
        buffer = gpu_->createBuffer(desc);
    }
    if (!buffer) {
        throw rhi::VulkanError(std::string("could not create buffer ") + name, VK_ERROR_OUT_OF_DEVICE_MEMORY);
    }
    if (!data.empty()) {
        uploadList_->open();
        uploadList_->writeBuffer(buffer, data.data(), data.size());
        uploadList_->close();
        gpu_->executeCommandList(uploadList_);
    }
    return buffer;
}

bool RenderContext::placeInHeap(gpu::IBuffer* buffer)
{
    const gpu::MemoryRequirements needs = gpu_->getBufferMemoryRequirements(buffer);
    // A buffer larger than a whole heap can never fit, so it is refused before any heap is
    // searched or created.
    if (needs.size == 0 || needs.size > kBufferHeapBytes) {
        return false;
    }
    const auto placeIn = [&](const BufferHeap& heap) {
        const auto offset = heap.ranges->allocate(needs.size, needs.alignment);
        if (!offset) {
            return false;
        }
        if (!gpu_->bindBufferMemory(buffer, heap.heap, *offset)) {
            // The range is handed back at once when binding fails, otherwise it would stay marked
            // as used with no buffer in it.
            heap.ranges->release(*offset, needs.size);
            return false;
        }
        return true;
    };
    // The first heap with room takes the buffer, and a new heap is made only when none can.
    for (const BufferHeap& heap : heaps_) {
        if (placeIn(heap)) {
            return true;
        }
    }
    gpu::HeapDesc desc;
    desc.capacity = kBufferHeapBytes;
    desc.type = gpu::HeapType::DeviceLocal;
    desc.debugName = "MeshHeap";
    BufferHeap heap{gpu_->createHeap(desc), std::make_shared<HeapRanges>(kBufferHeapBytes)};
    if (!heap.heap) {
        return false;
    }
    // The buffer gives its range back when it is destroyed, possibly after the
    // context's heap list is gone, so the hook shares the ranges.
    heap.heap->setReleaseHook(
        [ranges = heap.ranges](std::uint64_t offset, std::uint64_t size) { ranges->release(offset, size); });
    // The heap joins the list only once it holds a buffer. If even an empty heap cannot take the
    // buffer, the heap is dropped on return.
    if (!placeIn(heap)) {
        return false;
    }
    heaps_.push_back(std::move(heap));
    return true;
}

std::uint64_t RenderContext::BufferHeap::used() const
{
    return ranges ? ranges->used() : 0;
}

gpu::TextureHandle RenderContext::createTexture(std::span<const std::span<const std::byte>> mips, std::uint32_t width,
                                                std::uint32_t height, gpu::Format format, const char* name)
{
    assertCreatingThread();
    if (mips.empty()) {
        throw std::invalid_argument(fmt::format("texture {}: no mip level given", name));
    }
    const std::size_t texelBytes = gpu::getFormatInfo(format).bytesPerBlock;
    // Each level halves the size, rounding down but not below one texel. A 5x3 image with 4 bytes
    // per texel has a level 1 of 2x1, so its pitch and its needed size are both 8 bytes. Counting
    // a block as one texel presumes an uncompressed format.
    const auto rowPitch = [&](std::uint32_t level) { return std::max(width >> level, 1u) * texelBytes; };
    for (std::uint32_t level = 0; level < mips.size(); ++level) {
        const std::size_t needed = rowPitch(level) * std::max(height >> level, 1u);
        // writeTexture gets a pointer and a pitch but no length, so a short level would be read
        // past its end. All levels are checked before anything is created; longer ones are
        // accepted.
        if (mips[level].size() < needed) {
            throw std::invalid_argument(fmt::format("texture {}: mip level {} holds {} bytes, {} needed", name, level,
                                                    mips[level].size(), needed));
        }
    }

    gpu::TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.mipLevels = static_cast<std::uint32_t>(mips.size());
    desc.format = format;
    desc.dimension = gpu::TextureDimension::Texture2D;
    desc.debugName = name;
    desc.isShaderResource = true;
    desc.initialState = gpu::ResourceStates::ShaderResource;
    desc.keepInitialState = true;
    gpu::TextureHandle texture = gpu_->createTexture(desc);
    if (!texture) {
        throw rhi::VulkanError(std::string("could not create texture ") + name, VK_ERROR_OUT_OF_DEVICE_MEMORY);
    }
    uploadList_->open();
    for (std::uint32_t level = 0; level < mips.size(); ++level) {
        uploadList_->writeTexture(texture, 0, level, mips[level].data(), rowPitch(level));
    }
    uploadList_->close();
    gpu_->executeCommandList(uploadList_);
    return texture;
}

gpu::GraphicsPipelineHandle RenderContext::createPipeline(const PipelineDesc& desc)
{
    return render::createPipeline(*gpu_, *shaders_, {frameLayout_, bindless_->layout(), passImageLayout_}, desc);
}

} // namespace orvane::render
