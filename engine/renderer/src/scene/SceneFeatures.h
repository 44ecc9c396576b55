#pragma once

// What the scene renderer keeps across frames for its features, one small object per
// feature with its own steps, called in frame order as the features list them: a
// frame slot begins, the frame set-up (after the draw gathering), the rows of the
// frame pass table adding each feature's passes, and the frame's submission. A
// feature with state across frames adds its object and its steps here.

#include <cstdint>

#include <orvane/render/Fwd.h>

#include "scene/HudFeature.h"
#include "scene/SpriteFeature.h"
#include "scene/VirtualShadowFeature.h"

namespace orvane {
struct CameraView;
} // namespace orvane

namespace orvane::render {

struct SceneFeatures {
    explicit SceneFeatures(RenderContext& context) : virtualShadows(context), sprites(context), hud(context) {}

    // A frame begins on `slot`: the slot's earlier frame has completed.
    void beginFrame(std::uint32_t slot);
    void setUp(SceneFrame& frame, const CameraView& camera, const RenderSettings& settings);
    // The frame of the last build was submitted, or not. Must not throw.
    void frameSubmitted(bool submitted);

    VirtualShadowFeature virtualShadows;
    SpriteFeature sprites;
    HudFeature hud;
};

} // namespace orvane::render
