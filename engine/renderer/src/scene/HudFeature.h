#pragma once

// The HUD across frames: its font with the atlas texture (made on the first frame
// that has HUD content, kept until the scene renderer goes), and the "HUD" pass of
// every frame that has some, the canvas laid out in frame pixels over the finished
// output.

#include <orvane/render/Fwd.h>

#include "hud/HudFontTexture.h"

namespace orvane::render {

struct FrameHandles;

class HudFeature {
public:
    explicit HudFeature(RenderContext& context) : font_(context) {}

    // Adds "HUD" for the frame settings' canvas (not empty).
    void addPass(FrameHandles& frame);

private:
    HudFontTexture font_;
};

} // namespace orvane::render
