/*
 * Gives a render graph pass its images, its viewport and its command lists. Images are looked up
 * through the graph by handle. recordParallel() either records on the pass's own list or closes
 * it, records ranges on worker lists across the job system and opens a new list for the rest of
 * the pass, keeping the graph's list order equal to the order of the ranges.
 */
#include <orvane/frame/PassContext.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include <orvane/core/JobSystem.h>
#include <orvane/frame/GraphRuntime.h>
#include <orvane/frame/RenderGraph.h>
#include <orvane/rhi/VulkanError.h>

namespace orvane::render {
namespace {

// The runtime must hand out lists that are already open: prepareSampled records into one straight
// away and nothing here opens it.
gpu::CommandListHandle newList(const GraphRuntime& runtime)
{
    gpu::CommandListHandle list = runtime.newCommandList();
    if (!list) {
        throw rhi::VulkanError("could not create a command list", VK_ERROR_OUT_OF_DEVICE_MEMORY);
    }
    return list;
}

} // namespace

gpu::ITexture* PassContext::texture(RGImage image) const
{
    return graph_.resource(image).texture;
}

std::uint32_t PassContext::bindlessIndex(RGImage image) const
{
    return graph_.resource(image).bindlessIndex;
}

gpu::ViewportState PassContext::viewport() const
{
    if (framebuffer == nullptr) {
        throw std::logic_error("render graph: viewport() in pass '" + graph_.passes_[passIndex].name +
                               "', which has no framebuffer");
    }
    const gpu::FramebufferInfoEx& info = framebuffer->getFramebufferInfo();
    gpu::ViewportState state;
    state.viewport.maxX = static_cast<float>(info.width);
    state.viewport.maxY = static_cast<float>(info.height);
    // Rounded outwards, so the scissor does not cut off a partly covered pixel.
    state.scissor.minX = static_cast<std::int32_t>(std::floor(state.viewport.minX));
    state.scissor.minY = static_cast<std::int32_t>(std::floor(state.viewport.minY));
    state.scissor.maxX = static_cast<std::int32_t>(std::ceil(state.viewport.maxX));
    state.scissor.maxY = static_cast<std::int32_t>(std::ceil(state.viewport.maxY));
    return state;
}

// Sets the states of the sampled images first and commits the barriers together at the end. Images
// without a texture are skipped, and with none left there is no commit.
void PassContext::prepareSampled(gpu::ICommandList* list) const
{
    bool transitioned = false;
    for (const RenderGraph::Access& access : graph_.passes_[passIndex].accesses) {
        if (access.kind != RenderGraph::AccessKind::Sampled) {
            continue;
        }
        gpu::ITexture* texture = graph_.resources_[access.image].texture;
        if (texture != nullptr) {
            list->setTextureState(texture, gpu::AllSubresources, gpu::ResourceStates::ShaderResource);
            transitioned = true;
        }
    }
    if (transitioned) {
        list->commitBarriers();
    }
}

// `record` may run on several threads at once, with separate lists and ranges that do not overlap,
// so what it shares must stand that. `commandList` may be another list afterwards; do not keep the
// old pointer across the call.
void PassContext::recordParallel(std::size_t count, std::size_t grain, const RecordRange& record)
{
    parallelLists = 0;
    if (count == 0) {
        return;
    }
    // A grain of 0 counts as 1. With 1000 items and a grain of 300 there are 4 chunks; if 3 lists
    // are allowed, they take 0 to 334, 334 to 668 and 668 to 1000.
    const std::size_t chunkSize = std::max<std::size_t>(grain, 1);
    const std::size_t chunks = (count + chunkSize - 1) / chunkSize;
    const std::size_t lists = std::min<std::size_t>(runtime_.maxParallelLists, chunks);
    if (!graph_.passes_[passIndex].parallel || !runtime_.allowParallel || !runtime_.newCommandList || lists < 2) {
        record(commandList, 0, count);
        return;
    }

    // Closed before the workers' lists are added, so what the pass recorded so far comes ahead of
    // them. The flag changes with it, so it is still right if something below throws.
    commandList->close();
    graph_.lastListOpen_ = false;
    std::vector<gpu::CommandListHandle> workers;
    workers.reserve(lists);
    try {
        for (std::size_t j = 0; j < lists; ++j) {
            workers.push_back(newList(runtime_));
            // Every worker starts from the states the pass's sampled images need.
            prepareSampled(workers.back());
        }
        const std::size_t perList = (count + lists - 1) / lists;
        JobSystem::global().parallelFor(lists, 1, [&](std::size_t first, std::size_t last) {
            for (std::size_t j = first; j < last; ++j) {
                const std::size_t begin = perList * j;
                const std::size_t end = std::min(begin + perList, count);
                // Rounding up can leave the last lists without work: 5 items on 4 lists make 2 per
                // list, and the fourth would begin at 6.
                if (begin < end) {
                    record(workers[j], begin, end);
                }
            }
        });
    } catch (...) {
        // parallelFor has let every other range finish; nothing of this frame is submitted.
        for (const gpu::CommandListHandle& worker : workers) {
            worker->close();
        }
        throw;
    }
    // Appended in range order, whichever thread finished first, so the draws keep the order of
    // serial recording.
    for (gpu::CommandListHandle& worker : workers) {
        worker->close();
        graph_.commandLists_.push_back(std::move(worker));
    }
    // The pass's own list is closed by now, so whatever it records after this call needs a new
    // one.
    commandList = graph_.commandLists_.emplace_back(newList(runtime_));
    graph_.lastListOpen_ = true;
    parallelLists = static_cast<std::uint32_t>(lists);
    graph_.parallelListCount_ += parallelLists;
}

} // namespace orvane::render
