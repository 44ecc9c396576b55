/*
 * Works out the body parts of a ragdoll from the bones below a root entity. A depth-first walk
 * lists the bones with the index of each one's parent part, then one loop reads every world pose
 * and a second derives direction, length, radius and mass. The split matters, because a bone's
 * length depends on the positions of children that come later in the list.
 */
#include <orvane/runtime/RagdollLayout.h>

#include <algorithm>
#include <utility>

#include <glm/geometric.hpp>

#include <orvane/scene/AnimationComponents.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/WorldPose.h>

namespace orvane {
namespace {

constexpr float kMinBoneLength = 0.0001f;
constexpr float kMinPartRadius = 0.02f;
constexpr float kMaxPartRadius = 0.15f;
constexpr float kMinCylinder = 0.001f; // shorter capsule cylinders become spheres
constexpr float kMinTotalMass = 0.1f;

bool isBone(const Registry& registry, Entity entity)
{
    return registry.allOf<ModelNodeComponent>(entity) && !registry.anyOf<MeshRendererComponent, SkinComponent>(entity);
}

// Depth first in child order, parents before children; every descendant is walked
// into, bone or not.
std::vector<RagdollPart> findBones(const Scene& scene, Entity root)
{
    std::vector<RagdollPart> parts;
    std::vector<std::pair<Entity, int>> pending; // entity, index of its nearest ancestor part
    const auto pushChildren = [&](Entity entity, int parentPart) {
        // The pending list is a stack, so children are pushed last to first and come off in child
        // order.
        const std::vector<Entity>& children = scene.childrenOf(entity);
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            pending.emplace_back(*child, parentPart);
        }
    };
    pushChildren(root, -1);
    while (!pending.empty()) {
        const auto [entity, parentPart] = pending.back();
        pending.pop_back();
        // An entity that is no bone hands its own nearest part on, so bones below it still join
        // the closest bone above.
        int childParent = parentPart;
        if (isBone(scene.registry(), entity)) {
            childParent = static_cast<int>(parts.size());
            RagdollPart& part = parts.emplace_back();
            part.entity = entity;
            part.parent = parentPart;
        }
        pushChildren(entity, childParent);
    }
    return parts;
}

} // namespace

std::vector<RagdollPart> ragdollParts(const Scene& scene, Entity root, float totalMass)
{
    std::vector<RagdollPart> parts = findBones(scene, root);
    if (parts.empty()) {
        return parts;
    }
    std::vector<glm::vec3> childSum(parts.size(), glm::vec3(0.0f));
    std::vector<int> childCount(parts.size(), 0);
    for (RagdollPart& part : parts) {
        const WorldPose pose = decomposeTransform(scene.worldMatrix(part.entity));
        part.position = pose.position;
        part.rotation = pose.rotation;
        part.scale = pose.scale;
        if (part.parent >= 0) {
            childSum[part.parent] += part.position;
            ++childCount[part.parent];
        }
    }

    // The mass is split evenly, and a total below 0.1, negative ones included, counts as 0.1 so
    // that each part stays dynamic.
    const float partMass = std::max(kMinTotalMass, totalMass) / static_cast<float>(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        RagdollPart& part = parts[i];
        if (childCount[i] > 0) {
            // A bone points at the average position of its child bones; children at x = 1 and x =
            // 3 make it reach to x = 2.
            const glm::vec3 toChildren = childSum[i] / static_cast<float>(childCount[i]) - part.position;
            part.length = glm::length(toChildren);
            part.direction = part.length > kMinBoneLength ? toChildren / part.length : glm::vec3(0.0f, 1.0f, 0.0f);
        } else if (part.parent >= 0) {
            // A leaf bone has nothing to point at, so it carries on in the direction from its
            // parent at half the parent's length. The parent comes earlier in the list, so its
            // length is already set.
            const RagdollPart& parent = parts[part.parent];
            const glm::vec3 fromParent = part.position - parent.position;
            const float distance = glm::length(fromParent);
            part.direction = distance > kMinBoneLength ? fromParent / distance : glm::vec3(0.0f, 1.0f, 0.0f);
            part.length = parent.length / 2.0f;
        }
        // Length 0.4 gives radius 0.1 and half height 0.1, a capsule 0.4 long with its caps.
        // Length 0.04 has its radius raised from 0.01 to 0.02, which leaves no cylinder, so half
        // height 0 marks a sphere.
        part.radius = std::clamp(part.length / 4.0f, kMinPartRadius, kMaxPartRadius);
        part.halfHeight = part.length / 2.0f - part.radius > kMinCylinder ? part.length / 2.0f - part.radius : 0.0f;
        part.mass = partMass;
    }
    return parts;
}

} // namespace orvane
