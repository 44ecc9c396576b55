#pragma once

// The HUD's font with its atlas texture in the bindless table: made on the first frame
// that has HUD content and kept until the scene renderer goes. The font is kept only
// once its texture and index exist, so a device that refuses the texture meets the
// same attempt on the next frame.

#include <memory>

#include <orvane/frame/RGImage.h>
#include <orvane/render/Fwd.h>

#include "hud/HudFont.h"

namespace orvane::render {

class HudFontTexture {
public:
    explicit HudFontTexture(RenderContext& context) : context_(context) {}
    ~HudFontTexture();
    HudFontTexture(const HudFontTexture&) = delete;
    HudFontTexture& operator=(const HudFontTexture&) = delete;

    // The font, made with its atlas on the first call.
    const HudFont& font();
    // The atlas of font(); empty before its first call.
    const BindlessTexture& atlas() const { return atlas_; }

private:
    RenderContext& context_;
    std::unique_ptr<HudFont> font_;
    BindlessTexture atlas_;
};

} // namespace orvane::render
