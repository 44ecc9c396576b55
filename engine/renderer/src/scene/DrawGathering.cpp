/*
 * Turns terrains, foliage and mesh renderers into draw sources, then into objects and draw items,
 * in stages that hand their results on through DrawLists. The gathering steps store pointers into
 * the scene, the landscape entries and the cached meshes, so these must stay in place until
 * buildMeshDraws is done. prepareDraw writes only the slot of its own source, which lets it run in
 * chunks; texture, joint and list work follows on the calling thread. Draw items, decals and water
 * surfaces refer to objects by index, so later stages may append objects but must not reorder
 * them.
 */
#include "DrawGathering.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <orvane/assets/AssetLibrary.h>
#include <orvane/assets/LodSelection.h>
#include <orvane/assets/MaterialAsset.h>
#include <orvane/core/Fnv1a.h>
#include <orvane/core/JobSystem.h>
#include <orvane/frame/GpuMesh.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/scene/Foliage.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/TerrainData.h>
#include <orvane/scene/TerrainGeometry.h>
#include <orvane/scene/WaterMesh.h>
#include <orvane/scene/WorldComponents.h>

#include "LandscapeCache.h"
#include "SkinJoints.h"

namespace orvane::render {
namespace {

constexpr float kTerrainRoughness = 0.92f;
constexpr float kFoliageRoughness = 0.8f;
// Passed as patternOverride. Being non-negative, it wins over the pattern of the landscape entry's
// component in prepareDraw.
constexpr float kTerrainPattern = 3.0f;
constexpr int kWaterGridResolution = 256;
// Vertical margin of a water surface's culling box as a multiple of its wave height: waves of
// height 0.4 widen the box by 0.6 up and down.
constexpr float kWaveBoundsFactor = 1.5f;

glm::mat3 absolute(const glm::mat3& m)
{
    return glm::mat3(glm::abs(m[0]), glm::abs(m[1]), glm::abs(m[2]));
}

// Runs once per prepared object, possibly on several job threads at once, and only reads the
// settings. The list is searched linearly, so its length adds to the cost of each object.
bool highlighted(const RenderSettings& settings, Entity entity)
{
    return settings.highlightEntity == entity ||
           std::find(settings.highlightEntities.begin(), settings.highlightEntities.end(), entity) !=
               settings.highlightEntities.end();
}

// Null means that prepareDraw and resolveTextures take factors and maps from the mesh renderer
// component instead.
std::shared_ptr<const MaterialAsset> materialOf(const std::string& reference, AssetLibrary* assets)
{
    if (assets == nullptr || reference.empty()) {
        return nullptr;
    }
    return assets->material(reference);
}

// Each terrain becomes one source whose surface values live in its landscape entry, because the
// source needs a MeshRendererComponent to point to. The world matrix is pointed to in the
// registry, not copied.
void gatherTerrain(const DrawGatherInputs& in, DrawResources& resources, LandscapeCache& landscape,
                   const std::filesystem::path& root, std::vector<DrawSource>& sources)
{
    const Scene& scene = *in.scene;
    for (const Entity entity : scene.registry().view<TerrainComponent, WorldTransformComponent>()) {
        const auto& terrain = scene.registry().get<TerrainComponent>(entity);
        const auto& world = scene.registry().get<WorldTransformComponent>(entity);
        LandscapeEntry& entry = landscape.use(LandscapeCache::key(entity, scene, LandscapeKind::Terrain), in.frame);

        // The tiling is passed to the mesh builder, so its bits have to be part of the mesh
        // version; otherwise a changed tiling would keep the old mesh. The shift moves them away
        // from the low bits of the terrain key before the two are mixed.
        const std::uint64_t tiling = std::bit_cast<std::uint32_t>(terrain.textureTiling);
        const std::uint64_t version = terrainKey(terrain, root) ^ (tiling << 17);
        const GpuMesh* mesh =
            resources.procedural("terrain:" + scene.uuidOf(entity).toString(), version, [&terrain, &root] {
                return buildTerrainMesh(*terrainData(terrain, root), terrain.textureTiling);
            });
        if (mesh == nullptr) {
            continue;
        }
        entry.meshRenderer.baseColor = terrain.grassColor;
        entry.meshRenderer.roughness = kTerrainRoughness;
        entry.meshRenderer.baseColorTexture = terrain.texture;
        // The packed rock colour uses 24 bits, at most 16777215, and a float holds each integer up
        // to 16777216 exactly, so the conversion loses nothing. With no material set, the colour,
        // roughness and texture written to the entry above take effect.
        sources.push_back(DrawSource{entity, &entry.meshRenderer, &world.matrix, mesh, nullptr, kTerrainPattern,
                                     static_cast<float>(packRockColor(terrain.rockColor))});
    }
}

// Each foliage entity yields one source per instance, all sharing the mesh, the material and the
// entry's component. Only the instance matrices are cached between frames, as they are the part
// that is generated.
void gatherFoliage(const DrawGatherInputs& in, DrawResources& resources, LandscapeCache& landscape,
                   const std::filesystem::path& root, std::vector<DrawSource>& sources)
{
    const Scene& scene = *in.scene;
    AssetLibrary* assets = in.settings->assets;
    for (const Entity entity : scene.registry().view<FoliageComponent>()) {
        const auto& foliage = scene.registry().get<FoliageComponent>(entity);
        LandscapeEntry& entry = landscape.use(LandscapeCache::key(entity, scene, LandscapeKind::Foliage), in.frame);

        const std::uint64_t key = foliageKey(scene, entity, root);
        // The matrices are regenerated when the content key changes, or when the list's emptiness
        // disagrees with the count. The second test catches an entry whose list is still empty
        // although its key happens to match: a count of 500 with no instances regenerates, while a
        // count of 0 with no instances does not.
        if (entry.contentKey != key || entry.instances.empty() != (foliage.count == 0)) {
            entry.instances = foliageInstances(scene, entity, root);
            entry.contentKey = key;
        }
        // The surface fields are written again each frame, outside the key test, so a new colour
        // or material shows without generating the instances again.
        entry.meshRenderer.mesh = foliage.mesh;
        entry.meshRenderer.meshAsset = foliage.meshAsset;
        entry.meshRenderer.material = foliage.material;
        entry.meshRenderer.baseColor = foliage.color;
        entry.meshRenderer.roughness = kFoliageRoughness;

        const GpuMesh* mesh = resources.meshFor(entry.meshRenderer, assets, in.settings->waitForAssets);
        if (mesh == nullptr) {
            continue;
        }
        const std::shared_ptr<const MaterialAsset> material = materialOf(foliage.material, assets);
        // The loop variable must remain a reference: each source keeps the address of the matrix
        // inside entry.instances. That vector may therefore not be resized or replaced until the
        // sources have been prepared.
        for (const glm::mat4& instance : entry.instances) {
            sources.push_back(DrawSource{entity, &entry.meshRenderer, &instance, mesh, material, -1.0f, 0.0f});
        }
    }
}

// Adds one source per visible mesh renderer, pointing straight at the component and its world
// matrix in the registry. Components must not be added or removed while the sources are in use,
// since that can move them.
void gatherMeshRenderers(const DrawGatherInputs& in, DrawResources& resources, std::vector<DrawSource>& sources)
{
    const Scene& scene = *in.scene;
    AssetLibrary* assets = in.settings->assets;
    scene.registry().view<MeshRendererComponent, WorldTransformComponent>().each(
        [&](Entity entity, const MeshRendererComponent& meshRenderer, const WorldTransformComponent& world) {
            // A renderer that is switched off yields no source at all, so it casts no shadow
            // either. This differs from frustum culling, where keepCulledObjects can retain the
            // object as a shadow caster.
            if (!meshRenderer.visible) {
                return;
            }
            const GpuMesh* mesh = resources.meshFor(meshRenderer, assets, in.settings->waitForAssets);
            if (mesh == nullptr) {
                return;
            }
            sources.push_back(DrawSource{entity, &meshRenderer, &world.matrix, mesh,
                                         materialOf(meshRenderer.material, assets), -1.0f, 0.0f});
        });
}

// FNV-1a of the mesh's address, then each word of the world matrix folded in.
std::uint64_t drawStateHash(const GpuMesh* mesh, const glm::mat4& world)
{
    // The hash works on bit patterns, so any changed bit of the matrix feeds into it, even the
    // sign of a zero. Because the mesh enters by address, the value has meaning only within the
    // running process. prepareDraw passes the selected detail level, so a switch of level changes
    // the mesh input too.
    std::uint64_t hash = kFnv1aOffsetBasis;
    const auto address = static_cast<std::uint64_t>(std::bit_cast<std::uintptr_t>(mesh));
    for (int byte = 0; byte < 8; ++byte) {
        hash = fnv1aStep(hash, static_cast<std::uint8_t>(address >> (8 * byte)));
    }
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            hash = (hash * kFnv1aPrime) ^ std::bit_cast<std::uint32_t>(world[column][row]);
        }
    }
    return hash;
}

