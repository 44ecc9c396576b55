/*
 * Makes the HUD font on demand, uploads its coverage atlas as a one-level texture and holds that
 * texture's bindless index until destruction.
 */
#include "hud/HudFontTexture.h"

#include <array>
#include <span>

#include <orvane/frame/BindlessTable.h>
#include <orvane/render/RenderContext.h>

namespace orvane::render {

HudFontTexture::~HudFontTexture()
{
    if (atlas_.bindlessIndex != kInvalidBindlessIndex) {
        context_.bindless().releaseTexture(atlas_.bindlessIndex);
    }
}

const HudFont& HudFontTexture::font()
{
    if (!font_) {
        auto font = std::make_unique<HudFont>();
        // Only views the font's pixels, so the local font has to live through the upload.
        const std::array<std::span<const std::byte>, 1> level{std::as_bytes(std::span(font->atlas()))};
        gpu::TextureHandle texture = context_.createTexture(level, font->atlasWidth(), font->atlasHeight(),
                                                            gpu::Format::R8_UNORM, "HudFontAtlas");
        atlas_.bindlessIndex = context_.bindless().registerTexture(texture.get(), gpu::Format::R8_UNORM);
        atlas_.texture = std::move(texture);
        // Comes last because a non-null font_ is what makes later calls skip this block.
        font_ = std::move(font);
    }
    return *font_;
}

} // namespace orvane::render
