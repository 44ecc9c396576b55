/*
 * Turns meshes in memory into GPU buffers and keeps them for reuse. Primitives are uploaded in the
 * constructor, library meshes on first request under their canonical key, and generated meshes
 * whenever their version changes. asset also remembers keys that failed, so a broken mesh is not
 * loaded again until invalidateFile or forgetFailures clears it. Returned pointers and references
 * lead into the cache's own storage, so a caller must not keep one past the removal of its entry.
 */
#include <orvane/render/MeshCache.h>

#include <cstddef>
#include <span>
#include <utility>

#include <fmt/format.h>

#include <orvane/assets/AssetLibrary.h>
#include <orvane/assets/ImportedModel.h>
#include <orvane/assets/MeshLod.h>
#include <orvane/assets/Primitives.h>
#include <orvane/core/Log.h>
#include <orvane/render/RenderContext.h>

#include "GpuMeshUpload.h"

namespace orvane::render {
namespace {

constexpr int kMeshLodLevels = 3;
constexpr std::size_t kMeshLodMinTriangles = 256;

// Gives a view of the vector's memory without copying, so the vector must outlive the span.
template <typename T>
std::span<const std::byte> meshBytes(const std::vector<T>& values)
{
    return std::as_bytes(std::span<const T>(values));
}

// Primitives and imported meshes ask for placed buffers; procedural ones, which are replaced when
// their version changes, do not.
gpu::BufferHandle meshVertexBuffer(RenderContext& context, const MeshData& mesh, const std::string& name, bool placed)
{
    return context.createBuffer(meshBytes(mesh.vertices), true, false, (name + ".vertices").c_str(), placed);
}

gpu::BufferHandle meshIndexBuffer(RenderContext& context, const std::vector<std::uint32_t>& indices,
                                  const std::string& name, bool placed)
{
    return context.createBuffer(meshBytes(indices), false, true, name.c_str(), placed);
}

} // namespace

GpuMesh uploadImportedMesh(RenderContext& context, const ImportedMesh& imported)
{
    const MeshData& data = imported.data;
    const std::string& name = imported.name;
    GpuMesh mesh;
    mesh.vertexBuffer = meshVertexBuffer(context, data, name, true);
    mesh.indexBuffer = meshIndexBuffer(context, data.indices, name + ".indices", true);
    mesh.indexCount = static_cast<std::uint32_t>(data.indices.size());
    mesh.bounds = data.bounds;
    // A skin list of another length than the vertex list cannot be indexed per
    // vertex: the mesh is drawn unskinned.
    if (!data.skin.empty() && data.skin.size() == data.vertices.size()) {
        mesh.skinBuffer = context.createBuffer(meshBytes(data.skin), true, false, (name + ".skin").c_str(), true);
    }
    const std::vector<MeshLod> levels = buildLods(data, kMeshLodLevels, kMeshLodMinTriangles);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // A coarser level has its own index buffer but shares the vertex and skin buffers, so its
        // indices must refer to the full mesh's vertex list.
        GpuMesh lod;
        lod.vertexBuffer = mesh.vertexBuffer;
        lod.skinBuffer = mesh.skinBuffer;
        // The full mesh counts as level 0, so the first coarser level is named lod1.
        lod.indexBuffer =
            meshIndexBuffer(context, levels[i].indices, fmt::format("{}.lod{}.indices", name, i + 1), true);
        lod.indexCount = static_cast<std::uint32_t>(levels[i].indices.size());
        lod.bounds = mesh.bounds;
        mesh.lods.push_back(std::move(lod));
    }
    return mesh;
}

MeshCache::MeshCache(RenderContext& context) : context_(context)
{
    // The array position is the enum value, so the primitives must be numbered from 0 without gaps
    // for primitive() to find them.
    for (std::size_t p = 0; p < primitives_.size(); ++p) {
        const auto kind = static_cast<MeshPrimitive>(p);
        const MeshData data = makePrimitive(kind);
        const std::string name(toString(kind));
        GpuMesh& mesh = primitives_[p];
        mesh.vertexBuffer = meshVertexBuffer(context_, data, name, true);
        mesh.indexBuffer = meshIndexBuffer(context_, data.indices, name + ".indices", true);
        mesh.indexCount = static_cast<std::uint32_t>(data.indices.size());
        mesh.bounds = data.bounds;
    }
    log::debug("Renderer", "uploaded {} primitive meshes", primitives_.size());
}

