#include <orvane/scene/Scene.h>

#include <algorithm>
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

namespace {

const glm::mat4 kIdentity(1.0f);

// parent x local, written out on plain floats: the same products and sums in the
// same order as glm's operator*, so the same bits, without the calls the compiler
// left in for glm's vector operators (most of a 100,000-entity walk went to them).
glm::mat4 composed(const glm::mat4& parent, const glm::mat4& local)
{
    const float* a = &parent[0][0];
    const float* b = &local[0][0];
    glm::mat4 result;
    float* r = &result[0][0];
    for (int column = 0; column < 4; ++column) {
        const float* factors = b + 4 * column;
        for (int row = 0; row < 4; ++row) {
            r[4 * column + row] = a[row] * factors[0] + a[4 + row] * factors[1] + a[8 + row] * factors[2] +
                                  a[12 + row] * factors[3];
        }
    }
    return result;
}

// A subtree root still to walk, with its parent's current world matrix.
struct PendingWorld {
    Entity entity;
    const glm::mat4* parentWorld;
};

// Walks the subtrees on the stack depth-first, each entity before its children and
// children in order, writing world = parent's world x local. Storage addresses stay
// put because nothing is added or removed during the walk.
void walkWorldTransforms(Registry& registry, std::vector<PendingWorld>& stack)
{
    auto* hierarchy = registry.storage<HierarchyComponent>();
    auto* transforms = registry.storage<TransformComponent>();
    auto* worlds = registry.storage<WorldTransformComponent>();
    if (hierarchy == nullptr || transforms == nullptr || worlds == nullptr) {
        return;
    }
    while (!stack.empty()) {
        const PendingWorld current = stack.back();
        stack.pop_back();
        const TransformComponent* local = transforms->tryGet(current.entity);
        WorldTransformComponent* world = worlds->tryGet(current.entity);
        const HierarchyComponent* node = hierarchy->tryGet(current.entity);
        if (local == nullptr || world == nullptr || node == nullptr) {
            continue;
        }
        world->matrix = composed(*current.parentWorld, local->localMatrix());
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) {
            stack.push_back({*child, &world->matrix});
        }
    }
}

// The walk's stack keeps its storage between calls on a thread, so a viewport or a
// simulation that refreshes every frame allocates nothing once warm.
std::vector<PendingWorld>& walkStack()
{
    thread_local std::vector<PendingWorld> stack;
    stack.clear();
    return stack;
}

} // namespace

void Scene::updateWorldTransforms()
{
    std::vector<PendingWorld>& stack = walkStack();
    for (auto root = roots_.rbegin(); root != roots_.rend(); ++root) {
        stack.push_back({*root, &kIdentity});
    }
    walkWorldTransforms(registry_, stack);
    passedAtChanges_ = transformChanges();
}

void Scene::updateWorldTransformsOf(std::span<const Entity> moved)
{
    // On every way out: the caller vouches that nothing else moved.
    const auto passed = [this] { passedAtChanges_ = transformChanges(); };
    const auto* worlds = registry_.storage<WorldTransformComponent>();
    if (moved.empty() || worlds == nullptr) {
        passed();
        return;
    }
    thread_local std::vector<Entity> listed;
    listed.assign(moved.begin(), moved.end());
    std::ranges::sort(listed);
    const auto [duplicates, end] = std::ranges::unique(listed);
    listed.erase(duplicates, end);
    const auto isListed = [](Entity entity) { return std::ranges::binary_search(listed, entity); };

    std::vector<PendingWorld>& stack = walkStack();
    // The entities no listed ancestor covers, each with its whole subtree: the
    // subtrees are disjoint, so the order they are walked in changes no value.
    for (const Entity entity : listed) {
        if (!registry_.valid(entity)) {
            continue;
        }
        bool covered = false;
        for (Entity above = parentOf(entity); !isNull(above) && !covered; above = parentOf(above)) {
            covered = isListed(above);
        }
        if (covered) {
            continue;
        }
        const Entity parent = parentOf(entity);
        const WorldTransformComponent* parentWorld = isNull(parent) ? nullptr : worlds->tryGet(parent);
        stack.push_back({entity, parentWorld != nullptr ? &parentWorld->matrix : &kIdentity});
    }
    walkWorldTransforms(registry_, stack);
    passed();
}

bool Scene::worldTransformsCurrent() const
{
    return passedAtChanges_ == transformChanges();
}

std::uint64_t Scene::transformChanges() const
{
    const auto* transforms = registry_.storage<TransformComponent>();
    const auto* hierarchy = registry_.storage<HierarchyComponent>();
    return (transforms != nullptr ? transforms->changes() : 0) + (hierarchy != nullptr ? hierarchy->changes() : 0);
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
