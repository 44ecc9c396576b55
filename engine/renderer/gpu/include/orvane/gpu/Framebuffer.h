#pragma once

// Framebuffers: the colour and depth attachments a draw renders into, one mip level
// and array slice of a render-target texture each. Rendering is dynamic: there are
// no render passes; a command list starts rendering into a framebuffer when a
// graphics state names it, loading and storing the attachments' contents. A
// pipeline is made for a framebuffer's formats (FramebufferInfo), not for the
// framebuffer itself. A framebuffer never changes after creation and holds its
// textures. Descriptions are plain data.

#include <cstdint>
#include <vector>

#include <orvane/gpu/Format.h>
#include <orvane/gpu/RefCountPtr.h>
#include <orvane/gpu/Texture.h>

namespace orvane::gpu {

struct FramebufferAttachment {
    ITexture* texture = nullptr;
    // One mip level and one array slice.
    TextureSubresourceSet subresources{0, 1, 0, 1};
    Format format = Format::UNKNOWN; // UNKNOWN: the texture's
    bool isReadOnly = false; // depth only: tested, not written

    bool valid() const { return texture != nullptr; }
    FramebufferAttachment& setTexture(ITexture* value)
    {
        texture = value;
        return *this;
    }
    FramebufferAttachment& setSubresources(TextureSubresourceSet value)
    {
        subresources = value;
        return *this;
    }
    FramebufferAttachment& setReadOnly(bool value)
    {
        isReadOnly = value;
        return *this;
    }
};

struct FramebufferDesc {
    std::vector<FramebufferAttachment> colorAttachments;
    FramebufferAttachment depthAttachment;

    FramebufferDesc& addColorAttachment(const FramebufferAttachment& attachment)
    {
        colorAttachments.push_back(attachment);
        return *this;
    }
    FramebufferDesc& addColorAttachment(ITexture* texture)
    {
        return addColorAttachment(FramebufferAttachment().setTexture(texture));
    }
    FramebufferDesc& setDepthAttachment(const FramebufferAttachment& attachment)
    {
        depthAttachment = attachment;
        return *this;
    }
    FramebufferDesc& setDepthAttachment(ITexture* texture)
    {
        return setDepthAttachment(FramebufferAttachment().setTexture(texture));
    }
};

// What a pipeline must know of the framebuffers it draws into.
struct FramebufferInfo {
    std::vector<Format> colorFormats;
    Format depthFormat = Format::UNKNOWN; // UNKNOWN: no depth attachment
    std::uint32_t sampleCount = 1;

    FramebufferInfo& addColorFormat(Format format)
    {
        colorFormats.push_back(format);
        return *this;
    }
    FramebufferInfo& setDepthFormat(Format format)
    {
        depthFormat = format;
        return *this;
    }
    friend bool operator==(const FramebufferInfo&, const FramebufferInfo&) = default;
};

// The formats and the size of one framebuffer's attachments.
struct FramebufferInfoEx : FramebufferInfo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

class IFramebuffer : public IResource {
public:
    virtual const FramebufferDesc& getDesc() const = 0;
    virtual const FramebufferInfoEx& getFramebufferInfo() const = 0;
};

using FramebufferHandle = RefCountPtr<IFramebuffer>;

} // namespace orvane::gpu
