#pragma once

// The frame's shared handles, one record the frame pass table's rows wire their
// passes over: what the frame set-up made (the scene images, bindings, particles and
// overlay, the statistics being counted), the features' state kept across frames, and
// what each pass leaves for later ones (shadow atlases, occlusion, the bloom chain,
// the image post-processing reads).
// Lives on SceneRenderer::build's stack for one frame.

#include <vulkan/vulkan_core.h>

#include <orvane/frame/Fwd.h>
#include <orvane/frame/RGImage.h>
#include <orvane/frame/SceneDrawStats.h>
#include <orvane/gpu/Format.h>
#include <orvane/passes/BloomPass.h>
#include <orvane/passes/PassState.h>

#include "scene/SceneRenderer.h"

namespace orvane {
struct CameraView;
} // namespace orvane

namespace orvane::render {

class FrameOverlay;
struct FrameParticles;

struct FrameHandles {
    SceneRenderer& renderer;
    SceneFeatures& features;
    RenderContext& context;
    RenderGraph& graph;
    FrameResources& frame;
    SceneFrame& prepared;
    const Scene& scene;
    const CameraView& camera;
    const RenderSettings& settings;
    const FrameBindings& bindings;
    const FrameParticles& particles;
    const FrameOverlay& overlay;
    SceneDrawStats& stats;
    RGImage sceneColor; // "SceneColorHDR"
    RGImage sceneDepth; // "SceneDepth"
    RGImage output;
    gpu::Format outputFormat = gpu::Format::UNKNOWN;
    VkExtent2D extent{};

    // Left by the passes for later ones.
    RGImage sunShadowAtlas;
    RGImage localShadowAtlas;
    VirtualShadowImages virtualShadows;
    RGImage occlusion;
    RGImage ldr;
    BloomResult bloom;
    // What the post-processing reads: the scene colour until a pass replaces it.
    RGImage current;
};

} // namespace orvane::render
