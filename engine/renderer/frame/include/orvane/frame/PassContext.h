#pragma once

// What a pass's execute callback records with: the command list (already holding the
// pass's clears and sampled-image transitions), the pass's framebuffer (raster passes
// only), the textures behind the graph's images, and the parallel split of long
// recordings. Only the graph makes a context, for the duration of one callback.
//
// recordParallel(count, grain, record) records items [0, count): on the context's list
// in one call when the pass did not opt in (PassBuilder::recordInParallel), parallel
// recording is off, the runtime has no list factory or fewer than two grain-sized
// chunks exist; otherwise over min(maxParallelLists, chunks) new worker lists, each
// given ceil(count / lists) items (trailing lists may get none and are still made,
// closed and submitted), recorded on the job system's threads and the calling thread.
// The context's list is closed first, and recording after the split (the pass's end
// of timing included) goes to a new continuation list. `record` must set its own
// graphics state on the list it is given: nothing recorded before the split carries
// over. It must not touch the graph, the context or another list. Lists are made and
// closed on the calling thread. When `record` throws, every call still running
// finishes, the worker lists are closed and the first exception leaves.
//
// Failures: texture(), bindlessIndex() and a handle outside the graph throw
// std::out_of_range; viewport() in a pass without a framebuffer throws std::logic_error.

#include <cstddef>
#include <cstdint>
#include <functional>

#include <orvane/frame/Export.h>
#include <orvane/frame/Fwd.h>
#include <orvane/frame/RGImage.h>
#include <orvane/gpu/GraphicsState.h>

namespace orvane::render {

class ORVANE_FRAME_API PassContext {
public:
    using RecordRange = std::function<void(gpu::ICommandList* commandList, std::size_t begin, std::size_t end)>;

    gpu::ITexture* texture(RGImage image) const;
    std::uint32_t bindlessIndex(RGImage image) const;
    // One viewport over the whole framebuffer (depth 0 to 1) and the same scissor.
    gpu::ViewportState viewport() const;
    void recordParallel(std::size_t count, std::size_t grain, const RecordRange& record);

    gpu::ICommandList* commandList = nullptr; // where the pass records
    gpu::IFramebuffer* framebuffer = nullptr; // null for passes that are not raster passes
    std::uint32_t passIndex = 0;
    std::uint32_t parallelLists = 0; // worker lists of the last split; 0 without one

private:
    friend class RenderGraph;
    PassContext(RenderGraph& graph, GraphRuntime& runtime, std::uint32_t pass)
        : passIndex(pass),
          graph_(graph),
          runtime_(runtime)
    {
    }

    // Moves the pass's sampled images into the shader-resource state on `commandList`.
    void prepareSampled(gpu::ICommandList* commandList) const;

    RenderGraph& graph_;
    GraphRuntime& runtime_;
};

} // namespace orvane::render
