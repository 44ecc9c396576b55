/*
 * Moves entities within the scene's tree, tests ancestry and duplicates subtrees. Each link is
 * stored twice, as the child's parent handle and as a place in an ordered list, which is the
 * parent's children or the roots; detach and setParent change both sides. Duplication first counts
 * the subtree to see that it fits, then clones it through createEntity, and finally uses setParent
 * to put the copy right behind its source.
 */
#include <orvane/scene/Scene.h>

#include <algorithm>
#include <array>
#include <utility>

#include <orvane/core/Log.h>

namespace orvane {

namespace {

// Under the scene's invariants an entity stands once in its list; searching from
// the back makes the common case (the entity was just appended) constant time.
void eraseFrom(std::vector<Entity>& list, Entity entity)
{
    const auto found = std::find(list.rbegin(), list.rend(), entity);
    if (found != list.rend()) {
        // A reverse iterator's base lies one past its element, hence the extra step. In A, B, C
        // with B found, its base is C and the next one's base is B.
        list.erase(std::next(found).base());
    }
}

// Storages that createEntity fills itself; duplication never copies them blindly.
constexpr std::array kBuiltinKeys{
    componentTypeKey<IdComponent>(),        componentTypeKey<NameComponent>(),
    componentTypeKey<TransformComponent>(), componentTypeKey<WorldTransformComponent>(),
    componentTypeKey<HierarchyComponent>(),
};

// A storage that is not copyable is passed over, so the duplicate simply lacks that component.
bool copiedOnDuplicate(const SparseSet& storage)
{
    return storage.copyable() &&
           std::find(kBuiltinKeys.begin(), kBuiltinKeys.end(), storage.typeKey()) == kBuiltinKeys.end();
}

} // namespace

// Afterwards the entity is in no list at all, so the caller must insert it somewhere or destroy
// it. Its own children stay attached.
void Scene::detach(Entity entity)
{
    auto* node = registry_.tryGet<HierarchyComponent>(entity);
    if (node == nullptr) {
        return;
    }
    auto* parentNode = !isNull(node->parent) && registry_.valid(node->parent)
                           ? registry_.tryGet<HierarchyComponent>(node->parent)
                           : nullptr;
    // An entity whose parent is null or no longer valid is looked for among the roots.
    eraseFrom(parentNode != nullptr ? parentNode->children : roots_, entity);
    node->parent = nullEntity;
}

// All refusals come before detach, so a false result leaves the tree unchanged. The index counts
// positions after the child has been taken out: moving A to 2 in A, B, C leaves B, C and then
// gives B, C, A.
bool Scene::setParent(Entity child, Entity parent, std::size_t index)
{
    if (!registry_.valid(child) || child == parent) {
        return false;
    }
    auto* childNode = registry_.tryGet<HierarchyComponent>(child);
    if (childNode == nullptr) {
        return false;
    }

    std::vector<Entity>* target = &roots_;
    if (!isNull(parent)) {
        auto* parentNode = registry_.valid(parent) ? registry_.tryGet<HierarchyComponent>(parent) : nullptr;
        if (parentNode == nullptr) {
            return false;
        }
        // Only an entity with children can have the new parent inside its subtree.
        if (!childNode->children.empty()) {
            // The climb can start above the new parent, because parent equal to child was refused
            // at the top. Meeting the child here means the move would close a loop.
            for (Entity up = parentNode->parent; !isNull(up) && registry_.valid(up); up = parentOf(up)) {
                if (up == child) {
                    return false;
                }
            }
        }
        // The pointer survives detach, which edits list contents but adds or removes no component.
        target = &parentNode->children;
    }

    detach(child);
    // The size is read after detach, and an index beyond it is cut to the end, so the child is
    // appended.
    target->insert(target->begin() + static_cast<std::ptrdiff_t>(std::min(index, target->size())), child);
    childNode->parent = isNull(parent) ? Entity(nullEntity) : parent;
    return true;
}

// An entity does not count as its own ancestor, and an invalid entity has none.
bool Scene::isAncestor(Entity ancestor, Entity entity) const
{
    if (!registry_.valid(entity)) {
        return false;
    }
    for (Entity up = parentOf(entity); !isNull(up); up = parentOf(up)) {
        if (up == ancestor) {
            return true;
        }
        if (!registry_.valid(up)) {
            return false;
        }
    }
    return false;
}

Entity Scene::duplicateEntity(Entity entity)
{
    if (!registry_.valid(entity) || !registry_.allOf<HierarchyComponent>(entity)) {
        return nullEntity;
    }
    // A copy that does not fit would be cut off part-way: refuse it whole instead.
    const std::size_t subtreeSize = countSubtree(entity);
    // Subtracting gives the free room: with space for 3 more, a subtree of 4 is refused before
    // anything is created.
    if (subtreeSize > Registry::kMaxEntities - registry_.entityCount()) {
        log::error("Scene", "cannot duplicate '{}': its {} entities do not fit into the scene", nameOf(entity),
                   subtreeSize);
        return nullEntity;
    }
    const Entity parent = parentOf(entity);
    const Entity copy = cloneSubtree(entity, parent);
    if (isNull(copy)) {
        return nullEntity;
    }
    // Fetched after cloning, which has appended the copy to this same list.
    const std::vector<Entity>& siblings = isNull(parent) ? roots_ : childrenOf(parent);
    const auto found = std::find(siblings.begin(), siblings.end(), entity);
    // The copy stands last, so taking it out does not shift the source. Duplicating A in A, B
    // gives A, B, copy; position 1 then turns that into A, copy, B.
    const std::size_t after = found != siblings.end() ? static_cast<std::size_t>(found - siblings.begin()) + 1 : kEnd;
    setParent(copy, parent, after);
    return copy;
}

// Counts the entity itself and skips invalid children just as cloneSubtree does, so the count
// equals the number of copies to be made.
std::size_t Scene::countSubtree(Entity entity) const
{
    std::size_t count = 0;
    std::vector<Entity> stack{entity};
    while (!stack.empty()) {
        const Entity current = stack.back();
        stack.pop_back();
        ++count;
        for (const Entity child : childrenOf(current)) {
            if (registry_.valid(child)) {
                stack.push_back(child);
            }
        }
    }
    return count;
}

Entity Scene::cloneSubtree(Entity source, Entity parent)
{
    // Pre-order, children in order, so each copy's children are appended in the
    // source's order.
    struct Pending {
        // The parent is where the copy goes: for descendants it is the copy of their source's
        // parent, not that parent itself.
        Entity source;
        Entity parent;
    };
    std::vector<Pending> stack{{source, parent}};
    Entity rootCopy = nullEntity;
    while (!stack.empty()) {
        const Pending current = stack.back();
        stack.pop_back();
        // The name's storage does not move while the copy's name is added.
        const Entity copy = createEntity(nameOf(current.source), Uuid::generate(), current.parent);
        // Without a copy there is nothing to hang the children on, so that whole branch is
        // skipped.
        if (isNull(copy)) {
            continue;
        }
        // The source is popped first, so the first copy made is the root of the new subtree.
        if (isNull(rootCopy)) {
            rootCopy = copy;
        }
        // The local transform is assigned here because createEntity gave the copy a default one.
        // The world matrix is not copied, as the transform passes compute it.
        if (const auto* transform = registry_.tryGet<TransformComponent>(current.source)) {
            registry_.get<TransformComponent>(copy) = *transform;
        }
        registry_.eachStorage([&](SparseSet& storage) {
            if (copiedOnDuplicate(storage)) {
                storage.copyComponent(current.source, copy);
            }
        });
        // Looked up only now, since createEntity adds to the hierarchy storage and a reference
        // taken earlier might not survive that.
        const std::vector<Entity>& children = childrenOf(current.source);
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            if (registry_.valid(*child)) {
                stack.push_back({*child, copy});
            }
        }
    }
    return rootCopy;
}

} // namespace orvane
