/*
 * Builds the bindings and graphics state that passes start from, and a full-screen draw on top of
 * them. A pass first calls passImageSet, keeps the returned handle, and gives its raw pointer to
 * standardPassState. An empty handle is a valid result and leaves the pass image set out.
 */
#include <orvane/passes/PassState.h>

#include <orvane/frame/BindlessTable.h>
#include <orvane/gpu/CommandList.h>
#include <orvane/gpu/Device.h>
#include <orvane/rhi/VulkanError.h>

namespace orvane::render {

gpu::BindingSetHandle passImageSet(const PassContext& context, const FrameBindings& bindings, const PassImages& images)
{
    if (bindings.passImageLayout == nullptr) {
        return {};
    }
    const auto orPlaceholder = [&](gpu::ITexture* texture) {
        return texture != nullptr ? texture : bindings.placeholder;
    };
    gpu::BindingSetDesc desc;
    // Each array element gets a texture: an invalid image, or one that resolves to null, becomes
    // the placeholder.
    for (std::uint32_t word = 0; word < images.size(); ++word) {
        gpu::ITexture* texture = images[word].valid() ? context.texture(images[word]) : nullptr;
        desc.addItem(gpu::BindingSetItem::Texture_SRV(0, orPlaceholder(texture)).setArrayElement(word));
    }
    desc.addItem(
        gpu::BindingSetItem::Texture_SRV(0, orPlaceholder(bindings.environmentSky)).setArrayElement(kPassImageSky));
    desc.addItem(gpu::BindingSetItem::Texture_SRV(0, orPlaceholder(bindings.environmentSpecular))
                     .setArrayElement(kPassImageSpecular));
    gpu::BindingSetHandle set = bindings.device->createBindingSet(desc, bindings.passImageLayout);
    // An empty handle returned here would look like the case without a layout, and the pass would
    // draw with its image set missing.
    if (!set) {
        throw rhi::VulkanError("could not create a pass image set", VK_ERROR_INITIALIZATION_FAILED);
    }
    return set;
}

gpu::GraphicsState standardPassState(const PassContext& context, gpu::IGraphicsPipeline* pipeline,
                                     const FrameBindings& bindings, gpu::IBindingSet* passImages)
{
    gpu::GraphicsState state;
    // Sets are numbered in the order they are added: frame set 0, bindless table 1, pass images 2.
    state.setPipeline(pipeline)
        .setFramebuffer(context.framebuffer)
        .setViewport(context.viewport())
        .addBindingSet(bindings.frameSet)
        .addBindingSet(bindings.bindless->table());
    if (passImages != nullptr) {
        state.addBindingSet(passImages);
    }
    return state;
}

void drawFullScreen(PassContext& context, gpu::IGraphicsPipeline* pipeline, const FrameBindings& bindings,
                    const PassImages& images, const PushWords& push)
{
    const gpu::BindingSetHandle set = passImageSet(context, bindings, images);
    context.commandList->setGraphicsState(standardPassState(context, pipeline, bindings, set.get()));
    context.commandList->setPushConstants(push.data(), sizeof(push));
    // No vertex buffer is bound, so the vertex shader has to produce the three corners itself.
    context.commandList->draw(gpu::DrawArguments().setVertexCount(3));
}

} // namespace orvane::render
