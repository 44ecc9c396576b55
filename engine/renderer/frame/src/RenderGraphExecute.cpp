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
    explicit BindlessFrame(const GraphRuntime& runtime)
        : table_(runtime.bindless)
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

} // namespace

std::vector<gpu::CommandListHandle> RenderGraph::execute(gpu::CommandListHandle list, GraphRuntime& runtime)
{
    parallelListCount_ = 0;
    commandLists_.clear();
    commandLists_.push_back(std::move(list));
    lastListOpen_ = true;
    try {
        acquireTransients(runtime);
        const BindlessFrame bindlessFrame(runtime);
        for (std::uint32_t i = 0; i < passCount_; ++i) {
            recordPass(i, runtime);
        }
    } catch (...) {
        abandonLists();
        throw;
    }
    lastListOpen_ = false;
    return std::exchange(commandLists_, {});
}

void RenderGraph::acquireTransients(const GraphRuntime& runtime)
{
    for (std::size_t i = 0; i < resourceCount_; ++i) {
        Resource& image = resources_[i];
        if (image.imported) {
            continue;
        }
        if (runtime.transientPool == nullptr) {
            throw std::invalid_argument("render graph: image '" + image.name + "' needs a transient image pool");
        }
        const PooledImage& pooled
            = runtime.transientPool->acquire(image.format, image.width, image.height, image.name.c_str());
        image.texture = pooled.texture;
        image.bindlessIndex = pooled.bindlessIndex;
    }
}

void RenderGraph::recordPass(std::uint32_t index, GraphRuntime& runtime)
{
    Pass& pass = passes_[index];
    gpu::ICommandList* current = commandLists_.back();
    const std::uint32_t scope
        = runtime.profiler != nullptr ? runtime.profiler->beginScope(current, pass.name) : GpuProfiler::kNoScope;
    PassContext context(*this, runtime, index);
    if (pass.raster) {
        context.framebuffer = framebufferFor(index, *current, runtime);
    }
    context.commandList = current;
    context.prepareSampled(current);
    pass.execute(context);
    if (runtime.profiler != nullptr) {
        // After a parallel split this is the continuation list.
        runtime.profiler->endScope(commandLists_.back(), scope);
    }
}

gpu::IFramebuffer* RenderGraph::framebufferFor(
    std::uint32_t index, gpu::ICommandList& current, const GraphRuntime& runtime)
{
    const Pass& pass = passes_[index];
    if (runtime.device == nullptr) {
        throw std::invalid_argument("render graph: raster pass '" + pass.name + "' needs a device");
    }
    // The cache is asked by key; the description is made only for a new framebuffer.
    FramebufferKey key;
    bool cacheable = runtime.framebufferCache != nullptr;
    for (const Access& access : pass.accesses) {
        const Resource& image = resources_[access.image];
        cacheable = cacheable && !(image.imported && access.kind != AccessKind::Sampled);
        switch (access.kind) {
        case AccessKind::ColorWrite:
            cacheable = key.addColor(image.texture) && cacheable;
            if (access.loadOp == LoadOp::Clear) {
                current.clearTextureFloat(image.texture, gpu::AllSubresources,
                    gpu::Color(access.clear[0], access.clear[1], access.clear[2], access.clear[3]));
            }
            break;
        case AccessKind::DepthWrite:
            key.depth = image.texture;
            key.depthReadOnly = false;
            if (access.loadOp == LoadOp::Clear) {
                current.clearDepthStencilTexture(image.texture, gpu::AllSubresources, true, access.clear[0], false, 0);
            }
            break;
        case AccessKind::DepthRead:
            key.depth = image.texture;
            key.depthReadOnly = true;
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
        return runtime.framebufferCache->get(
            runtime.device, key, describe, runtime.frameNumber, framebufferHints_[index]);
    }
    gpu::FramebufferHandle framebuffer = runtime.device->createFramebuffer(describe());
    if (!framebuffer) {
        throw rhi::VulkanError("could not create a framebuffer", VK_ERROR_INITIALIZATION_FAILED);
    }
    return framebuffers_.emplace_back(std::move(framebuffer));
}

void RenderGraph::abandonLists() noexcept
{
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