MeshCache::~MeshCache() = default;

const GpuMesh& MeshCache::primitive(MeshPrimitive primitive) const
{
    // The signed conversion lets one test catch negative and too large values alike; both fall
    // back to the cube.
    const auto index = static_cast<std::int32_t>(primitive);
    if (index < 0 || index >= static_cast<std::int32_t>(primitives_.size())) {
        return primitives_[static_cast<std::size_t>(MeshPrimitive::Cube)];
    }
    return primitives_[static_cast<std::size_t>(index)];
}

// Null means a reference without a key, a load still pending, or a failure. Only failures are
// recorded, a mesh without triangles among them, so the other two cases are tried anew on the next
// call.
const GpuMesh* MeshCache::asset(AssetLibrary& library, const std::string& reference, bool blocking)
{
    // Looking up by canonical key lets references that resolve to the same key share one upload.
    const Result<std::string> key = library.canonicalKey(reference);
    if (!key) {
        return nullptr;
    }
    if (const auto found = meshes_.find(*key); found != meshes_.end()) {
        return &found->second;
    }
    if (failed_.contains(*key)) {
        return nullptr;
    }

    const ImportedMesh* imported = nullptr;
    if (blocking) {
        const Result<const ImportedMesh*> loaded = library.mesh(reference);
        if (loaded) {
            imported = *loaded;
        }
    } else {
        const AssetRequest<ImportedMesh> request = library.requestMesh(reference);
        // Must return before the null check below, which would record an unfinished load as a
        // failure.
        if (request.status == AssetRequest<ImportedMesh>::Status::Pending) {
            return nullptr;
        }
        imported = request.value;
    }
    if (imported == nullptr) {
        failed_.insert(*key);
        return nullptr;
    }
    const MeshData& data = imported->data;
    if (data.indices.empty()) {
        log::warn("Renderer", "mesh '{}' has no triangles", reference);
        failed_.insert(*key);
        return nullptr;
    }

    GpuMesh mesh = uploadImportedMesh(context_, *imported);
    log::debug("Renderer", "uploaded mesh '{}' ({} triangles, {} levels of detail)", reference, mesh.indexCount / 3,
               mesh.lods.size());
    return &meshes_.insert_or_assign(*key, std::move(mesh)).first->second;
}

const GpuMesh* MeshCache::procedural(const std::string& key, std::uint64_t version,
                                     const std::function<MeshData()>& build)
{
    // Both key and version must match; a new version under a known key runs build again.
    if (const auto found = generated_.find(key); found != generated_.end() && found->second.version == version) {
        return &found->second.mesh;
    }
    const MeshData data = build();
    // An empty result is not remembered: build runs again on the next call, and an older version
    // stored under this key stays in place.
    if (data.indices.empty()) {
        return nullptr;
    }
    GpuMesh mesh;
    mesh.vertexBuffer = meshVertexBuffer(context_, data, key, false);
    mesh.indexBuffer = meshIndexBuffer(context_, data.indices, key + ".indices", false);
    mesh.indexCount = static_cast<std::uint32_t>(data.indices.size());
    mesh.bounds = data.bounds;
    // Finds the older version's entry or makes a new one, so each key holds one version at a time.
    Procedural& entry = generated_[key];
    entry.version = version;
    entry.mesh = std::move(mesh);
    return &entry.mesh;
}

std::size_t MeshCache::invalidateFile(const std::string& fileKey)
{
    // The "#" ends the file part of the key, so "rock" matches "rock#0" but not "rocks#0".
    // Failures are dropped as well, so a changed file gets another try, but the returned count
    // covers uploaded meshes only.
    const std::string prefix = fileKey + "#";
    std::erase_if(failed_, [&](const std::string& key) { return key.starts_with(prefix); });
    return std::erase_if(meshes_, [&](const auto& entry) { return entry.first.starts_with(prefix); });
}

void MeshCache::forgetFailures()
{
    failed_.clear();
}

} // namespace orvane::render
