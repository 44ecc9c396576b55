#pragma once

// The sprites across frames: the atlas texture with its bindless index (kept while
// frames in flight may read it, SpriteAtlasTextures), and the "Sprites" pass of every
// frame with a sprite batch, the batch laid out in frame pixels far to near, its
// vertices uploaded into the frame's sprite buffer and drawn over the output.

#include <cstdint>

#include <orvane/render/Fwd.h>

#include "sprites/SpriteAtlasTextures.h"

namespace orvane::render {

struct FrameHandles;

class SpriteFeature {
public:
    explicit SpriteFeature(RenderContext& context);

    // A frame begins on `slot`: lets go of the atlases no frame in flight reads any more.
    void beginFrame(std::uint32_t slot) { atlas_.beginFrame(slot); }
    // Adds "Sprites" for the frame settings' batch (not empty): false, adding nothing,
    // when every sprite is culled.
    bool addPass(FrameHandles& frame);

private:
    SpriteAtlasTextures atlas_;
};

} // namespace orvane::render
