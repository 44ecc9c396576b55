/*
 * Answers which alpha cutoff and sidedness a mesh key's imported material has, reading the model
 * once per key and remembering the result for the current library.
 */
#include "ModelSurfaceCache.h"

#include <orvane/assets/AssetLibrary.h>
#include <orvane/assets/ImportedModel.h>

namespace orvane::render {
namespace {

// Follows key to model, mesh and material; whichever step fails, the default surface is returned
// instead of an error.
ModelSurface readModelSurface(AssetLibrary& library, const std::string& meshKey)
{
    ModelSurface surface;
    const auto ref = library.resolveMeshKey(meshKey);
    if (!ref) {
        return surface;
    }
    const auto model = library.model(ref->path);
    if (!model || *model == nullptr) {
        return surface;
    }
    const ImportedModel& imported = **model;
    if (ref->index < 0 || static_cast<std::size_t>(ref->index) >= imported.meshes.size()) {
        return surface;
    }
    const std::int32_t material = imported.meshes[static_cast<std::size_t>(ref->index)].material;
    if (material < 0 || static_cast<std::size_t>(material) >= imported.materials.size()) {
        return surface;
    }
    const ImportedMaterial& found = imported.materials[static_cast<std::size_t>(material)];
    surface.alphaCutoff = importedAlphaCutoff(found);
    surface.doubleSided = found.doubleSided;
    return surface;
}

} // namespace

ModelSurface ModelSurfaceCache::get(AssetLibrary& library, const std::string& meshKey)
{
    // Keys mean something only within one library, so a different library object empties the cache
    // first.
    if (&library != library_) {
        surfaces_.clear();
        library_ = &library;
    }
    if (const auto found = surfaces_.find(meshKey); found != surfaces_.end()) {
        return found->second;
    }
    const ModelSurface surface = readModelSurface(library, meshKey);
    // Default answers are stored too, so a key that failed is not resolved again until the library
    // changes.
    surfaces_.emplace(meshKey, surface);
    return surface;
}

} // namespace orvane::render
