#include <orvane/scene/Scene.h>

#include <utility>
#include <vector>

#include <orvane/assets/EulerAngles.h>

namespace orvane {

glm::mat4 TransformComponent::localMatrix() const
{
    glm::mat4 matrix(eulerDegreesToMatrix(rotation));
    matrix[0] *= scale.x;
    matrix[1] *= scale.y;
    matrix[2] *= scale.z;
    matrix[3] = glm::vec4(position, 1.0f);
    return matrix;
}

void Scene::updateWorldTransforms()
{
    auto* hierarchy = registry_.storage<HierarchyComponent>();
    auto* transforms = registry_.storage<TransformComponent>();
    auto* worlds = registry_.storage<WorldTransformComponent>();
    if (hierarchy == nullptr || transforms == nullptr || worlds == nullptr) {
        return;
    }

    // Each pending entity carries its parent's freshly written world matrix. Storage
    // addresses stay put because nothing is added or removed during the walk.
    struct Pending {
        Entity entity;
        const glm::mat4* parentWorld;
    };
    static const glm::mat4 identity(1.0f);
    // The walk's stack keeps its storage between calls on a thread, so a viewport that
    // refreshes every frame allocates nothing once warm.
    thread_local std::vector<Pending> stack;
    stack.clear();
    for (auto root = roots_.rbegin(); root != roots_.rend(); ++root) {
        stack.push_back({*root, &identity});
    }
    while (!stack.empty()) {
        const Pending current = stack.back();
        stack.pop_back();
        const TransformComponent* local = transforms->tryGet(current.entity);
        WorldTransformComponent* world = worlds->tryGet(current.entity);
        const HierarchyComponent* node = hierarchy->tryGet(current.entity);
        if (local == nullptr || world == nullptr || node == nullptr) {
            continue;
        }
        world->matrix = *current.parentWorld * local->localMatrix();
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) {
            stack.push_back({*child, &world->matrix});
        }
    }
}

glm::mat4 Scene::worldMatrix(Entity entity) const
{
    glm::mat4 result(1.0f);
    const auto* hierarchy = registry_.storage<HierarchyComponent>();
    const auto* transforms = registry_.storage<TransformComponent>();
    for (Entity current = entity; !isNull(current) && registry_.valid(current);) {
        if (const TransformComponent* local = transforms != nullptr ? transforms->tryGet(current) : nullptr) {
            result = local->localMatrix() * result;
        }
        const HierarchyComponent* node = hierarchy != nullptr ? hierarchy->tryGet(current) : nullptr;
        if (node == nullptr) {
            break;
        }
        current = node->parent;
    }
    return result;
}

} // namespace orvane