// World bounds, visibility, and the object record, detail level and state hash of a
// source that gets an object.
void prepareDraw(const DrawGatherInputs& in, const DrawSource& source, PreparedDraw& out)
{
    const glm::mat4& world = *source.world;
    const Aabb& bounds = source.mesh->bounds;
    const glm::vec3 centre = (bounds.min + bounds.max) * 0.5f;
    const glm::vec3 extents = (bounds.max - bounds.min) * 0.5f;
    out.centre = glm::vec3(world * glm::vec4(centre, 1.0f));
    // Taking absolute values of the rotation and scale gives the axis-aligned box that encloses
    // the transformed one. Half extents of (2, 1, 0.5) turned by 90 degrees about Y become (0.5,
    // 1, 2); without the absolute values, terms of opposite sign could cancel and shrink the box.
    out.halfExtents = absolute(glm::mat3(world)) * extents;
    // Skinned meshes pass without a test, since their joints can carry vertices outside the box
    // computed from the mesh bounds.
    out.visible = !in.settings->frustumCulling || source.mesh->skinned() ||
                  in.frustum.intersectsAabb(out.centre, out.halfExtents);
    // The remaining fields of the slot may still hold values from an earlier frame after this
    // return, because the prepared list is resized but not cleared. buildMeshDraws skips such
    // sources by the same condition, so the two tests must stay in step.
    if (!out.visible && !in.keepCulledObjects) {
        return;
    }

    const MeshRendererComponent& surface = *source.meshRenderer;
    GpuObject object;
    object.world = world;
    // The inverse transpose keeps normals perpendicular to the surface under uneven scaling. With
    // a scale of (2, 1, 1) the x part of a normal is halved where the x part of a position is
    // doubled.
    object.normalMatrix = glm::mat4(glm::transpose(glm::inverse(glm::mat3(world))));
    // The pattern is settled in three steps, the later one winning: the component's value, the
    // material's if there is one, and then a non-negative override from the source.
    float pattern = static_cast<float>(static_cast<std::int32_t>(surface.pattern));
    if (const MaterialAsset* material = source.material.get()) {
        object.baseColorMetallic = glm::vec4(material->baseColor, material->metallic);
        object.emissiveRoughness = glm::vec4(material->emissive * material->emissiveStrength, material->roughness);
        pattern = static_cast<float>(material->pattern);
    } else {
        object.baseColorMetallic = glm::vec4(surface.baseColor, surface.metallic);
        object.emissiveRoughness = glm::vec4(surface.emissive * surface.emissiveStrength, surface.roughness);
    }
    if (source.patternOverride >= 0.0f) {
        pattern = source.patternOverride;
    }
    // For skinned meshes buildMeshDraws later overwrites z and w with the joint offset and a flag,
    // so patternParam reaches the object only for meshes without skinning.
    object.params =
        glm::vec4(highlighted(*in.settings, source.entity) ? 1.0f : 0.0f, pattern, source.patternParam, 0.0f);
    out.object = object;

    const GpuMesh* mesh = source.mesh;
    out.detail = 0;
    // A bias of zero or less switches detail selection off and keeps the base mesh. Coverage is
    // judged from the length of the half extents, the radius of a sphere around the box, and the
    // distance from the camera to its centre.
    if (!mesh->lods.empty() && in.settings->lodBias > 0.0f) {
        const CameraView& camera = *in.camera;
        const float coverage =
            screenCoverage(glm::length(out.halfExtents), glm::length(out.centre - camera.position), camera.fovY);
        out.detail = selectLod(coverage, static_cast<std::int32_t>(mesh->lods.size()), in.settings->lodBias);
        mesh = &mesh->level(out.detail);
    }
    out.level = mesh;
    out.stateHash = drawStateHash(mesh, world);
}

