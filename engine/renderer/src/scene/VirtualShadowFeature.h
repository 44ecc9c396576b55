#pragma once

// The sun's virtual shadow map across frames: the page bookkeeping (VirtualShadowMap)
// updated in the frame set-up from the frame's casters, the persistent pool and page
// table (VirtualShadowTextures), and the passes that upload the table and draw the
// pages that are due. Pages drawn by a frame count as cached only once the frame
// driver reports the frame submitted.

#include <orvane/frame/RGImage.h>
#include <orvane/render/Fwd.h>

#include "shadows/VirtualShadowMap.h"
#include "shadows/VirtualShadowTextures.h"

namespace orvane {
struct CameraView;
} // namespace orvane

namespace orvane::render {

struct FrameHandles;
struct SceneFrame;

// The images the virtual shadow map's passes leave for the opaque pass.
struct VirtualShadowImages {
    RGImage pool;
    RGImage pageTable;
};

class VirtualShadowFeature {
public:
    explicit VirtualShadowFeature(RenderContext& context) : textures_(context) {}

    // The frame set-up's part, after the draw gathering, for a frame whose sun shadows
    // come from the virtual shadow map: the map updated from the frame's casters, its
    // constants and statistics. Nothing for other frames.
    void setUp(SceneFrame& frame, const CameraView& camera, const RenderSettings& settings);
    // Imports the pool and the page table (made on first use) and adds the page-table
    // upload and, when pages are due, their drawing.
    VirtualShadowImages addPasses(FrameHandles& frame);
    void frameSubmitted(bool submitted);

private:
    VirtualShadowMap map_;
    VirtualShadowTextures textures_;
};

} // namespace orvane::render
