/*
 * Poses one skinned mesh from the scene's entity transforms. The skin is looked up first, then a
 * climb from the mesh entity finds where its model hangs, and one walk below that point maps model
 * node indices to entities. The joint loop reads that map by index, so the matrices follow the
 * skin's joint order. They are appended to the caller's vector, whose earlier entries stay.
 */
#include "SkinJoints.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <glm/matrix.hpp>

#include <orvane/assets/AssetLibrary.h>
#include <orvane/assets/ImportedModel.h>
#include <orvane/scene/AnimationComponents.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>

namespace orvane::render {
namespace {

// Every lookup that fails gives null, which appendSkinJoints answers with its single identity. The
// result points into the model's own skins, so it holds only while that model stays alive and
// unchanged.
const ImportedSkin* skinOf(const Scene& scene, Entity entity, const MeshRendererComponent& meshRenderer,
                           AssetLibrary& assets)
{
    const auto* skin = scene.registry().tryGet<SkinComponent>(entity);
    if (skin == nullptr || skin->skin < 0) {
        return nullptr;
    }
    const auto ref = assets.resolveMeshKey(meshRenderer.meshAsset);
    if (!ref) {
        return nullptr;
    }
    const auto model = assets.model(ref->path);
    if (!model || *model == nullptr || static_cast<std::size_t>(skin->skin) >= (*model)->skins.size()) {
        return nullptr;
    }
    return &(*model)->skins[static_cast<std::size_t>(skin->skin)];
}

// The entity of each model node below `root` (the scene's roots when null), the first
// one found in hierarchy order; null where no entity names the node.
std::vector<Entity> entitiesOfModelNodes(const Scene& scene, Entity root, std::size_t nodeCount)
{
    std::vector<Entity> nodes(nodeCount, nullEntity);
    const std::vector<Entity>& top = root == nullEntity ? scene.roots() : scene.childrenOf(root);
    // Reversed pushes make the stack yield siblings in order: roots A and B, with C a child of A,
    // are visited A, C, B.
    std::vector<Entity> stack(top.rbegin(), top.rend());
    while (!stack.empty()) {
        const Entity entity = stack.back();
        stack.pop_back();
        if (const auto* node = scene.registry().tryGet<ModelNodeComponent>(entity);
            node != nullptr && node->node >= 0 && static_cast<std::size_t>(node->node) < nodeCount &&
            nodes[static_cast<std::size_t>(node->node)] == nullEntity) {
            nodes[static_cast<std::size_t>(node->node)] = entity;
        }
        const std::vector<Entity>& children = scene.childrenOf(entity);
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return nodes;
}

} // namespace

bool appendSkinJoints(const Scene& scene, Entity entity, const MeshRendererComponent& meshRenderer,
                      AssetLibrary* assets, std::vector<glm::mat4>& joints)
{
    const ImportedSkin* skin = assets == nullptr ? nullptr : skinOf(scene, entity, meshRenderer, *assets);
    if (skin == nullptr) {
        joints.emplace_back(1.0f);
        return false;
    }

    // If the climb runs out of parents, root is null and the search covers the whole scene.
    Entity root = scene.parentOf(entity);
    while (root != nullEntity && scene.registry().tryGet<ModelNodeComponent>(root) != nullptr) {
        root = scene.parentOf(root);
    }
    std::size_t nodeCount = 0;
    // Highest joint index plus one, so the lookup below stays in range: joints 4, -1 and 7 give 8,
    // and a negative index counts as 0.
    for (const std::int32_t node : skin->joints) {
        nodeCount = std::max(nodeCount, static_cast<std::size_t>(std::max(node, -1) + 1));
    }
    const std::vector<Entity> nodes = entitiesOfModelNodes(scene, root, nodeCount);

    const glm::mat4 inverseMesh = glm::inverse(scene.worldMatrix(entity));
    for (std::size_t j = 0; j < skin->joints.size(); ++j) {
        const std::int32_t node = skin->joints[j];
        const Entity joint = node < 0 ? Entity(nullEntity) : nodes[static_cast<std::size_t>(node)];
        if (joint == nullEntity) {
            // The placeholder keeps matrix j on joint j.
            joints.emplace_back(1.0f);
            continue;
        }
        const glm::mat4 inverseBind =
            j < skin->inverseBindMatrices.size() ? skin->inverseBindMatrices[j] : glm::mat4(1.0f);
        // Applied right to left: bind pose to joint space, joint to world, world to mesh space.
        joints.push_back(inverseMesh * scene.worldMatrix(joint) * inverseBind);
    }
    return true;
}

} // namespace orvane::render