// Fills the four texture slots in the order base colour, metallic-roughness, emissive, normal.
// Colour maps are requested as sRGB and data maps as linear. When a material is present its empty
// references stay empty: they do not fall back to the component's maps.
void resolveTextures(const DrawSource& source, DrawResources& resources, AssetLibrary& assets, bool wait,
                     GpuObject& object)
{
    const MaterialAsset* material = source.material.get();
    const MeshRendererComponent& surface = *source.meshRenderer;
    const auto index = [&](const std::string& reference, bool srgb) {
        return reference.empty() ? kInvalidBindlessIndex : resources.textureIndex(assets, reference, srgb, wait);
    };
    if (material != nullptr) {
        object.textures =
            glm::uvec4(index(material->baseColorTexture, true), index(material->metallicRoughnessTexture, false),
                       index(material->emissiveTexture, true), index(material->normalTexture, false));
    } else {
        object.textures =
            glm::uvec4(index(surface.baseColorTexture, true), index(surface.metallicRoughnessTexture, false),
                       index(surface.emissiveTexture, true), index(surface.normalTexture, false));
    }
}

// Draws of equal skinning, flags and mesh together, the skinned ones last.
bool drawOrderLess(const DrawItem& a, const DrawItem& b)
{
    const bool skinnedA = a.mesh->skinned();
    const bool skinnedB = b.mesh->skinned();
    if (skinnedA != skinnedB) {
        return skinnedB;
    }
    if (a.flags != b.flags) {
        return a.flags < b.flags;
    }
    // std::less gives a consistent total order even for pointers to unrelated objects, which the
    // plain operator does not guarantee and which sorting depends on.
    return std::less<const GpuMesh*>()(a.mesh, b.mesh);
}

