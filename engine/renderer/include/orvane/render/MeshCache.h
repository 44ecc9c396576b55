#pragma once

// The GPU copies of the meshes the scene renderer draws: the four built-in
// primitives, uploaded when the cache is made; the meshes of imported models, named
// by a mesh reference ("<file>#<index>") and uploaded with their levels of detail on
// first use; and procedural meshes under a caller's key, made again when the caller's
// version for the key changes. Model and primitive buffers are placed in the render
// context's shared heaps, procedural ones get memory of their own.
//
// A model mesh is absent, uploaded or failed. A failed key (the load failed, the
// request ended without a mesh, or the mesh has no triangles) is not asked for again
// until invalidateFile of its file or forgetFailures. A pointer handed out stays
// valid until its entry is erased: by invalidateFile, by a new version of the same
// procedural key, or with the cache.
//
// Threads: no lock; every call comes from the thread that builds frames. Buffers that
// cannot be created throw the context's rhi::VulkanError, and nothing is stored.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <orvane/assets/MeshData.h>
#include <orvane/assets/MeshPrimitive.h>
#include <orvane/frame/GpuMesh.h>
#include <orvane/render/Fwd.h>
#include <orvane/renderer/Export.h>

namespace orvane {
class AssetLibrary;
} // namespace orvane

namespace orvane::render {

class ORVANE_RENDERER_API MeshCache {
public:
    struct Procedural {
        std::uint64_t version = 0;
        GpuMesh mesh;
    };

    // Uploads the primitives.
    explicit MeshCache(RenderContext& context);
    ~MeshCache();

    MeshCache(const MeshCache&) = delete;
    MeshCache& operator=(const MeshCache&) = delete;

    // A value outside the four primitives gives the cube.
    const GpuMesh& primitive(MeshPrimitive primitive) const;
    // Null while the mesh is not available: unresolvable references (not recorded),
    // failed keys, and without `blocking` while the model is still loading. With
    // `blocking` the model is loaded on this thread when needed.
    const GpuMesh* asset(AssetLibrary& library, const std::string& reference, bool blocking);
    // The mesh stored under `key`, made with `build` when the stored version differs;
    // null when `build` gives no triangles, and an earlier entry then stays as it was.
    const GpuMesh* procedural(const std::string& key, std::uint64_t version, const std::function<MeshData()>& build);
    // Forgets the model meshes and failures of the file whose canonical key is
    // `fileKey` (keys "<fileKey>#<index>"); returns the number of uploaded meshes dropped.
    std::size_t invalidateFile(const std::string& fileKey);
    // Every failed mesh is tried again on its next request.
    void forgetFailures();

private:
    RenderContext& context_;
    std::array<GpuMesh, 4> primitives_;
    std::unordered_map<std::string, GpuMesh> meshes_;
    std::unordered_set<std::string> failed_;
    std::unordered_map<std::string, Procedural> generated_;
};

} // namespace orvane::render
