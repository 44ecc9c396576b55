/*
 * Passes each frame step on to the feature that needs it: slot begin to sprites, set-up and
 * submission to virtual shadows.
 */
#include "scene/SceneFeatures.h"

namespace orvane::render {

void SceneFeatures::beginFrame(std::uint32_t slot)
{
    sprites.beginFrame(slot);
}

void SceneFeatures::setUp(SceneFrame& frame, const CameraView& camera, const RenderSettings& settings)
{
    virtualShadows.setUp(frame, camera, settings);
}

void SceneFeatures::frameSubmitted(bool submitted)
{
    virtualShadows.frameSubmitted(submitted);
}

} // namespace orvane::render
