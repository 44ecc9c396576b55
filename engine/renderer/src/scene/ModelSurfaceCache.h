#pragma once

// The surface flags of imported model meshes (alpha cut-off and two-sidedness, from
// the mesh's material), cached by mesh key text ("<model file>#<index>") for the one
// asset library they came from. Every failure (a key that does not resolve, a model
// that does not load, a mesh index out of range, a mesh without material) yields the
// default surface, which is cached like any other, so the library is asked once per
// key. A different library empties the cache first. Main thread only.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include <orvane/core/Fnv1a.h>
#include <orvane/renderer/Export.h>

namespace orvane {
class AssetLibrary;
} // namespace orvane

namespace orvane::render {

struct ModelSurface {
    float alphaCutoff = 0.0f; // 0: no cut-out
    bool doubleSided = false;
};

class ORVANE_RENDERER_API ModelSurfaceCache {
public:
    ModelSurface get(AssetLibrary& library, const std::string& meshKey);

private:
    struct KeyHash {
        std::size_t operator()(std::string_view key) const { return static_cast<std::size_t>(fnv1a(key)); }
    };

    std::unordered_map<std::string, ModelSurface, KeyHash> surfaces_;
    const AssetLibrary* library_ = nullptr;
};

} // namespace orvane::render