// Lays out the objects so that sources with equal base meshes occupy neighbouring indices, then
// builds the items pointing at them. It runs serially because it appends to shared lists and calls
// DrawResources. The neighbouring indices are what lets mergeInstances join items later.
void buildMeshDraws(const DrawGatherInputs& in, DrawResources& resources, DrawLists& lists, SceneDrawStats& stats)
{
    const RenderSettings& settings = *in.settings;
    AssetLibrary* assets = settings.assets;

    // Sorting by (skinned, mesh, source index) keeps gathering order among equal meshes
    // without the buffer a stable sort would allocate.
    lists.order.resize(lists.sources.size());
    for (std::uint32_t i = 0; i < lists.order.size(); ++i) {
        lists.order[i] = DrawOrderKey{lists.sources[i].mesh->skinned(), lists.sources[i].mesh, i};
    }
    std::sort(lists.order.begin(), lists.order.end(), [](const DrawOrderKey& a, const DrawOrderKey& b) {
        if (a.skinned != b.skinned) {
            return b.skinned;
        }
        if (a.mesh != b.mesh) {
            return std::less<const GpuMesh*>()(a.mesh, b.mesh);
        }
        return a.source < b.source;
    });

    for (const DrawOrderKey& key : lists.order) {
        const std::uint32_t i = key.source;
        const DrawSource& source = lists.sources[i];
        const PreparedDraw& prepared = lists.prepared[i];
        // A culled source is counted here even if it is then kept for shadows, so culledObjects is
        // not the number of sources without an object.
        if (!prepared.visible) {
            ++stats.culledObjects;
            if (!in.keepCulledObjects) {
                continue;
            }
        }
        // The reference stays valid for the rest of this pass, as nothing else is appended to the
        // object list before the next pass.
        GpuObject& object = lists.objects.emplace_back(prepared.object);
        if (prepared.visible && assets != nullptr) {
            resolveTextures(source, resources, *assets, settings.waitForAssets, object);
        }

        const bool skinned = source.mesh->skinned();
        if (skinned) {
            // The offset has to be read before the joints are appended: if the list already holds
            // 40 matrices, this mesh starts at 40. The w component records whether
            // appendSkinJoints reported success.
            object.params.z = static_cast<float>(lists.joints.size());
            const bool appended =
                appendSkinJoints(*in.scene, source.entity, *source.meshRenderer, assets, lists.joints);
            object.params.w = appended ? 1.0f : 0.0f;
        }
        if (prepared.detail >= 1 && prepared.visible) {
            ++stats.reducedDetailObjects;
        }

        const MeshRendererComponent& surface = *source.meshRenderer;
        float cutoff = surface.alphaCutoff;
        bool twoSided = surface.doubleSided;
        // The model's cutoff applies only when the component leaves its own negative, whereas
        // either side can make the surface double-sided. With a model cutoff of 0.5, a component
        // value of -1 gives 0.5, but a component value of 0 stays 0 and the surface is not masked.
        if (!surface.meshAsset.empty() && assets != nullptr) {
            const ModelSurface model = resources.modelSurface(*assets, surface.meshAsset);
            if (cutoff < 0.0f) {
                cutoff = model.alphaCutoff;
            }
            twoSided = twoSided || model.doubleSided;
        }
        // Masking needs a base colour texture index as well as a positive cutoff; without one the
        // stored cutoff is 0 and the masked flag stays off.
        const bool masked = cutoff > 0.0f && object.textures.x != kInvalidBindlessIndex;
        object.surface = glm::vec4(masked ? cutoff : 0.0f, twoSided ? 1.0f : 0.0f, 0.0f, 0.0f);

        DrawItem item;
        item.mesh = prepared.level;
        // The index of the object just appended. Anything that appended another object in between
        // would make the item point at the wrong one.
        item.firstInstance = static_cast<std::uint32_t>(lists.objects.size() - 1);
        item.centre = prepared.centre;
        item.halfExtents = prepared.halfExtents;
        item.casterId = toIntegral(source.entity);
        item.stateHash = prepared.stateHash;
        // Skinned items carry no flags, so they sort by mesh alone. Their cutoff and double-sided
        // values are still stored in object.surface.
        item.flags =
            skinned ? 0 : static_cast<std::uint8_t>((twoSided ? kDrawTwoSided : 0) | (masked ? kDrawAlphaMasked : 0));
        // The vector comparison is true as soon as one of the four indices differs from the
        // invalid one.
        item.materialTextures = object.textures != glm::uvec4(kInvalidBindlessIndex);
        if (prepared.visible) {
            lists.visible.push_back(item);
        }
        // With keepCulledObjects set, each object gets a caster item, so a visible one appears in
        // both lists.
        if (in.keepCulledObjects) {
            lists.shadowCasters.push_back(item);
        }
    }
    // Mostly already in order (one pipeline variant): then there is nothing to move.
    for (std::vector<DrawItem>* list : {&lists.visible, &lists.shadowCasters}) {
        // The order can be broken because items compare by flags and detail level, while the
        // objects were laid out by base mesh. A stable sort keeps firstInstance rising among equal
        // items, which mergeInstances needs to recognise runs.
        if (!std::is_sorted(list->begin(), list->end(), drawOrderLess)) {
            std::stable_sort(list->begin(), list->end(), drawOrderLess);
        }
    }
}

