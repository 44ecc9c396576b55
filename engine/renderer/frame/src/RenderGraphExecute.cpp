/*
 * Executes a declared graph: it picks a plan, gives transient images their textures, then records
 * the passes in order into command lists that it returns to the caller. A plan remembers the pool
 * records and framebuffers of an earlier execution and is followed while the graph's shape and the
 * generations of pool and cache all match. planned_ says whether the current run follows its plan;
 * when it does not, the same steps fill the plan in for next time. Transients must be acquired
 * before passes record, since framebuffers and clears use their textures. On an exception the open
 * list is closed, the lists are dropped and the exception goes on to the caller.
 */
#include <orvane/frame/RenderGraph.h>

#include <stdexcept>
#include <utility>

#include <orvane/frame/BindlessTable.h>
#include <orvane/frame/FramebufferCache.h>
#include <orvane/frame/GpuProfiler.h>
#include <orvane/frame/TransientImagePool.h>
#include <orvane/gpu/Device.h>
#include <orvane/rhi/VulkanError.h>

namespace orvane::render {
namespace {

// The one place the bindless table's frame begins and ends: flushed once the
// transient images are acquired and before the first pass records, registration of
// copied textures open again once the frame's recording is over (or has failed).
class BindlessFrame {
public:
    explicit BindlessFrame(const GraphRuntime& runtime) : table_(runtime.bindless)
    {
        if (table_ != nullptr) {
            table_->flush(runtime.frameSlot);
        }
    }
    ~BindlessFrame()
    {
        if (table_ != nullptr) {
            table_->endFrame();
        }
    }
    BindlessFrame(const BindlessFrame&) = delete;
    BindlessFrame& operator=(const BindlessFrame&) = delete;

private:
    BindlessTable* table_;
};

gpu::FramebufferAttachment attachmentOf(gpu::ITexture* texture)
{
    return gpu::FramebufferAttachment().setTexture(texture).setSubresources({0, 1, 0, 1});
}

// Without a pool the generation counts as 0, so a graph of imported images alone can still match
// its plan.
std::uint64_t poolGenerationOf(const GraphRuntime& runtime)
{
    return runtime.transientPool != nullptr ? runtime.transientPool->generation() : 0;
}

std::uint64_t cacheGenerationOf(const GraphRuntime& runtime)
{
    return runtime.framebufferCache != nullptr ? runtime.framebufferCache->generation() : 0;
}

} // namespace

std::vector<gpu::CommandListHandle> RenderGraph::execute(gpu::CommandListHandle list, GraphRuntime& runtime)
{
    settleShape();
    parallelListCount_ = 0;
    commandLists_.clear();
    commandLists_.push_back(std::move(list));
    lastListOpen_ = true;
    try {
        Plan& plan = planFor(runtime);
        acquireTransients(runtime, plan);
        // Lives until the end of the try block. If a pass throws, its destructor ends the table's
        // frame before the handler runs abandonLists().
        const BindlessFrame bindlessFrame(runtime);
        for (std::uint32_t i = 0; i < passCount_; ++i) {
            recordPass(i, runtime, plan);
        }
        if (!planned_) {
            // Made in full: the next frame of this shape on this pool may follow it.
            plan.shape = shape_;
            // The generations are read again here because acquire() and find() have run since
            // planFor(). A throw before this point leaves plan.shape at 0, so a half-filled plan
            // is not followed later.
            plan.poolGeneration = poolGenerationOf(runtime);
            plan.cacheGeneration = cacheGenerationOf(runtime);
        }
    } catch (...) {
        abandonLists();
        throw;
    }
    // The lists now belong to the caller, so a later abandonLists() must not close the last one.
    lastListOpen_ = false;
    return std::exchange(commandLists_, {});
}

RenderGraph::Plan& RenderGraph::planFor(const GraphRuntime& runtime)
{
    // The plan made on this pool's records, or else the one chosen least recently.
    const std::uint64_t pool = poolGenerationOf(runtime);
    // If no plan matches the pool, the smallest lastUsed wins: of plans last used at 7 and 4, the
    // second is taken over. Ties keep the earlier one.
    Plan* chosen = &plans_[0];
    for (Plan& plan : plans_) {
        if (plan.poolGeneration == pool) {
            chosen = &plan;
            break;
        }
        if (plan.lastUsed < chosen->lastUsed) {
            chosen = &plan;
        }
    }
    chosen->lastUsed = ++executions_;
    // A plan for the right pool may still be for another shape or for an older framebuffer cache,
    // so all three must agree. Equal shapes also mean equal pass and resource counts, which keeps
    // the plan's arrays the right size.
    planned_ = chosen->shape == shape_ && chosen->poolGeneration == pool &&
               chosen->cacheGeneration == cacheGenerationOf(runtime);
    if (!planned_) {
        // The shape is cleared first and stamped again when execute() completes. Null entries mean
        // that nothing is remembered yet for that image or pass.
        chosen->shape = 0;
        chosen->images.assign(resourceCount_, nullptr);
        chosen->entries.assign(passCount_, nullptr);
        chosen->framebuffers.assign(passCount_, nullptr);
    }
    return *chosen;
}

void RenderGraph::acquireTransients(const GraphRuntime& runtime, Plan& plan)
{
    for (std::size_t i = 0; i < resourceCount_; ++i) {
        Resource& image = resources_[i];
        if (image.imported) {
            continue;
        }
        if (runtime.transientPool == nullptr) {
            throw std::invalid_argument("render graph: image '" + image.name + "' needs a transient image pool");
        }
        const PooledImage* pooled = planned_ ? plan.images[i] : nullptr;
        // Short-circuiting matters: reacquire() is tried while the plan holds. After the first
        // refusal planned_ is false, so the remaining images go through acquire(), while those
        // already reacquired keep their records.
        if (pooled == nullptr || !runtime.transientPool->reacquire(*pooled)) {
            if (planned_) {
                // Someone took the record this frame: the plan is made again.
                planned_ = false;
                plan.shape = 0;
                // The remembered framebuffers may refer to the texture that was just lost, so all
                // are forgotten and looked up again by key.
                plan.entries.assign(passCount_, nullptr);
                plan.framebuffers.assign(passCount_, nullptr);
            }
            pooled = &runtime.transientPool->acquire(image.format, image.width, image.height, image.name.c_str());
            plan.images[i] = pooled;
        }
        image.texture = pooled->texture.get();
        image.bindlessIndex = pooled->bindlessIndex;
    }
}

void RenderGraph::recordPass(std::uint32_t index, GraphRuntime& runtime, Plan& plan)
{
    Pass& pass = passes_[index];
    gpu::ICommandList* current = commandLists_.back();
    const std::uint32_t scope =
        runtime.profiler != nullptr ? runtime.profiler->beginScope(current, pass.name) : GpuProfiler::kNoScope;
    PassContext context(*this, runtime, index);
    if (pass.raster) {
        // Clears are recorded here, after the profiler scope opens and before the pass's own
        // commands, so they count towards its time and the callback finds cleared targets.
        context.framebuffer = framebufferFor(index, *current, runtime, plan);
    }
    context.commandList = current;
    context.prepareSampled(current);
    pass.execute(context);
    if (runtime.profiler != nullptr) {
        // After a parallel split this is the continuation list.
        runtime.profiler->endScope(commandLists_.back(), scope);
    }
}

gpu::IFramebuffer* RenderGraph::framebufferFor(std::uint32_t index, gpu::ICommandList& current,
                                               const GraphRuntime& runtime, Plan& plan)
{
    const Pass& pass = passes_[index];
    if (runtime.device == nullptr) {
        throw std::invalid_argument("render graph: raster pass '" + pass.name + "' needs a device");
    }
    // Runs before the planned shortcut below because clears are commands of this frame: a reused
    // framebuffer still needs its attachments cleared, perhaps to a new colour. For depth images
    // the stencil is left untouched.
    for (const Access& access : pass.accesses) {
        if (access.loadOp != LoadOp::Clear) {
            continue;
        }
        gpu::ITexture* texture = resources_[access.image].texture;
        if (access.kind == AccessKind::ColorWrite) {
            current.clearTextureFloat(texture, gpu::AllSubresources,
                                      gpu::Color(access.clear[0], access.clear[1], access.clear[2], access.clear[3]));
        } else if (access.kind == AccessKind::DepthWrite) {
            current.clearDepthStencilTexture(texture, gpu::AllSubresources, true, access.clear[0], false, 0);
        }
    }
    // The shortcut skips find(), so it marks the cache entry as used itself. An entry is null for
    // a pass whose framebuffer was not cached; such a pass takes the full path each frame.
    if (planned_ && plan.entries[index] != nullptr) {
        plan.entries[index]->lastUsed = runtime.frameNumber;
        return plan.framebuffers[index];
    }
    // The cache is asked by key; the description is made only for a new framebuffer.
    FramebufferKey key;
    bool cacheable = runtime.framebufferCache != nullptr;
    for (const Access& access : pass.accesses) {
        const Resource& image = resources_[access.image];
        // The shape does not record which texture was imported, so a cached framebuffer could
        // refer to last frame's. Sampling an imported image is harmless, as it is no attachment.
        cacheable = cacheable && !(image.imported && access.kind != AccessKind::Sampled);
        switch (access.kind) {
        case AccessKind::ColorWrite:
            // Colour attachments enter the key in the order setup declared them, the same order
            // describe uses. If addColor() returns false, the framebuffer is made outside the
            // cache.
            cacheable = key.addColor(image.texture) && cacheable;
            break;
        case AccessKind::DepthWrite:
        case AccessKind::DepthRead:
            key.depth = image.texture;
            key.depthReadOnly = access.kind == AccessKind::DepthRead;
            break;
        case AccessKind::Sampled:
        case AccessKind::CopySource:
        case AccessKind::CopyDest:
            break;
        }
    }
    const auto describe = [&] {
        gpu::FramebufferDesc desc;
        for (const Access& access : pass.accesses) {
            gpu::ITexture* texture = resources_[access.image].texture;
            if (access.kind == AccessKind::ColorWrite) {
                desc.addColorAttachment(attachmentOf(texture));
            } else if (access.kind == AccessKind::DepthWrite || access.kind == AccessKind::DepthRead) {
                desc.setDepthAttachment(attachmentOf(texture).setReadOnly(access.kind == AccessKind::DepthRead));
            }
        }
        return desc;
    };
    if (cacheable) {
        FramebufferCache::Entry& entry = runtime.framebufferCache->find(runtime.device, key, describe,
                                                                        runtime.frameNumber, framebufferHints_[index]);
        plan.entries[index] = &entry;
        plan.framebuffers[index] = entry.framebuffer;
        return entry.framebuffer;
    }
    gpu::FramebufferHandle framebuffer = runtime.device->createFramebuffer(describe());
    if (!framebuffer) {
        throw rhi::VulkanError("could not create a framebuffer", VK_ERROR_INITIALIZATION_FAILED);
    }
    // framebuffers_ holds the handle until reset(), which keeps the returned raw pointer valid
    // while the pass records.
    return framebuffers_.emplace_back(std::move(framebuffer));
}

void RenderGraph::abandonLists() noexcept
{
    // lastListOpen_ tells whether the last list still needs closing. close() may throw, and in a
    // noexcept function an escaping exception would end the program, hence the inner handler.
    if (lastListOpen_ && !commandLists_.empty() && commandLists_.back()) {
        try {
            commandLists_.back()->close();
        } catch (...) {
            // The first failure is the one to report; the list is opened afresh next time.
        }
    }
    lastListOpen_ = false;
    commandLists_.clear();
}

} // namespace orvane::render
