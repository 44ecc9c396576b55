#pragma once

// How a scene's renderable components become the frame's object list and draw lists:
// terrains, foliage instances and visible mesh renderers become draw sources; the
// sources are prepared in parallel (world bounds, frustum test, object record,
// detail level),
// ordered so equal meshes lie together, given their texture indices, skin joints,
// detail levels and surface flags, and each becomes one GpuObject and one DrawItem in
// the visible list, the shadow-caster list or both. Decals and water surfaces follow
// as objects of their own with their own index lists.
//
// Gathering reaches the GPU caches only through DrawResources, so it can run on
// meshes made without a GPU. It runs on the calling thread except the preparation,
// which runs on `jobs` in chunks of kDrawPrepareGrain (on the calling thread alone
// when `jobs` is null); the preparation only reads the scene, the settings and the
// frustum. Missing assets are no error: the item is skipped or drawn without them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <orvane/assets/MeshData.h>
#include <orvane/frame/DrawItem.h>
#include <orvane/frame/Frustum.h>
#include <orvane/frame/GpuObject.h>
#include <orvane/frame/SceneDrawStats.h>
#include <orvane/renderer/Export.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/Entity.h>
#include <orvane/scene/Fwd.h>

#include "ModelSurfaceCache.h"

namespace orvane {
class AssetLibrary;
class JobSystem;
struct MaterialAsset;
struct MeshRendererComponent;
} // namespace orvane

namespace orvane::render {

class LandscapeCache;
struct RenderSettings;

inline constexpr std::size_t kDrawPrepareGrain = 512;

// What gathering asks of the GPU caches and the model surfaces.
class DrawResources {
public:
    virtual ~DrawResources() = default;
    // The GPU mesh of a mesh renderer: its primitive, or its meshAsset's mesh (null
    // without an asset library, while loading without `wait`, or when it failed).
    virtual const GpuMesh* meshFor(const MeshRendererComponent& meshRenderer, AssetLibrary* assets, bool wait) = 0;
    // A generated mesh by key and version (MeshCache::procedural); null without triangles.
    virtual const GpuMesh* procedural(const std::string& key, std::uint64_t version,
                                      const std::function<MeshData()>& build) = 0;
    // The bindless index of a named texture; kInvalidBindlessIndex when it is not available.
    virtual std::uint32_t textureIndex(AssetLibrary& assets, const std::string& reference, bool srgb, bool wait) = 0;
    virtual ModelSurface modelSurface(AssetLibrary& assets, const std::string& meshKey) = 0;
};

// One renderable instance found in the scene.
struct DrawSource {
    Entity entity = nullEntity;
    const MeshRendererComponent* meshRenderer = nullptr; // the component, or a landscape entry's copy
    const glm::mat4* world = nullptr;
    const GpuMesh* mesh = nullptr; // the base mesh
    std::shared_ptr<const MaterialAsset> material; // replaces the component's factors and maps
    float patternOverride = -1.0f; // negative: none
    float patternParam = 0.0f;
};

// One source after the parallel preparation: its bounds and visibility, and for a
// source that gets an object its record, the detail level to draw and its state hash.
struct PreparedDraw {
    glm::vec3 centre{0.0f};
    glm::vec3 halfExtents{0.0f};
    bool visible = false;
    const GpuMesh* level = nullptr; // the source's mesh or one of its coarser levels
    std::int32_t detail = 0; // the level's number, 0 for the mesh itself
    std::uint64_t stateHash = 0;
    GpuObject object;
};

// Where a source goes in the object list: skinned meshes last, equal meshes together,
// otherwise in gathering order.
struct DrawOrderKey {
    bool skinned = false;
    const GpuMesh* mesh = nullptr;
    std::uint32_t source = 0;
};

struct DrawGatherInputs {
    const Scene* scene = nullptr;
    const CameraView* camera = nullptr;
    const RenderSettings* settings = nullptr;
    Frustum frustum;
    // Culled sources keep an object and a shadow-caster item (sun shadows or local
    // shadow views present).
    bool keepCulledObjects = false;
    std::uint64_t frame = 0; // the scene renderer's frame counter, for the landscape cache
    JobSystem* jobs = nullptr; // preparation runs here; null: on the calling thread
};

// The frame's draw data. Kept between frames by its owner so the lists keep their
// capacity; gatherDraws clears them first.
struct DrawLists {
    std::vector<GpuObject> objects; // at least one (a default object)
    std::vector<glm::mat4> joints; // at least one (the identity)
    std::vector<DrawItem> visible; // instances merged
    std::vector<DrawItem> shadowCasters; // not merged
    std::vector<std::uint32_t> decals; // object indices
    std::vector<std::uint32_t> water; // object indices
    const GpuMesh* waterMesh = nullptr; // the shared water grid when a water surface survived

    // Scratch of the gathering, kept for its capacity.
    std::vector<DrawSource> sources;
    std::vector<PreparedDraw> prepared;
    std::vector<DrawOrderKey> order;
};

// Fills `lists` and adds culledObjects, reducedDetailObjects, visibleObjects and
// triangles to `stats`.
ORVANE_RENDERER_API void gatherDraws(const DrawGatherInputs& inputs, DrawResources& resources,
                                     LandscapeCache& landscape, DrawLists& lists, SceneDrawStats& stats);

// Replaces runs of items of one mesh and equal flags whose objects follow each other
// by one item of the run's length, which reads material textures when one of the
// run's items does.
ORVANE_RENDERER_API void mergeInstances(std::vector<DrawItem>& items);

// round(sqrt(clamp(c, 0, 1)) x 255) per channel, as r | g << 8 | b << 16.
ORVANE_RENDERER_API std::uint32_t packRockColor(const glm::vec3& color);

} // namespace orvane::render