// Each surviving decal adds an object and records its index. Culled decals leave no object and are
// not counted in the statistics.
void gatherDecals(const DrawGatherInputs& in, DrawResources& resources, DrawLists& lists)
{
    const Scene& scene = *in.scene;
    AssetLibrary* assets = in.settings->assets;
    scene.registry().view<DecalComponent, WorldTransformComponent>().each(
        [&](Entity, const DecalComponent& decal, const WorldTransformComponent& transform) {
            const glm::mat4& world = transform.matrix;
            const glm::vec3 centre(world[3]);
            // Half the summed absolute axes bound a unit cube centred on the decal's origin: a
            // scale of (2, 1, 4) without rotation gives (1, 0.5, 2).
            const glm::vec3 halfExtents =
                0.5f * (glm::abs(glm::vec3(world[0])) + glm::abs(glm::vec3(world[1])) + glm::abs(glm::vec3(world[2])));
            if (in.settings->frustumCulling && !in.frustum.intersectsAabb(centre, halfExtents)) {
                return;
            }
            GpuObject object;
            object.world = world;
            // For decals this field holds the full inverse, which takes world positions into the
            // decal's own space, instead of a matrix for normals.
            object.normalMatrix = glm::inverse(world);
            object.baseColorMetallic = glm::vec4(decal.color, std::clamp(decal.opacity, 0.0f, 1.0f));
            if (!decal.decalTexture.empty() && assets != nullptr) {
                object.textures.x =
                    resources.textureIndex(*assets, decal.decalTexture, true, in.settings->waitForAssets);
            }
            // The index is taken before the push, so it names the object added on the next line;
            // swapping the two would be off by one.
            lists.decals.push_back(static_cast<std::uint32_t>(lists.objects.size()));
            lists.objects.push_back(object);
        });
}

