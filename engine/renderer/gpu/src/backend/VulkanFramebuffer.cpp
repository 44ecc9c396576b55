/*
 * Turns a list of attachment descriptions into an object holding the views, states, formats and
 * common size that rendering needs. The colour attachments are handled first, in order, then the
 * depth attachment, and each passes through the same helper. One info structure travels through
 * these calls: the first attachment sets the size and the later ones are compared with it. The
 * first failure ends the creation with null, so no partly filled framebuffer is returned. The
 * finished object keeps references to its textures, because the attachments themselves hold plain
 * pointers.
 */
#include "VulkanFramebuffer.h"

#include <algorithm>
#include <optional>

#include "VulkanTexture.h"

namespace orvane::gpu::vulkan {
namespace {

// The attachment's view and size; nothing (reported) when it cannot be one.
std::optional<Framebuffer::Attachment> attach(Context& context, const FramebufferAttachment& attachment, bool depth,
                                              FramebufferInfoEx& info)
{
    auto& texture = *static_cast<Texture*>(attachment.texture);
    const TextureDesc& desc = texture.desc;
    const FormatInfo& format = getFormatInfo(desc.format);
    // The range is resolved against the texture first, because the counts checked below and the
    // mip level used for the size are read from the result.
    const TextureSubresourceSet set = attachment.subresources.resolve(desc);
    const char* problem = nullptr;
    // The format has to match the slot in both directions: a depth format is refused as a colour
    // attachment, and a colour format as a depth one.
    if (!desc.isRenderTarget || format.hasDepth != depth) {
        problem = depth ? "is not a depth render target" : "is not a colour render target";
    } else if (attachment.isReadOnly && !depth) {
        problem = "is a read-only colour attachment";
    } else if (set.numMipLevels != 1 || set.numArraySlices != 1) {
        problem = "must be attached by one mip level and one array slice";
    }
    if (problem != nullptr) {
        context.error("could not create a framebuffer: texture '{}' {}", desc.debugName, problem);
        return std::nullopt;
    }
    // The size is that of the attached mip level, not of the whole texture: 1280x720 at level 3
    // gives 160x90. The lower bound of 1 covers narrow textures, as 4x1 at level 2 would otherwise
    // give a height of 0.
    const std::uint32_t width = std::max(desc.width >> set.baseMipLevel, 1u);
    const std::uint32_t height = std::max(desc.height >> set.baseMipLevel, 1u);
    // Zero can mark a size not yet set because the widths computed above are at least 1.
    if (info.width == 0) {
        info.width = width;
        info.height = height;
    } else if (info.width != width || info.height != height) {
        context.error("could not create a framebuffer: texture '{}' is {}x{}, the other attachments {}x{}",
                      desc.debugName, width, height, info.width, info.height);
        return std::nullopt;
    }
    const vk::ImageView view = texture.view(set, attachment.format, ViewUse::Attachment);
    if (!view) {
        return std::nullopt;
    }
    // Read-only matters just for depth; a colour attachment that asks for it was turned away
    // above.
    const ResourceStates state = !depth                  ? ResourceStates::RenderTarget
                                 : attachment.isReadOnly ? ResourceStates::DepthRead
                                                         : ResourceStates::DepthWrite;
    return Framebuffer::Attachment{&texture, set, view, state};
}

} // namespace

Framebuffer::Framebuffer(Context& context, const FramebufferDesc& framebufferDesc,
                         const FramebufferInfoEx& framebufferInfo, std::vector<Attachment> colorAttachments,
                         const Attachment& depthAttachment)
    : DeviceObject(context),
      desc(framebufferDesc),
      info(framebufferInfo),
      colors(std::move(colorAttachments)),
      depth(depthAttachment),
      textures_([&] {
          // This reads the members colors and depth, not the parameters, which works because both
          // are declared before textures_ and so are initialised first. Moving textures_ ahead of
          // them would read unconstructed members.
          std::vector<RefCountPtr<IResource>> held;
          for (const Attachment& color : colors) {
              held.emplace_back(color.texture);
          }
          // Without a depth attachment this adds a null entry, so the list is always one longer
          // than the colours.
          held.emplace_back(depth.texture);
          return held;
      }())
{
}

RefCountPtr<Framebuffer> createFramebuffer(Context& context, const FramebufferDesc& desc)
{
    const std::size_t colorCount = desc.colorAttachments.size();
    // No colours at all is fine as long as there is a depth attachment, as in a depth-only pass.
    if ((colorCount == 0 && !desc.depthAttachment.valid()) || colorCount > context.limits.maxColorAttachments) {
        context.error("could not create a framebuffer: {} colour attachments{} (1 to {} attachments possible)",
                      colorCount, desc.depthAttachment.valid() ? " and a depth attachment" : "",
                      context.limits.maxColorAttachments);
        return nullptr;
    }
    FramebufferInfoEx info;
    std::vector<Framebuffer::Attachment> colors;
    for (const FramebufferAttachment& attachment : desc.colorAttachments) {
        if (!attachment.valid()) {
            context.error("could not create a framebuffer: a colour attachment has no texture");
            return nullptr;
        }
        const auto color = attach(context, attachment, false, info);
        if (!color) {
            return nullptr;
        }
        colors.push_back(*color);
        // Formats are added in the same order as the attachments, so index i means the same
        // attachment in both lists.
        info.colorFormats.push_back(color->texture->desc.format);
    }
    // Left as it is when no depth is asked for; its null texture then tells users of the
    // framebuffer that there is none.
    Framebuffer::Attachment depth;
    if (desc.depthAttachment.valid()) {
        const auto attached = attach(context, desc.depthAttachment, true, info);
        if (!attached) {
            return nullptr;
        }
        depth = *attached;
        info.depthFormat = depth.texture->desc.format;
    }
    return makeObject<Framebuffer>(context, desc, info, std::move(colors), depth);
}

} // namespace orvane::gpu::vulkan
