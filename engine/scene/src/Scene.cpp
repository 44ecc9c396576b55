/*
 * Creates, destroys and looks up the entities of a scene and finds its main camera. An entity is
 * recorded in several places that must agree: its components in the registry, the UUID map, and
 * either its parent's child list or the list of roots. Creation fills them all and destruction
 * empties them for a whole subtree. Lookups of something absent return a null or empty value
 * instead of failing.
 */
#include <orvane/scene/Scene.h>

#include <utility>

#include <orvane/core/Log.h>
#include <orvane/scene/CameraComponent.h>

namespace orvane {

namespace {

// Lookups return references, so these shared empty values stand in for entities without the
// component.
const std::string kNoName;
const std::vector<Entity> kNoChildren;

} // namespace

Scene::Scene(std::string name) : name_(std::move(name)) {}

Scene::~Scene() = default;

void Scene::setName(std::string name)
{
    name_ = std::move(name);
}

// Resets everything except the scene's name. Entity indices are reused afterwards, so handles from
// before must be dropped.
void Scene::clear()
{
    registry_.clear();
    uuidToEntity_.clear();
    roots_.clear();
    environment_ = EnvironmentSettings{};
    worldInputs_.clear();
}

Entity Scene::createEntity(std::string_view name, Uuid uuid, Entity parent)
{
    // The UUID asked for is not guaranteed: an invalid or already used one is replaced. Callers
    // that need the final value should read it with uuidOf.
    Uuid chosen = uuid;
    if (!chosen.isValid()) {
        chosen = Uuid::generate();
    } else if (uuidToEntity_.contains(chosen)) {
        log::warn("Scene", "duplicate UUID {} - generating a new one", uuid.toString());
        chosen = Uuid::generate();
    }

    // The handle is obtained before the map or any list is touched, so a full scene is left as it
    // was.
    const Entity entity = registry_.create();
    if (isNull(entity)) {
        log::error("Scene", "cannot create entity '{}': the scene already holds {} entities", name,
                   registry_.entityCount());
        return nullEntity;
    }
    registry_.emplace<IdComponent>(entity, chosen);
    registry_.emplace<NameComponent>(entity, std::string(name));
    registry_.emplace<TransformComponent>(entity);
    registry_.emplace<WorldTransformComponent>(entity);
    // This reference is used again when the parent is set; nothing is added to its storage in
    // between.
    auto& node = registry_.emplace<HierarchyComponent>(entity);
    // Its identity matrix was computed from nothing: the next pass computes it.
    if (const std::size_t index = entityIndex(entity); index < worldInputs_.size()) {
        worldInputs_[index] = {};
    }
    uuidToEntity_.emplace(chosen, entity);

    // A fresh entity has no subtree, so a valid parent can always take it.
    HierarchyComponent* parentNode =
        !isNull(parent) && registry_.valid(parent) ? registry_.tryGet<HierarchyComponent>(parent) : nullptr;
    // A null or unusable parent is no error: the entity becomes a root and its parent stays null.
    if (parentNode != nullptr) {
        parentNode->children.push_back(entity);
        node.parent = parent;
    } else {
        roots_.push_back(entity);
    }
    return entity;
}

// Collects the whole subtree first and destroys afterwards, since destroying removes the child
// lists the walk reads.
void Scene::destroyEntity(Entity entity)
{
    if (!registry_.valid(entity)) {
        return;
    }
    const auto* hierarchy = registry_.storage<HierarchyComponent>();

    // Post-order: each child's subtree in child order, then the entity itself.
    struct Frame {
        Entity entity;
        std::size_t nextChild;
    };
    std::vector<Entity> order;
    std::vector<Frame> stack{{entity, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        const HierarchyComponent* node = hierarchy != nullptr ? hierarchy->tryGet(top.entity) : nullptr;
        if (node != nullptr && top.nextChild < node->children.size()) {
            // The child is copied and the counter advanced before the push, which may reallocate
            // the stack and leave top dangling.
            const Entity child = node->children[top.nextChild++];
            if (registry_.valid(child)) {
                stack.push_back({child, 0});
            }
            continue;
        }
        // For A with children B and C, where B has child D, the order becomes D, B, C, A.
        order.push_back(top.entity);
        stack.pop_back();
    }

    // Only the top entity needs detaching, as the lists holding its descendants vanish with it. It
    // must happen while its hierarchy component still exists.
    detach(entity);
    for (const Entity doomed : order) {
        // Read before destroy, which removes the component holding the UUID.
        const Uuid id = uuidOf(doomed);
        const auto entry = uuidToEntity_.find(id);
        // The entry is erased only if it maps to this very entity, so another owner of the UUID
        // keeps its own.
        if (entry != uuidToEntity_.end() && entry->second == doomed) {
            uuidToEntity_.erase(entry);
        }
        registry_.destroy(doomed);
    }
}

const std::string& Scene::nameOf(Entity entity) const
{
    const auto* component = registry_.tryGet<NameComponent>(entity);
    return component != nullptr ? component->name : kNoName;
}

void Scene::rename(Entity entity, std::string name)
{
    if (registry_.valid(entity)) {
        registry_.emplaceOrReplace<NameComponent>(entity, std::move(name));
    }
}

Uuid Scene::uuidOf(Entity entity) const
{
    const auto* component = registry_.tryGet<IdComponent>(entity);
    return component != nullptr ? component->uuid : Uuid();
}

Entity Scene::findByUuid(Uuid id) const
{
    const auto entry = uuidToEntity_.find(id);
    return entry != uuidToEntity_.end() ? entry->second : Entity(nullEntity);
}

// This is the live list, not a copy: creating, destroying or reparenting children changes it, so
// copy it before doing that in a loop.
const std::vector<Entity>& Scene::childrenOf(Entity entity) const
{
    const auto* node = registry_.tryGet<HierarchyComponent>(entity);
    return node != nullptr ? node->children : kNoChildren;
}

Entity Scene::parentOf(Entity entity) const
{
    const auto* node = registry_.tryGet<HierarchyComponent>(entity);
    return node != nullptr ? node->parent : Entity(nullEntity);
}

// The first camera flagged primary in tree order wins, then the first camera of any kind, then
// null.
Entity Scene::primaryCamera() const
{
    const auto* cameras = registry_.storage<CameraComponent>();
    if (cameras == nullptr || cameras->empty()) {
        return nullEntity;
    }
    // Pre-order walk; the first flagged camera ends it, since nothing later can win.
    // The hierarchy storage is looked up once, not per entity: the walk may visit
    // every entity of a large scene.
    const auto* hierarchy = registry_.storage<HierarchyComponent>();
    Entity firstCamera = nullEntity;
    // Pushed in reverse so the first root is popped first: roots A, B go in as B, A.
    std::vector<Entity> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        const Entity current = stack.back();
        stack.pop_back();
        if (const CameraComponent* camera = cameras->tryGet(current)) {
            if (camera->primary) {
                return current;
            }
            if (isNull(firstCamera)) {
                firstCamera = current;
            }
        }
        if (const HierarchyComponent* node = hierarchy != nullptr ? hierarchy->tryGet(current) : nullptr) {
            // Children land above the remaining siblings, so a subtree is finished before the next
            // sibling starts.
            stack.insert(stack.end(), node->children.rbegin(), node->children.rend());
        }
    }
    return firstCamera;
}

} // namespace orvane