void gatherWater(const DrawGatherInputs& in, DrawResources& resources, DrawLists& lists)
{
    const Scene& scene = *in.scene;
    scene.registry().view<WaterComponent, WorldTransformComponent>().each(
        [&](Entity, const WaterComponent& water, const WorldTransformComponent& transform) {
            glm::mat4 surface = transform.matrix;
            // Width and length scale only the local x and z axes of the copied matrix, so one
            // shared grid serves water surfaces of different sizes. The y axis is left alone.
            surface[0] *= water.width;
            surface[2] *= water.length;
            const glm::vec3 centre(surface[3]);
            const glm::vec3 halfExtents = 0.5f * (glm::abs(glm::vec3(surface[0])) + glm::abs(glm::vec3(surface[2]))) +
                                          glm::vec3(0.0f, kWaveBoundsFactor * water.waveHeight, 0.0f);
            if (in.settings->frustumCulling && !in.frustum.intersectsAabb(centre, halfExtents)) {
                return;
            }
            // The grid is requested when the first water surface survives culling, so a frame
            // without one leaves waterMesh null.
            if (lists.waterMesh == nullptr) {
                lists.waterMesh = resources.procedural("water:grid", kWaterGridResolution,
                                                       [] { return buildWaterGrid(kWaterGridResolution); });
                if (lists.waterMesh == nullptr) {
                    return;
                }
            }
            GpuObject object;
            object.world = surface;
            // Water reuses the object's material fields: shallow and deep colour take the places
            // of base colour and emission, and params holds the wave settings and clarity.
            object.baseColorMetallic = glm::vec4(water.shallowColor, 0.0f);
            object.emissiveRoughness = glm::vec4(water.deepColor, 0.0f);
            object.params = glm::vec4(water.waveHeight, water.waveLength, water.waveSpeed, water.clarity);
            lists.water.push_back(static_cast<std::uint32_t>(lists.objects.size()));
            lists.objects.push_back(object);
        });
}

} // namespace

