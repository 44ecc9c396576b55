#pragma once

// The GPU copies of the sky textures scenes name: per Radiance HDR file, the image
// itself as a half-float texture ("EnvironmentSky"), its prefiltered specular chain
// ("EnvironmentSpecular", see EnvironmentMap.h) and its irradiance coefficients,
// each texture registered in the bindless table.
//
// Reading and prefiltering a file takes long, so it runs as one job on
// JobSystem::global() while frames go on; the textures are made on the calling
// thread by the first get that finds the job finished. Entries are keyed by the
// resolved file, so reference texts naming one file share one.
//
// A file is absent, preparing, uploaded or failed (it could not be read or decoded;
// warned once as "sky texture '{}': {}" on category "Renderer"). Uploaded and failed
// files stay so until invalidateFile of the file, or forgetFailures for failed
// ones. References that cannot be resolved (absolute, leaving the project, no
// project root) make no entry: every call returns null and the warning comes once
// per reference text. A returned Gpu stays valid until the next invalidateFile of
// its file or the cache's end: callers fetch it per frame and never keep it.
//
// Textures that cannot be created throw the context's rhi::VulkanError out of get;
// the next call prepares the file again.
//
// Threads: no lock; every call comes from the thread that builds frames. The
// destructor waits for preparations still running.

#include <array>
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <glm/vec3.hpp>

#include <orvane/frame/BindlessTable.h>
#include <orvane/gpu/Texture.h>
#include <orvane/render/Fwd.h>
#include <orvane/renderer/Export.h>

namespace orvane {
class AssetLibrary;
} // namespace orvane

namespace orvane::render {

class ORVANE_RENDERER_API EnvironmentCache {
public:
    // What a preparation hands over: the decoded image and its prefiltered chain as
    // half-float RGBA, or the load error.
    struct Prepared;

    struct Gpu {
        gpu::TextureHandle sky;
        gpu::TextureHandle specular;
        std::uint32_t skyIndex = kInvalidBindlessIndex;
        std::uint32_t specularIndex = kInvalidBindlessIndex;
        // Mip levels of `specular`: six, fewer only for a sky too small to hold them.
        std::uint32_t mipCount = 0;
        std::array<glm::vec3, 9> irradiance{};
    };

    explicit EnvironmentCache(RenderContext& context);
    // Waits for running preparations and gives every bindless slot back.
    ~EnvironmentCache();

    EnvironmentCache(const EnvironmentCache&) = delete;
    EnvironmentCache& operator=(const EnvironmentCache&) = delete;

    // The uploaded environment of the HDR file `reference` names (relative to the
    // library's project), or null: for an empty reference, one that cannot be
    // resolved, a failed file, and without `blocking` while the file is being
    // prepared. With `blocking` it waits for the preparation.
    const Gpu* get(AssetLibrary& library, const std::string& reference, bool blocking);
    // Forgets the environment of the file whose resolved path (lexically normal, with
    // forward slashes) is `fileKey`: its failure, or its textures with both bindless
    // slots; a preparation still running for it is waited for and dropped. Returns 1
    // when an uploaded environment went, else 0. The GPU must no longer use it.
    std::size_t invalidateFile(const std::string& fileKey);
    // Every failed file is read again on its next get.
    void forgetFailures();

private:
    struct Entry {
        // Set from the start of a preparation until get collects its result.
        std::shared_future<std::shared_ptr<const Prepared>> pending;
        std::unique_ptr<Gpu> gpu;
        bool failed = false;
    };

    std::unique_ptr<Gpu> upload(const Prepared& prepared);
    void releaseSlots(const Gpu& environment);

    RenderContext& context_;
    std::unordered_map<std::string, Entry> entries_;
    std::unordered_set<std::string> warnedPaths_;
};

} // namespace orvane::render
