/*
 * Records a frame's passes, images and accesses, and detects whether the frame has the same shape
 * as the one before, so that execution can reuse its plan. Passes are added with a setup callback,
 * which declares image uses through a PassBuilder, and an execute callback kept for later. Slots
 * in the pass, resource and access arrays survive reset(); only the counts return to zero, so new
 * declarations are compared with the old contents as they overwrite them. A difference clears
 * sameShape_, and settleShape() then gives the frame a new shape number. Image handles are indices
 * into the current frame's resources and must not outlive reset().
 */
#include <orvane/frame/RenderGraph.h>

#include <array>
#include <stdexcept>
#include <string>
#include <utility>

#include <orvane/rhi/VulkanError.h>

namespace orvane::render {
namespace {

// A slot's name is most often the one it had last frame: comparing is cheaper than
// copying. Names are short, so a plain loop beats a call to memcmp.
inline void assignName(std::string& slot, std::string_view name)
{
    if (slot.size() == name.size()) {
        std::size_t i = 0;
        while (i < name.size() && slot[i] == name[i]) {
            ++i;
        }
        if (i == name.size()) {
            return;
        }
    }
    slot.assign(name);
}

} // namespace

RenderGraph::RenderGraph() = default;
RenderGraph::~RenderGraph() = default;

void RenderGraph::addPass(std::string_view name, FunctionRef<void(PassBuilder&)> setup,
                          std::function<void(PassContext&)> execute)
{
    addPassOf(name, false, setup, execute);
}

void RenderGraph::addRasterPass(std::string_view name, FunctionRef<void(PassBuilder&)> setup,
                                std::function<void(PassContext&)> execute)
{
    addPassOf(name, true, setup, execute);
}

void RenderGraph::addPassOf(std::string_view name, bool raster, FunctionRef<void(PassBuilder&)> setup,
                            std::function<void(PassContext&)>& execute)
{
    if (passInSetup_ != kNoPass) {
        // Its accesses would land among those of the pass in setup.
        throw std::logic_error("render graph: pass '" + std::string(name) + "' added in the setup of pass '" +
                               passes_[passInSetup_].name + "'");
    }
    // The three arrays grow together so that one index serves a pass in each. Growth happens when
    // a frame has more passes than there are slots so far.
    if (passCount_ == passes_.size()) {
        passes_.emplace_back();
        framebufferHints_.emplace_back();
        firstAccess_.emplace_back();
    }
    const auto index = static_cast<std::uint32_t>(passCount_++);
    Pass& pass = passes_[index];
    assignName(pass.name, name);
    pass.raster = raster;
    // The slot may carry last frame's flag, so a pass has to call recordInParallel() again each
    // frame.
    pass.parallel = false;
    // The slot's callback is empty since the last reset: a swap moves the new one in
    // without the temporary a move assignment makes.
    pass.execute.swap(execute);
    // The slot's accesses of the frame before stay in accesses_ until overwritten, to
    // be compared with this pass's.
    const std::size_t before = pass.accesses.size();
    const std::size_t first = accessCount_;
    const Access* storage = accesses_.data();
    firstAccess_[index] = first;
    passInSetup_ = index;
    // Ends the setup on both the normal and the failing path. If accesses_ was reallocated
    // meanwhile, the spans of earlier passes point into freed storage and are rebuilt from
    // firstAccess_. Later slots may keep stale pointers, but addPassOf() reads just their size
    // before replacing them. The size check catches a moved boundary: a pass that had two accesses
    // and now has three changes the shape.
    const auto finish = [&] {
        passInSetup_ = kNoPass;
        if (accesses_.data() != storage) {
            for (std::uint32_t i = 0; i < index; ++i) {
                passes_[i].accesses = {accesses_.data() + firstAccess_[i], passes_[i].accesses.size()};
            }
        }
        pass.accesses = {accesses_.data() + first, accessCount_ - first};
        sameShape_ = sameShape_ && pass.accesses.size() == before;
    };
    PassBuilder builder(*this, index);
    try {
        setup(builder);
    } catch (...) {
        // passInSetup_ must be cleared on failure too, or the next addPass() would throw as if
        // nested. The failed pass stays counted until reset().
        finish();
        sameShape_ = false;
        throw;
    }
    finish();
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
    // Compares with what the slot held last frame, so it must come before the assignments. The
    // name is not part of the shape.
    sameShape_ = sameShape_ && !image.imported && image.format == desc.format && image.width == desc.width &&
                 image.height == desc.height;
    image.imported = false;
    // A transient image has no texture until acquireTransients() assigns one during execution.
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
    // Being imported counts, but not which texture it is: framebufferFor() keeps framebuffers with
    // imported attachments out of the cache and the plan, so a different texture cannot meet an
    // old framebuffer.
    sameShape_ = sameShape_ && image.imported;
    image.imported = true;
    image.texture = imported.texture;
    if (image.texture != nullptr) {
        importedTextures_.push_back(imported.texture);
    }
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

// Runs once per frame, from execute() or, if the graph was not executed, from reset(). The second
// case matters because an unexecuted frame has also overwritten the slots that the next one is
// compared with. The counts are checked here because a frame that merely drops its last pass
// matches slot by slot.
void RenderGraph::settleShape() noexcept
{
    if (shapeSettled_) {
        return;
    }
    if (!sameShape_ || passCount_ != shapePassCount_ || resourceCount_ != shapeResourceCount_) {
        ++shape_;
    }
    shapePassCount_ = passCount_;
    shapeResourceCount_ = resourceCount_;
    shapeSettled_ = true;
}

void RenderGraph::reset() noexcept
{
    settleShape();
    sameShape_ = true;
    shapeSettled_ = false;
    accessCount_ = 0;
    // Releases what the callbacks captured, and leaves the slots empty as the swap in addPassOf()
    // expects.
    for (std::size_t i = 0; i < passCount_; ++i) {
        passes_[i].execute = nullptr;
    }
    passCount_ = 0;
    resourceCount_ = 0;
    framebuffers_.clear();
    importedTextures_.clear();
    commandLists_.clear();
    parallelListCount_ = 0;
    lastListOpen_ = false;
}

void RenderGraph::addAccess(std::uint32_t pass, std::uint32_t image, AccessKind kind, LoadOp loadOp, float r, float g,
                            float b, float a)
{
    Pass& target = passes_[pass];
    // A PassBuilder kept beyond its setup callback ends here: its access would be appended outside
    // the span of its pass.
    if (pass != passInSetup_) {
        throw std::logic_error("render graph: pass '" + target.name + "' declared a use after its setup");
    }
    if (image >= resourceCount_) {
        throw rhi::VulkanError("render graph: pass '" + target.name + "' uses an invalid image handle",
                               VK_ERROR_UNKNOWN);
    }
    if (accessCount_ == accesses_.size()) {
        accesses_.emplace_back();
        // A new slot holds nothing of last frame to compare with.
        sameShape_ = false;
    }
    Access& slot = accesses_[accessCount_++];
    // Load op and clear value are left out of the shape, because framebufferFor() applies them
    // afresh each time, even when it follows a plan.
    sameShape_ = sameShape_ && slot.image == image && slot.kind == kind;
    slot.image = image;
    slot.kind = kind;
    slot.loadOp = loadOp;
    slot.clear = {r, g, b, a};
}

const RenderGraph::Resource& RenderGraph::resource(RGImage image) const
{
    return resources().at(image.index);
}

void PassBuilder::sample(RGImage image)
{
    graph_.addAccess(pass_, image.index, RenderGraph::AccessKind::Sampled, LoadOp::Load);
}

void PassBuilder::writeColor(RGImage image, LoadOp loadOp, glm::vec4 clearColor)
{
    graph_.addAccess(pass_, image.index, RenderGraph::AccessKind::ColorWrite, loadOp, clearColor.r, clearColor.g,
                     clearColor.b, clearColor.a);
}

void PassBuilder::writeDepth(RGImage image, LoadOp loadOp, float clearDepth)
{
    // The depth fills all four components to fit addAccess(); the first is the one read back when
    // clearing.
    graph_.addAccess(pass_, image.index, RenderGraph::AccessKind::DepthWrite, loadOp, clearDepth, clearDepth,
                     clearDepth, clearDepth);
}

void PassBuilder::readDepth(RGImage image)
{
    graph_.addAccess(pass_, image.index, RenderGraph::AccessKind::DepthRead, LoadOp::Load);
}

void PassBuilder::copyFrom(RGImage image)
{
    graph_.addAccess(pass_, image.index, RenderGraph::AccessKind::CopySource, LoadOp::Load);
}

void PassBuilder::copyTo(RGImage image)
{
    graph_.addAccess(pass_, image.index, RenderGraph::AccessKind::CopyDest, LoadOp::DontCare);
}

void PassBuilder::recordInParallel(bool parallel)
{
    graph_.passes_[pass_].parallel = parallel;
}

} // namespace orvane::render
