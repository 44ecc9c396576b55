#pragma once

// The frame's passes and the images they use. The frame driver keeps one graph and,
// for every recorded frame, imports the output image, lets the scene renderer and
// callers add passes, calls execute once and resets the graph: a reset drops the
// frame's passes, images and callbacks but keeps the storage, so a frame of the same
// shape as the last allocates nothing in the graph. execute acquires the transient
// images from the frame slot's pool, flushes the bindless table for the frame (so
// registrations of copied textures must come before it), and records every pass in
// the order it was added: its timing scope, its framebuffer (from the cache, or made
// for the frame when the pass writes an imported image), the clears of its
// attachments, the move of its sampled images into the shader-resource state, and its
// callback. It returns the command lists to submit, in submission order.
//
// A frame shaped like the one before it (as many passes, each using the same images
// in the same ways in the same order, and the same images with the same formats and
// sizes; names, clear values and imported textures may differ) reuses what execute
// derived for that shape on the same pool: which pooled record each image got and
// which cached framebuffer each pass draws into. That holds only while the pool has
// made or dropped no record and the cache has dropped no entry since; otherwise
// execute derives it again. Two such plans are kept, as two frame slots (two pools)
// take turns.
//
// The graph does not reorder, cull or merge passes, alias memory or add barriers for
// attachments and copies: the rendering layer's state tracking does (every texture
// keeps an initial state, from which each list starts). Only sampled images are
// transitioned by the graph.
//
// Failures: an image handle outside the graph in a pass's setup throws
// rhi::VulkanError "render graph: pass '<name>' uses an invalid image handle"
// (VK_ERROR_UNKNOWN); a pass added inside another's setup, or a use declared through
// a builder after its setup returned, throws std::logic_error. "could not create a
// framebuffer" (VK_ERROR_INITIALIZATION_FAILED), the pool's and the table's errors,
// std::bad_function_call for an empty setup or execute function, and whatever a pass
// throws leave execute. Then nothing of the
// frame may be submitted: execute lets every parallel recording finish, closes every
// list of the frame still open (the given one too) and rethrows the first exception,
// so the frame slot's lists can be opened again cleanly.
//
// Built and executed on one thread; only the record functions of parallel splits run
// on other threads (PassContext.h).

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <orvane/core/FunctionRef.h>
#include <orvane/frame/Export.h>
#include <orvane/frame/FramebufferCache.h>
#include <orvane/frame/Fwd.h>
#include <orvane/frame/GraphRuntime.h>
#include <orvane/frame/PassBuilder.h>
#include <orvane/frame/PassContext.h>
#include <orvane/frame/RGImage.h>
#include <orvane/gpu/CommandList.h>
#include <orvane/gpu/Framebuffer.h>
#include <orvane/gpu/Texture.h>

namespace orvane::render {

class ORVANE_FRAME_API RenderGraph {
public:
    enum class AccessKind : std::uint8_t {
        ColorWrite = 0,
        DepthWrite = 1,
        DepthRead = 2,
        Sampled = 3,
        CopySource = 4,
        CopyDest = 5,
    };

    // One declared use of an image by a pass.
    struct Access {
        std::uint32_t image = RGImage::kInvalidIndex;
        AccessKind kind = AccessKind::Sampled;
        LoadOp loadOp = LoadOp::Load;
        std::array<float, 4> clear{}; // clear colour; a depth write's clear depth in all four
    };

    struct Pass {
        std::string name;
        bool raster = false;
        bool parallel = false;
        // In declaration order; the frame's uses lie side by side in one array, so a
        // frame's passes read them without a cache miss each. Valid until the reset.
        std::span<const Access> accesses;
        std::function<void(PassContext&)> execute;
    };

    struct Resource {
        std::string name;
        bool imported = false;
        // A transient image's from execute on, held by its pool record for the frame
        // (to the pool's next beginFrame); an imported one's is held by the graph
        // until the reset.
        gpu::ITexture* texture = nullptr;
        std::uint32_t bindlessIndex = kInvalidBindlessIndex;
        gpu::Format format = gpu::Format::UNKNOWN;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
    };

    // The frame's passes or images: the first of the storage the graph keeps.
    template <typename T>
    class Items : public std::span<const T> {
    public:
        using std::span<const T>::span;
        const T& at(std::size_t index) const
        {
            if (index >= this->size()) {
                throw std::out_of_range("render graph: no item " + std::to_string(index));
            }
            return (*this)[index];
        }
    };

    RenderGraph();
    ~RenderGraph();
    RenderGraph(const RenderGraph&) = delete;
    RenderGraph& operator=(const RenderGraph&) = delete;

    // A pass that is not a raster pass (copies, compute-like work): no framebuffer, no
    // clears. `setup` runs at once (it is only referred to, never kept); it may name
    // only images created before.
    void addPass(std::string_view name, FunctionRef<void(PassBuilder&)> setup,
                 std::function<void(PassContext&)> execute);
    // A pass that draws: its colour and depth uses make its framebuffer.
    void addRasterPass(std::string_view name, FunctionRef<void(PassBuilder&)> setup,
                       std::function<void(PassContext&)> execute);
    RGImage createImage(std::string_view name, const TransientImageDesc& desc);
    // Format and size are read from the texture (unknown and 0 without one).
    RGImage importImage(std::string_view name, const BindlessTexture& image);

