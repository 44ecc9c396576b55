#pragma once

// What a pass's setup callback declares: the images the pass samples, writes as
// colour or depth attachments, reads as read-only depth, and copies from or to, and
// whether its recording may be split over worker threads. Each call appends one use
// to the pass, in order. Only the graph makes a builder, and only during setup.
//
// Failures: a handle outside the graph (the invalid handle too) throws
// rhi::VulkanError "render graph: pass '<name>' uses an invalid image handle"
// (VK_ERROR_UNKNOWN).

#include <cstdint>

#include <glm/vec4.hpp>

#include <orvane/frame/Export.h>
#include <orvane/frame/Fwd.h>
#include <orvane/frame/RGImage.h>

namespace orvane::render {

class ORVANE_FRAME_API PassBuilder {
public:
    // Read by shaders; moved into the shader-resource state before the pass records.
    void sample(RGImage image);
    // The next colour attachment; with Clear, cleared to `clearColor` as the pass begins.
    void writeColor(RGImage image, LoadOp loadOp, glm::vec4 clearColor);
    // The depth attachment, written; with Clear, depth cleared to `clearDepth`
    // (stencil untouched).
    void writeDepth(RGImage image, LoadOp loadOp, float clearDepth);
    // The depth attachment, tested but not written.
    void readDepth(RGImage image);
    void copyFrom(RGImage image);
    void copyTo(RGImage image);
    // Lets PassContext::recordParallel split the recording.
    void recordInParallel(bool parallel);

private:
    friend class RenderGraph;
    PassBuilder(RenderGraph& graph, std::uint32_t pass) : graph_(graph), pass_(pass) {}

    RenderGraph& graph_;
    std::uint32_t pass_;
};

} // namespace orvane::render
