// Drawing on the Vulkan command list: graphics state, push constants, draws, and
// dynamic rendering into the framebuffer.

#include <algorithm>
#include <cmath>

#include "VulkanBindingSet.h"
#include "VulkanBuffer.h"
#include "VulkanCommandList.h"
#include "VulkanConversions.h"
#include "VulkanFramebuffer.h"
#include "VulkanPipeline.h"
#include "VulkanTexture.h"

namespace orvane::gpu::vulkan {
namespace {

// The whole framebuffer when the state's viewport has no area.
Viewport viewportOf(const ViewportState& state, const FramebufferInfoEx& info)
{
    // Both extents must be positive, so a viewport left at its defaults or given with swapped
    // edges also falls back to the full framebuffer.
    if (state.viewport.width() > 0.0f && state.viewport.height() > 0.0f) {
        return state.viewport;
    }
    // The fields run minX, maxX, minY, maxY, minZ, maxZ: a 1280 by 720 framebuffer gives x from 0
    // to 1280, y from 0 to 720 and depth from 0 to 1.
    return Viewport{0.0f, static_cast<float>(info.width), 0.0f, static_cast<float>(info.height), 0.0f, 1.0f};
}

// Not flipped: clip-space -Y is the viewport's top edge, as the layer promises.
vk::Viewport toVkViewport(const Viewport& viewport)
{
    return {viewport.minX, viewport.minY, viewport.width(), viewport.height(), viewport.minZ, viewport.maxZ};
}

// The state's scissor, or the viewport's area rounded outwards, within the framebuffer.
vk::Rect2D scissorOf(const ViewportState& state, const Viewport& viewport, const FramebufferInfoEx& info)
{
    Rect rect = state.scissor;
    if (rect.empty()) {
        // Floor for the low edges and ceil for the high ones keep partly covered pixels: x from
        // 10.4 to 20.2 becomes 10 to 21.
        rect = {
            static_cast<std::int32_t>(std::floor(viewport.minX)), static_cast<std::int32_t>(std::ceil(viewport.maxX)),
            static_cast<std::int32_t>(std::floor(viewport.minY)), static_cast<std::int32_t>(std::ceil(viewport.maxY))};
    }
    const auto width = static_cast<std::int32_t>(info.width);
    const auto height = static_cast<std::int32_t>(info.height);
    const std::int32_t minX = std::clamp(rect.minX, 0, width);
    const std::int32_t minY = std::clamp(rect.minY, 0, height);
    // The upper edges are clamped from the already clamped lower ones, so the extent cannot go
    // negative and wrap in the unsigned cast. In an 800-wide framebuffer a scissor from 900 to
    // 1000 becomes 800 to 800, an empty area that draws nothing.
    const std::int32_t maxX = std::clamp(rect.maxX, minX, width);
    const std::int32_t maxY = std::clamp(rect.maxY, minY, height);
    return {{minX, minY}, {static_cast<std::uint32_t>(maxX - minX), static_cast<std::uint32_t>(maxY - minY)}};
}

} // namespace

// Validates and stores the state, then has applyGraphicsState record it. The stored copy matters
// after this call: draws apply it again when rendering has ended in between.
void CommandList::setGraphicsState(const GraphicsState& state)
{
    if (!isOpen("setGraphicsState")) {
        return;
    }
    if (state.pipeline == nullptr || state.framebuffer == nullptr) {
        // Clearing the flag makes later draws report an error instead of silently using the
        // previous state.
        graphicsStateSet_ = false;
        context_.error("setGraphicsState: a graphics state needs a pipeline and a framebuffer; nothing was bound");
        return;
    }
    // Nothing but draws happened since the same state was bound: it still holds.
    if (graphicsStateSet_ && rendering_ != nullptr && state == graphicsState_) {
        return;
    }
    graphicsState_ = state;
    graphicsStateSet_ = true;
    applyGraphicsState();
}

// Records the stored state in three steps whose order matters: state the resource states that the
// attachments and bindings need, record the resulting barriers outside rendering, then bind
// everything. It reads only graphicsState_, so draw and drawIndexed can call it again without
// arguments.
void CommandList::applyGraphicsState()
{
    const GraphicsState& state = graphicsState_;
    auto& pipeline = *static_cast<GraphicsPipeline*>(state.pipeline);
    auto& framebuffer = *static_cast<Framebuffer*>(state.framebuffer);
    current_->retain(&pipeline);
    current_->retain(&framebuffer);
    // Draws within one rendering instance are ordered by the attachments themselves;
    // a new instance writes after the last one and needs barriers on its attachments.
    const auto requireAttachments = [&] {
        for (const Framebuffer::Attachment& color : framebuffer.colors) {
            requireTextureState(*color.texture, color.subresources, color.state);
        }
        if (framebuffer.depth.texture != nullptr) {
            requireTextureState(*framebuffer.depth.texture, framebuffer.depth.subresources, framebuffer.depth.state);
        }
    };
    // Compares framebuffer objects, not their contents: another framebuffer over the same textures
    // starts a new rendering instance.
    const bool continuing = rendering_ == &framebuffer;
    if (!continuing) {
        requireAttachments();
    }

    // Only as many sets as the pipeline has layouts for; the rest would not bind.
    const std::size_t setCount = std::min(state.bindings.size(), pipeline.desc.bindingLayouts.size());
    // Entries start as null handles; a null binding leaves its entry null, and the bind loop below
    // skips it.
    std::vector<vk::DescriptorSet> sets(setCount);
    for (std::size_t i = 0; i < setCount; ++i) {
        IBindingSet* binding = state.bindings[i];
        if (binding == nullptr) {
            continue;
        }
        if (binding->getDesc() == nullptr) {
            // A descriptor table: its contents are not tracked, only kept alive.
            auto& table = static_cast<DescriptorTable&>(static_cast<IDescriptorTable&>(*binding));
            // The descriptor set bound below belongs to the storage, so the storage is retained in
            // its own right beside the table.
            const RefCountPtr<DescriptorStorage> storage = table.storage();
            current_->retain(&table);
            current_->retain(storage.get());
            sets[i] = storage->set;
            continue;
        }
        auto& set = *static_cast<BindingSet*>(binding);
        current_->retain(&set);
        for (const BoundTexture& bound : set.textures) {
            requireTextureState(*bound.texture, bound.subresources, ResourceStates::ShaderResource);
        }
        // Textures in a set are always read as shader resources, but a buffer carries the state
        // its binding needs.
        for (const BoundBuffer& bound : set.buffers) {
            requireBufferState(*bound.buffer, bound.state);
        }
        sets[i] = set.set;
    }
    for (const VertexBufferBinding& binding : state.vertexBuffers) {
        if (binding.buffer != nullptr) {
            requireBufferState(*static_cast<Buffer*>(binding.buffer), ResourceStates::VertexBuffer);
        }
    }
    if (state.indexBuffer.buffer != nullptr) {
        requireBufferState(*static_cast<Buffer*>(state.indexBuffer.buffer), ResourceStates::IndexBuffer);
    }

    // Barriers may not be recorded inside rendering.
    if (tracker_.hasBarriers() || !continuing) {
        if (continuing) {
            requireAttachments();
        }
        endRendering();
        recordBarriers();
        beginRendering(framebuffer);
    }

    const vk::CommandBuffer cmd = current_->commandBuffer;
    cmd.bindPipeline(vk::PipelineBindPoint::eGraphics, pipeline.pipeline);
    // Sets are bound one by one because null entries may leave gaps; the index in the state is the
    // set number in the pipeline layout.
    for (std::size_t i = 0; i < setCount; ++i) {
        if (sets[i]) {
            cmd.bindDescriptorSets(vk::PipelineBindPoint::eGraphics, pipeline.layout, static_cast<std::uint32_t>(i),
                                   sets[i], {});
        }
    }
    const Viewport viewport = viewportOf(state.viewport, framebuffer.info);
    cmd.setViewport(0, toVkViewport(viewport));
    cmd.setScissor(0, scissorOf(state.viewport, viewport, framebuffer.info));
    for (const VertexBufferBinding& binding : state.vertexBuffers) {
        if (binding.buffer != nullptr) {
            cmd.bindVertexBuffers(binding.slot, static_cast<Buffer*>(binding.buffer)->buffer, binding.offset);
        }
    }
    if (state.indexBuffer.buffer != nullptr) {
        // R16_UINT selects 16-bit indices; every other format is read as 32-bit.
        cmd.bindIndexBuffer(static_cast<Buffer*>(state.indexBuffer.buffer)->buffer, state.indexBuffer.offset,
                            state.indexBuffer.format == Format::R16_UINT ? vk::IndexType::eUint16
                                                                         : vk::IndexType::eUint32);
    }
}

// Starts a rendering instance over the whole framebuffer. Attachments are loaded, never cleared,
// since applyGraphicsState may end and restart rendering between draws and the earlier results
// must survive. Barriers have to be recorded before this call, as the attachments are expected in
// their layouts already.
void CommandList::beginRendering(const Framebuffer& framebuffer)
{
    using Load = vk::AttachmentLoadOp;
    using Store = vk::AttachmentStoreOp;
    std::vector<vk::RenderingAttachmentInfo> colors;
    for (const Framebuffer::Attachment& color : framebuffer.colors) {
        colors.emplace_back(color.view, vk::ImageLayout::eColorAttachmentOptimal, vk::ResolveModeFlagBits::eNone,
                            vk::ImageView(), vk::ImageLayout::eUndefined, Load::eLoad, Store::eStore);
    }
    const FramebufferInfoEx& info = framebuffer.info;
    vk::RenderingInfo rendering({}, vk::Rect2D({0, 0}, {info.width, info.height}), 1, 0, colors);
    // Declared outside the if because the rendering info keeps only a pointer to it until
    // beginRendering is recorded.
    vk::RenderingAttachmentInfo depth;
    if (const Framebuffer::Attachment& attachment = framebuffer.depth; attachment.texture != nullptr) {
        // A read-only depth attachment uses the store operation eNone, as storing would count as a
        // write that the DepthRead state does not cover.
        const bool readOnly = attachment.state == ResourceStates::DepthRead;
        depth = vk::RenderingAttachmentInfo(
            attachment.view, stateSync(attachment.state).layout, vk::ResolveModeFlagBits::eNone, vk::ImageView(),
            vk::ImageLayout::eUndefined, Load::eLoad, readOnly ? Store::eNone : Store::eStore);
        rendering.setPDepthAttachment(&depth);
        if (getFormatInfo(info.depthFormat).hasStencil) {
            // Depth and stencil share one view and one layout, so the same attachment info serves
            // both.
            rendering.setPStencilAttachment(&depth);
        }
    }
    current_->commandBuffer.beginRendering(rendering);
    rendering_ = &framebuffer;
}

// Does nothing outside rendering, so callers need no check of their own. The graphics state stays
// set; the null rendering_ tells the next draw to apply it again.
void CommandList::endRendering()
{
    if (rendering_ != nullptr) {
        current_->commandBuffer.endRendering();
        rendering_ = nullptr;
    }
}

// The shared precondition of draws and push constants: an open list with a graphics state. Returns
// null after reporting under the caller's name, so callers just return.
GraphicsPipeline* CommandList::drawingPipeline(const char* operation)
{
    if (!isOpen(operation)) {
        return nullptr;
    }
    if (!graphicsStateSet_) {
        context_.error("{}: no graphics state is set; nothing was drawn", operation);
        return nullptr;
    }
    return static_cast<GraphicsPipeline*>(graphicsState_.pipeline);
}

void CommandList::setPushConstants(const void* data, std::size_t byteSize)
{
    GraphicsPipeline* pipeline = drawingPipeline("setPushConstants");
    if (pipeline == nullptr) {
        return;
    }
    // The size must be a non-zero multiple of 4 within the pipeline's range: with 64 bytes, 16 is
    // accepted, while 18 and 80 are refused.
    if (data == nullptr || byteSize == 0 || byteSize % 4 != 0 || byteSize > pipeline->pushConstantBytes) {
        context_.error("setPushConstants: {} bytes do not fit the {}-byte push constants of the bound pipeline",
                       byteSize, pipeline->pushConstantBytes);
        return;
    }
    // Writes start at offset 0, so a shorter write leaves the bytes behind it as they were.
    current_->commandBuffer.pushConstants(pipeline->layout, pipeline->pushConstantStages, 0,
                                          static_cast<std::uint32_t>(byteSize), data);
}

void CommandList::draw(const DrawArguments& args)
{
    if (drawingPipeline("draw") == nullptr) {
        return;
    }
    // Rendering was ended after the state was set, so the state is applied again, with any
    // barriers now due, before drawing.
    if (rendering_ == nullptr) {
        applyGraphicsState();
    }
    current_->commandBuffer.draw(args.vertexCount, args.instanceCount, args.startVertexLocation,
                                 args.startInstanceLocation);
}

void CommandList::drawIndexed(const DrawArguments& args)
{
    if (drawingPipeline("drawIndexed") == nullptr) {
        return;
    }
    // Checked before the state is applied, so a refused draw does not restart rendering.
    if (graphicsState_.indexBuffer.buffer == nullptr) {
        context_.error("drawIndexed: the graphics state has no index buffer; nothing was drawn");
        return;
    }
    if (rendering_ == nullptr) {
        applyGraphicsState();
    }
    // For indexed draws vertexCount is the number of indices, and startVertexLocation is the
    // signed offset added to each index.
    current_->commandBuffer.drawIndexed(args.vertexCount, args.instanceCount, args.startIndexLocation,
                                        static_cast<std::int32_t>(args.startVertexLocation),
                                        args.startInstanceLocation);
}

} // namespace orvane::gpu::vulkan
