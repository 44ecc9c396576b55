/*
 * Turns an imported model into entities: a root that carries the unit scale, one entity per node
 * below it, and further child entities where a node shows several meshes. Nodes are created in
 * index order, so that a parent's handle is already known when its child asks for it. When an
 * entity cannot be created, the work stops, the root is destroyed and the caller gets nullEntity.
 * Animator and world transforms come last, once the whole tree stands.
 */
#include <orvane/scene/ModelInstantiation.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include <orvane/assets/AssetLibrary.h>
#include <orvane/assets/EulerAngles.h>
#include <orvane/assets/ImportedModel.h>
#include <orvane/core/Uuid.h>
#include <orvane/scene/AnimationComponents.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>

namespace orvane {
namespace {

// Fully smooth surfaces render as a point highlight; keep a trace of roughness.
constexpr float kMinRoughness = 0.02f;

template <typename T>
bool inRange(std::int32_t index, const std::vector<T>& list)
{
    return index >= 0 && static_cast<std::size_t>(index) < list.size();
}

std::string textureKey(std::string_view modelKey, std::int32_t image)
{
    // A negative image index means no texture and gives an empty key.
    return image < 0 ? std::string() : AssetLibrary::textureKey(modelKey, image);
}

void applyMaterial(MeshRendererComponent& renderer, const ImportedMaterial& material, std::string_view modelKey)
{
    renderer.baseColor = glm::vec3(material.baseColor);
    renderer.metallic = material.metallic;
    renderer.roughness = std::max(material.roughness, kMinRoughness);
    renderer.emissive = material.emissive;
    // A black emissive colour gives strength 0, any other colour 1.
    renderer.emissiveStrength = glm::length(material.emissive) > 0.0f ? 1.0f : 0.0f;
    renderer.baseColorTexture = textureKey(modelKey, material.baseColorTexture);
    renderer.metallicRoughnessTexture = textureKey(modelKey, material.metallicRoughnessTexture);
    renderer.normalTexture = textureKey(modelKey, material.normalTexture);
    renderer.emissiveTexture = textureKey(modelKey, material.emissiveTexture);
    // An emissive texture switches the strength on even when the colour is black, which gave 0
    // above.
    if (material.emissiveTexture >= 0 && renderer.emissiveStrength == 0.0f) {
        renderer.emissiveStrength = 1.0f;
    }
}

// Precondition: meshIndex is in range for model.meshes, which createNodes checks before the call.
// A material index out of range is allowed and leaves the renderer's default material values.
void addMeshRenderer(Scene& scene, Entity target, const ImportedModel& model, std::int32_t meshIndex, std::int32_t skin,
                     std::string_view modelKey)
{
    const ImportedMesh& mesh = model.meshes[static_cast<std::size_t>(meshIndex)];
    auto& renderer = scene.registry().emplaceOrReplace<MeshRendererComponent>(target);
    renderer.meshAsset = AssetLibrary::meshKey(modelKey, meshIndex);
    if (inRange(mesh.material, model.materials)) {
        applyMaterial(renderer, model.materials[static_cast<std::size_t>(mesh.material)], modelKey);
    }
    // Both are needed: a node that names a skin, and a mesh that has skin data. With only one of
    // them the mesh is added without a SkinComponent.
    if (skin >= 0 && !mesh.data.skin.empty()) {
        scene.registry().emplaceOrReplace<SkinComponent>(target, SkinComponent{skin});
    }
}

// The imported meshes a node shows: its file mesh's group, or the index itself for
// a file mesh the model has no group for.
std::span<const std::int32_t> meshesOfNode(const ImportedModel& model, const std::int32_t& mesh)
{
    if (inRange(mesh, model.meshGroups)) {
        return model.meshGroups[static_cast<std::size_t>(mesh)];
    }
    // The span points at the caller's integer, so that must outlive it; node.mesh does, a
    // temporary would not.
    return {&mesh, 1};
}

// Creates the node entities under root; false when the scene ran out of room.
bool createNodes(Scene& scene, const ImportedModel& model, std::string_view modelKey, Entity root)
{
    // Indexed by node, and filled as the loop goes, so slots below i hold valid entities.
    std::vector<Entity> nodeEntities(model.nodes.size(), nullEntity);
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        const ImportedNode& node = model.nodes[i];
        // Only an earlier node can be a parent; anything else hangs under the model root.
        const bool hasParent = node.parent >= 0 && static_cast<std::size_t>(node.parent) < i;
        // For node 3, parent 1 gives nodeEntities[1]; parent 3 or 5 has no entity yet and gives
        // the root.
        const Entity parent = hasParent ? nodeEntities[static_cast<std::size_t>(node.parent)] : root;
        const Entity entity = scene.createEntity(node.name, Uuid::generate(), parent);
        if (isNull(entity)) {
            // The entities made so far are left in place; instantiateModel destroys the root after
            // a false result.
            return false;
        }
        nodeEntities[i] = entity;
        scene.registry().emplaceOrReplace<ModelNodeComponent>(entity, ModelNodeComponent{static_cast<std::int32_t>(i)});
        // Fetched without a check, so this relies on createEntity having added a
        // TransformComponent.
        auto& transform = scene.registry().get<TransformComponent>(entity);
        transform.position = node.translation;
        transform.rotation = eulerDegreesFromQuat(node.rotation);
        transform.scale = node.scale;

        if (node.mesh < 0) {
            continue;
        }
        const std::span<const std::int32_t> meshes = meshesOfNode(model, node.mesh);
        for (std::size_t j = 0; j < meshes.size(); ++j) {
            const std::int32_t meshIndex = meshes[j];
            if (!inRange(meshIndex, model.meshes)) {
                continue;
            }
            Entity target = entity;
            // A second renderer on the same entity would replace the first, so later meshes get
            // children of their own. Meshes 4, 7 and 9 put 4 on the node and 7 and 9 on two
            // children. The position in the list decides: if the first index is skipped as out of
            // range, the second still goes to a child.
            if (j > 0) {
                target = scene.createEntity(model.meshes[static_cast<std::size_t>(meshIndex)].name, Uuid::generate(),
                                            entity);
                if (isNull(target)) {
                    return false;
                }
            }
            addMeshRenderer(scene, target, model, meshIndex, node.skin, modelKey);
        }
    }
    return true;
}

} // namespace

Entity instantiateModel(Scene& scene, const ImportedModel& model, std::string_view modelKey, std::string_view rootName,
                        Entity parent)
{
    const Entity root = scene.createEntity(rootName, Uuid::generate(), parent);
    if (isNull(root)) {
        return nullEntity;
    }
    // Only the root is scaled, so node transforms keep the file's units: with unitScale 0.01, a
    // top node at x = 250 ends up 2.5 root units away.
    scene.registry().get<TransformComponent>(root).scale = glm::vec3(model.unitScale);
    if (!createNodes(scene, model, modelKey, root)) {
        scene.destroyEntity(root);
        return nullEntity;
    }
    if (!model.animations.empty()) {
        scene.registry().emplaceOrReplace<AnimatorComponent>(root).model = std::string(modelKey);
    }
    // Run once after all local transforms are set, rather than for each entity created.
    scene.updateWorldTransforms();
    return root;
}

} // namespace orvane
