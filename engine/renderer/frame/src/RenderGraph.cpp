#include <orvane/frame/RenderGraph.h>

#include <array>
#include <utility>

#include <orvane/rhi/VulkanError.h>

namespace orvane::render {
namespace {

// A slot's name is most often the one it had last frame: comparing is cheaper than copying.
void assignName(std::string& slot, std::string_view name)
{
    if (slot != name) {
        slot.assign(name);
    }
}

} // namespace

RenderGraph::RenderGraph() = default;
RenderGraph::~RenderGraph() = default;

void RenderGraph::addPass(
    std::string_view name, const std::function<void(PassBuilder&)>& setup, std::function<void(PassContext&)> execute)
{
    addPassOf(name, false, setup, std::move(execute));
}

void RenderGraph::addRasterPass(
    std::string_view name, const std::function<void(PassBuilder&)>& setup, std::function<void(PassContext&)> execute)
{
    addPassOf(name, true, setup, std::move(execute));
}

void RenderGraph::addPassOf(std::string_view name, bool raster, const std::function<void(PassBuilder&)>& setup,
    std::function<void(PassContext&)> execute)
{
    if (passCount_ == passes_.size()) {
        passes_.emplace_back();
        framebufferHints_.emplace_back();
    }
    Pass& pass = passes_[passCount_++];
    assignName(pass.name, name);
    pass.raster = raster;
    pass.parallel = false;
    pass.accesses.clear();
    pass.execute = std::move(execute);
    PassBuilder builder(*this, static_cast<std::uint32_t>(passCount_ - 1));
    setup(builder);
}

RenderGraph::Resource& RenderGraph::newResource(std::string_view name)
{
    if (resourceCount_ == resources_.size()) {
        resources_.emplace_back();
    }
    Resource& image = resources_[resourceCount_++];
    assignName(image.name, name);
    return image;
}

RGImage RenderGraph::createImage(std::string_view name, const TransientImageDesc& desc)
{
    Resource& image = newResource(name);
    image.imported = false;
    image.texture = nullptr;
    image.bindlessIndex = kInvalidBindlessIndex;
    image.format = desc.format;
    image.width = desc.width;
    image.height = desc.height;
    return {static_cast<std::uint32_t>(resourceCount_ - 1)};
}

RGImage RenderGraph::importImage(std::string_view name, const BindlessTexture& imported)
{
    Resource& image = newResource(name);
    image.imported = true;
    image.texture = imported.texture;
    image.bindlessIndex = imported.bindlessIndex;
    image.format = gpu::Format::UNKNOWN;
    image.width = 0;
    image.height = 0;
    if (image.texture) {
        const gpu::TextureDesc& desc = image.texture->getDesc();
        image.format = desc.format;
        image.width = desc.width;
        image.height = desc.height;
    }
    return {static_cast<std::uint32_t>(resourceCount_ - 1)};
}

void RenderGraph::reset() noexcept
{
    for (std::size_t i = 0; i < passCount_; ++i) {
        passes_[i].execute = nullptr;
    }
    for (std::size_t i = 0; i < resourceCount_; ++i) {
        resources_[i].texture = nullptr;
    }
    passCount_ = 0;
    resourceCount_ = 0;
    framebuffers_.clear();
    commandLists_.clear();
    parallelListCount_ = 0;
    lastListOpen_ = false;
}

void RenderGraph::addAccess(std::uint32_t pass, const Access& access)
{
    Pass& target = passes_[pass];
    if (access.image >= resourceCount_) {
        throw rhi::VulkanError(
            "render graph: pass '" + target.name + "' uses an invalid image handle", VK_ERROR_UNKNOWN);
    }
    target.accesses.push_back(access);
}

const RenderGraph::Resource& RenderGraph::resource(RGImage image) const
{
    return resources().at(image.index);
}

void PassBuilder::sample(RGImage image)
{
    graph_.addAccess(pass_, {image.index, RenderGraph::AccessKind::Sampled, LoadOp::Load, {}});
}

void PassBuilder::writeColor(RGImage image, LoadOp loadOp, glm::vec4 clearColor)
{
    const std::array<float, 4> clear{clearColor.r, clearColor.g, clearColor.b, clearColor.a};
    graph_.addAccess(pass_, {image.index, RenderGraph::AccessKind::ColorWrite, loadOp, clear});
}

void PassBuilder::writeDepth(RGImage image, LoadOp loadOp, float clearDepth)
{
    const std::array<float, 4> clear{clearDepth, clearDepth, clearDepth, clearDepth};
    graph_.addAccess(pass_, {image.index, RenderGraph::AccessKind::DepthWrite, loadOp, clear});
}

void PassBuilder::readDepth(RGImage image)
{
    graph_.addAccess(pass_, {image.index, RenderGraph::AccessKind::DepthRead, LoadOp::Load, {}});
}

void PassBuilder::copyFrom(RGImage image)
{
    graph_.addAccess(pass_, {image.index, RenderGraph::AccessKind::CopySource, LoadOp::Load, {}});
}

void PassBuilder::copyTo(RGImage image)
{
    graph_.addAccess(pass_, {image.index, RenderGraph::AccessKind::CopyDest, LoadOp::DontCare, {}});
}

void PassBuilder::recordInParallel(bool parallel)
{
    graph_.passes_[pass_].parallel = parallel;
}

} // namespace orvane::render
