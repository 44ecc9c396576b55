#include <orvane/frame/RenderGraph.h>

#include <array>
#include <utility>

#include <orvane/rhi/VulkanError.h>

namespace orvane::render {

RenderGraph::RenderGraph() = default;
RenderGraph::~RenderGraph() = default;

void RenderGraph::addPass(
    std::string name, const std::function<void(PassBuilder&)>& setup, std::function<void(PassContext&)> execute)
{
    addPassOf(std::move(name), false, setup, std::move(execute));
}

void RenderGraph::addRasterPass(
    std::string name, const std::function<void(PassBuilder&)>& setup, std::function<void(PassContext&)> execute)
{
    addPassOf(std::move(name), true, setup, std::move(execute));
}

void RenderGraph::addPassOf(std::string name, bool raster, const std::function<void(PassBuilder&)>& setup,
    std::function<void(PassContext&)> execute)
{
    Pass& pass = passes_.emplace_back();
    pass.name = std::move(name);
    pass.raster = raster;
    pass.execute = std::move(execute);
    PassBuilder builder(*this, static_cast<std::uint32_t>(passes_.size() - 1));
    setup(builder);
}

RGImage RenderGraph::createImage(std::string name, const TransientImageDesc& desc)
{
    Resource& image = resources_.emplace_back();
    image.name = std::move(name);
    image.format = desc.format;
    image.width = desc.width;
    image.height = desc.height;
    return {static_cast<std::uint32_t>(resources_.size() - 1)};
}

RGImage RenderGraph::importImage(std::string name, const BindlessTexture& imported)
{
    Resource& image = resources_.emplace_back();
    image.name = std::move(name);
    image.imported = true;
    image.texture = imported.texture;
    image.bindlessIndex = imported.bindlessIndex;
    if (image.texture) {
        const gpu::TextureDesc& desc = image.texture->getDesc();
        image.format = desc.format;
        image.width = desc.width;
        image.height = desc.height;
    }
    return {static_cast<std::uint32_t>(resources_.size() - 1)};
}

void RenderGraph::addAccess(std::uint32_t pass, const Access& access)
{
    Pass& target = passes_.at(pass);
    if (access.image >= resources_.size()) {
        throw rhi::VulkanError(
            "render graph: pass '" + target.name + "' uses an invalid image handle", VK_ERROR_UNKNOWN);
    }
    target.accesses.push_back(access);
}

const RenderGraph::Resource& RenderGraph::resource(RGImage image) const
{
    return resources_.at(image.index);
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
    graph_.passes_.at(pass_).parallel = parallel;
}

} // namespace orvane::render