// The square root gives dark values more of the 255 steps than a linear scale would. A channel of
// 0.25 becomes 0.5 x 255 = 127.5 and is stored as 128.
std::uint32_t packRockColor(const glm::vec3& color)
{
    const auto channel = [](float c) {
        return static_cast<std::uint32_t>(std::lround(std::sqrt(std::clamp(c, 0.0f, 1.0f)) * 255.0f));
    };
    return channel(color.r) | (channel(color.g) << 8) | (channel(color.b) << 16);
}

// Compacts the list in place; kept never passes i, so no unread item is overwritten. Incoming
// items must stand for one instance each, because a merge adds exactly one. Equal items at objects
// 4, 5, 6 and 8 become one item of three instances at 4 and another at 8, since 4 + 3 is not 8. A
// merged item keeps the bounds, casterId and stateHash of the first in its run.
void mergeInstances(std::vector<DrawItem>& items)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (kept > 0) {
            DrawItem& last = items[kept - 1];
            if (last.mesh == items[i].mesh && last.flags == items[i].flags &&
                last.firstInstance + last.instanceCount == items[i].firstInstance) {
                ++last.instanceCount;
                last.materialTextures = last.materialTextures || items[i].materialTextures;
                continue;
            }
        }
        items[kept++] = items[i];
    }
    items.resize(kept);
}

void gatherDraws(const DrawGatherInputs& in, DrawResources& resources, LandscapeCache& landscape, DrawLists& lists,
                 SceneDrawStats& stats)
{
    lists.objects.clear();
    lists.joints.clear();
    lists.visible.clear();
    lists.shadowCasters.clear();
    lists.decals.clear();
    lists.water.clear();
    lists.waterMesh = nullptr;
    lists.sources.clear();

    AssetLibrary* assets = in.settings->assets;
    const std::filesystem::path root = assets != nullptr ? assets->root() : std::filesystem::path();
    gatherTerrain(in, resources, landscape, root, lists.sources);
    gatherFoliage(in, resources, landscape, root, lists.sources);
    // Pruning waits until terrains and foliage have both called use with this frame's number,
    // because their sources now point into those entries.
    landscape.prune(in.frame);
    gatherMeshRenderers(in, resources, lists.sources);

    const std::size_t count = lists.sources.size();
    lists.prepared.resize(count);
    // Each index reads its own source and writes its own slot, so chunks need no locking. The list
    // must have its final size before this runs.
    const auto prepare = [&in, &lists](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            prepareDraw(in, lists.sources[i], lists.prepared[i]);
        }
    };
    // The results are read right after this call, so it has to return only when the chunks are
    // finished.
    if (in.jobs != nullptr) {
        in.jobs->parallelFor(count, kDrawPrepareGrain, prepare);
    } else {
        prepare(0, count);
    }

    // Covers the mesh objects only. Decals and water may grow the list further, which is harmless
    // because they are recorded by index.
    lists.objects.reserve(count);
    buildMeshDraws(in, resources, lists, stats);
    gatherDecals(in, resources, lists);
    gatherWater(in, resources, lists);

    if (lists.objects.empty()) {
        lists.objects.emplace_back();
    }
    // The identity is added after the joint offsets have been taken, so it shifts none of them.
    if (lists.joints.empty()) {
        lists.joints.emplace_back(1.0f);
    }
    // Both statistics are taken before merging, while each visible object still has an item of its
    // own; afterwards the list size would count draws instead.
    stats.visibleObjects += static_cast<std::uint32_t>(lists.visible.size());
    for (const DrawItem& item : lists.visible) {
        stats.triangles += item.mesh->indexCount / 3;
    }
    mergeInstances(lists.visible);
}

} // namespace orvane::render