    // Records the frame, starting on `list` (open), and returns it followed by the
    // lists the passes' parallel splits added. Once per frame (between resets).
    std::vector<gpu::CommandListHandle> execute(gpu::CommandListHandle list, GraphRuntime& runtime);
    // Empties the graph for the next frame: its passes, images, the textures and
    // framebuffers it holds and the callbacks (with what they captured) go; handles
    // given out before mean nothing any more. The storage stays.
    void reset() noexcept;

    Items<Pass> passes() const { return {passes_.data(), passCount_}; }
    Items<Resource> resources() const { return {resources_.data(), resourceCount_}; }
    // Worker lists that the last execute's splits made.
    std::uint32_t parallelListCount() const { return parallelListCount_; }

private:
    friend class PassBuilder;
    friend class PassContext;

    // What a frame derived from its shape on one pool, for the next frame of that
    // shape on it.
    struct Plan {
        std::uint64_t shape = 0; // the shape_ it was made for; 0: none
        std::uint64_t poolGeneration = 0;
        std::uint64_t cacheGeneration = 0;
        std::uint64_t lastUsed = 0; // executions_ when last chosen
        std::vector<const PooledImage*> images; // per image; null for imported ones
        // Per pass: the cache's entry (null: asked for every frame), stamped each frame,
        // and its framebuffer, read from here rather than from the entry.
        std::vector<FramebufferCache::Entry*> entries;
        std::vector<gpu::IFramebuffer*> framebuffers;
    };

    void addPassOf(std::string_view name, bool raster, FunctionRef<void(PassBuilder&)> setup,
                   std::function<void(PassContext&)>& execute);
    // The next slot of resources_, named; the caller sets the rest of it.
    Resource& newResource(std::string_view name);
    // The use's fields come one by one, in registers (the clear colour too, a float
    // each): an Access or colour just built in memory and read back whole would stall
    // on the narrower stores that made it.
    void addAccess(std::uint32_t pass, std::uint32_t image, AccessKind kind, LoadOp loadOp, float r = 0.0f,
                   float g = 0.0f, float b = 0.0f, float a = 0.0f);
    const Resource& resource(RGImage image) const;
    // Once per frame, when it is executed or reset: a frame that differs from the one
    // before in its shape gets a new shape_.
    void settleShape() noexcept;
    // The plan to follow (planned_) or to make for this frame.
    Plan& planFor(const GraphRuntime& runtime);
    void acquireTransients(const GraphRuntime& runtime, Plan& plan);
    void recordPass(std::uint32_t index, GraphRuntime& runtime, Plan& plan);
    gpu::IFramebuffer* framebufferFor(std::uint32_t index, gpu::ICommandList& current, const GraphRuntime& runtime,
                                      Plan& plan);
    // After a failure: closes what is still open and lets go of the lists.
    void abandonLists() noexcept;

    // Only the first passCount_ and resourceCount_ belong to the frame; the rest keep
    // their strings' and access lists' storage for the frames to come.
    std::vector<Pass> passes_;
    std::vector<Resource> resources_;
    std::size_t passCount_ = 0;
    std::size_t resourceCount_ = 0;
    // Per pass slot: where the cache last found the pass's framebuffers, kept across
    // frames, so the same pass of a frame like the last skips the cache's table.
    std::vector<FramebufferCache::Hints> framebufferHints_;
    std::vector<gpu::CommandListHandle> commandLists_;
    // Framebuffers of passes that write imported images; kept until the graph goes.
    std::vector<gpu::FramebufferHandle> framebuffers_;
    // The textures of the frame's imported images, held until the reset.
    std::vector<gpu::TextureHandle> importedTextures_;
    std::uint32_t parallelListCount_ = 0;
    bool lastListOpen_ = false; // the last of commandLists_ is still recording

    // Every pass's accesses, in the order declared; only the first accessCount_ are
    // the frame's. firstAccess_ holds where each pass slot's begin.
    std::vector<Access> accesses_;
    std::size_t accessCount_ = 0;
    std::vector<std::size_t> firstAccess_;
    static constexpr std::uint32_t kNoPass = ~0u;
    std::uint32_t passInSetup_ = kNoPass;

    // The frame's shape against the slots' contents before it: setup overwrites the
    // last frame's accesses in place, and any difference clears sameShape_.
    std::uint64_t shape_ = 1;
    std::size_t shapePassCount_ = 0;
    std::size_t shapeResourceCount_ = 0;
    bool sameShape_ = true;
    bool shapeSettled_ = false;
    bool planned_ = false; // this execute follows a plan
    std::uint64_t executions_ = 0;
    std::array<Plan, 2> plans_;
};

} // namespace orvane::render
