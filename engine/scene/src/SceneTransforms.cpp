#include <orvane/scene/Scene.h>

#include <algorithm>
#include <cstring>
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
            r[4 * column + row] =
                a[row] * factors[0] + a[4 + row] * factors[1] + a[8 + row] * factors[2] + a[12 + row] * factors[3];
        }
    }
    return result;
}

} // namespace

// The walk's stack keeps its storage between calls on a thread, so a viewport or a
// simulation that refreshes every frame allocates nothing once warm.
std::vector<Scene::PendingWorld>& Scene::walkStack()
{
    thread_local std::vector<PendingWorld> stack;
    stack.clear();
    return stack;
}

// Compared byte for byte below: no padding may take part.
static_assert(sizeof(TransformComponent) == 9 * sizeof(float));

// A matrix is kept when the entity's local transform (bit for bit) and parent are
// what they were when it was computed and the parent's matrix has not been
// recomputed since: recomputing would give the same bits. Within a pass a parent
// comes before its children, so a parent recomputed in a later pass than its child
// is one that changed under it. Only these passes write the matrices, and a new
// entity (createEntity) starts without an input, so a kept matrix is always that
// result.
bool Scene::WorldInput::matches(Entity of, Entity parentNow, const TransformComponent& localNow,
                                std::uint64_t parentPass) const
{
    return entity == of && parent == parentNow && pass >= parentPass &&
           std::memcmp(&local, &localNow, sizeof(TransformComponent)) == 0;
}

// Storage addresses stay put during the walk because nothing is added or removed.
void Scene::walkWorldTransforms(std::vector<PendingWorld>& stack)
{
    auto* hierarchy = registry_.storage<HierarchyComponent>();
    auto* transforms = registry_.storage<TransformComponent>();
    auto* worlds = registry_.storage<WorldTransformComponent>();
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
        const std::size_t index = entityIndex(current.entity);
        if (index >= worldInputs_.size()) {
            worldInputs_.resize(index + 1);
        }
        WorldInput& input = worldInputs_[index];
        if (!input.matches(current.entity, node->parent, *local, current.parentPass)) {
            world->matrix = composed(*current.parentWorld, local->localMatrix());
            input = {current.entity, node->parent, *local, worldPass_};
        }
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) {
            stack.push_back({*child, &world->matrix, input.pass});
        }
    }
}

void Scene::walkWorldTransformsFromRoots()
{
    std::vector<PendingWorld>& stack = walkStack();
    for (auto root = roots_.rbegin(); root != roots_.rend(); ++root) {
        stack.push_back({*root, &kIdentity, 0});
    }
    walkWorldTransforms(stack);
}

// Reads the storages in their packed order, which costs far less than walking the
// hierarchy: that touches every child list, each in memory of its own.
bool Scene::findOutdatedWorlds(std::vector<Entity>& outdated, std::size_t most) const
{
    outdated.clear();
    const auto* hierarchy = registry_.storage<HierarchyComponent>();
    const auto* transforms = registry_.storage<TransformComponent>();
    const auto* worlds = registry_.storage<WorldTransformComponent>();
    if (hierarchy == nullptr || transforms == nullptr || worlds == nullptr) {
        return true;
    }
    for (std::size_t position = 0; position < hierarchy->size(); ++position) {
        const Entity entity = hierarchy->entityAt(position);
        const Entity parent = hierarchy->valueAt(position).parent;
        const TransformComponent* local = transforms->tryGet(entity);
        if (local == nullptr || !worlds->contains(entity)) {
            continue;
        }
        const std::size_t index = entityIndex(entity);
        const std::size_t parentIndex = entityIndex(parent);
        // A parent without an input is outdated itself, and its subtree goes with it.
        const std::uint64_t parentPass =
            !isNull(parent) && parentIndex < worldInputs_.size() ? worldInputs_[parentIndex].pass : 0;
        if (index < worldInputs_.size() && worldInputs_[index].matches(entity, parent, *local, parentPass)) {
            continue;
        }
        if (outdated.size() == most) {
            return false;
        }
        outdated.push_back(entity);
    }
    return true;
}

// Finding the topmost listed entities climbs each one's parent chain; once that has
// cost as many steps as there are entities, the walk from the roots is as cheap,
// and it also bounds the climb where a broken hierarchy loops.
void Scene::recomputeWorldSubtrees(std::vector<Entity>& listed)
{
    ++worldPass_;
    const auto* worlds = registry_.storage<WorldTransformComponent>();
    if (listed.empty() || worlds == nullptr) {
        return;
    }
    std::ranges::sort(listed);
    const auto [duplicates, end] = std::ranges::unique(listed);
    listed.erase(duplicates, end);
    const auto isListed = [&listed](Entity entity) { return std::ranges::binary_search(listed, entity); };

    std::vector<PendingWorld>& stack = walkStack();
    std::uint64_t climbed = 0;
    // The entities no listed ancestor covers, each with its whole subtree: the
    // subtrees are disjoint, so the order they are walked in changes no value. A
    // listed entity is recomputed as if its parent's matrix were new.
    for (const Entity entity : listed) {
        if (!registry_.valid(entity)) {
            continue;
        }
        bool covered = false;
        for (Entity above = parentOf(entity); !isNull(above) && !covered; above = parentOf(above)) {
            if (++climbed > registry_.entityCount()) {
                walkWorldTransformsFromRoots();
                return;
            }
            covered = isListed(above);
        }
        if (covered) {
            continue;
        }
        const Entity parent = parentOf(entity);
        const WorldTransformComponent* parentWorld = isNull(parent) ? nullptr : worlds->tryGet(parent);
        stack.push_back({entity, parentWorld != nullptr ? &parentWorld->matrix : &kIdentity, worldPass_});
    }
    walkWorldTransforms(stack);
}

void Scene::updateWorldTransforms()
{
    thread_local std::vector<Entity> outdated;
    // When much changed, the walk from the roots costs less than finding the subtrees.
    if (findOutdatedWorlds(outdated, registry_.entityCount() / 8)) {
        recomputeWorldSubtrees(outdated);
    } else {
        ++worldPass_;
        walkWorldTransformsFromRoots();
    }
    passedAtChanges_ = transformChanges();
}

void Scene::updateWorldTransformsOf(std::span<const Entity> moved)
{
    thread_local std::vector<Entity> listed;
    listed.assign(moved.begin(), moved.end());
    recomputeWorldSubtrees(listed);
    // The caller vouches that nothing else moved.
    passedAtChanges_ = transformChanges();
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
