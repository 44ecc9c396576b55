#pragma once

// The overlay of one frame: the caller's overlay geometry followed by the game's debug
// shapes as overlay shapes, so debug shapes cover the editor's markers. Lines become
// six-sided cylinders, boxes wire boxes and spheres three tori (around X, Y and Z),
// all about one pixel thick at their distance from the camera. The settings'
// geometry is copied only when there are debug shapes to append. Pure; reads the
// settings' pointers during construction only (the result may point into
// RenderSettings::overlay, which must outlive it).

#include <cstddef>
#include <cstdint>
#include <span>

#include <orvane/render/OverlayGeometry.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/renderer/Export.h>

namespace orvane {
struct CameraView;
struct DebugDraw;
} // namespace orvane

namespace orvane::render {

// Debug lines no longer than this draw nothing.
inline constexpr float kDebugLineMinLength = 1e-5f;
// The thinnest debug stroke, in world units.
inline constexpr float kDebugMinThickness = 0.002f;
// Debug shapes come from game scripts, and full lists would make about a gigabyte of
// vertices a frame: once the geometry holds this many vertices (128 MiB), the
// remaining shapes are not drawn this frame.
inline constexpr std::size_t kDebugDrawVertexBudget = std::size_t{1} << 23;

// Appends the shapes of `debug` for a view through `camera` on a frame `frameHeight`
// pixels high, in list order: lines, boxes, spheres, while the geometry holds fewer
// than kDebugDrawVertexBudget vertices (the shape that crosses it is still drawn).
ORVANE_RENDERER_API void appendDebugDraw(OverlayGeometry& geometry, const DebugDraw& debug, const CameraView& camera,
                                         std::uint32_t frameHeight);

class ORVANE_RENDERER_API FrameOverlay {
public:
    FrameOverlay(const RenderSettings& settings, const CameraView& camera, std::uint32_t frameHeight);
    FrameOverlay(const FrameOverlay&) = delete;
    FrameOverlay& operator=(const FrameOverlay&) = delete;

    // Empty when the frame has no overlay: no upload and no "Overlay" pass.
    std::span<const OverlayVertex> vertices() const { return vertices_; }

private:
    OverlayGeometry combined_; // used only with debug shapes
    std::span<const OverlayVertex> vertices_;
};

} // namespace orvane::render
