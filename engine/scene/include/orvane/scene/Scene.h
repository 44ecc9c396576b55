#pragma once

// One scene in memory: the entity registry plus what the registry alone does not
// give: a persistent identifier per entity with a map back to the entity, names,
// an ordered hierarchy (ordered roots, ordered children), local transforms with a
// cached world matrix, and the environment settings.
//
// Every entity made by createEntity has the five components of SceneComponents.h.
// Other code may add and remove other components through registry() freely, but
// creates, destroys, renames and reparents entities through this class, which
// keeps the identifier map and the hierarchy consistent. World matrices are written
// only by the world-transform passes below, which remember what each was computed
// from and recompute only what changed.
//
// Bad handles never throw: invalid or null handles give neutral results (false,
// null, empty list, empty text, null identifier, identity) or do nothing.
// Hierarchy walks use explicit stacks, so arbitrarily deep chains are fine.
// Not thread-safe; the owning thread uses it.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>

#include <orvane/core/Uuid.h>
#include <orvane/scene/EnvironmentSettings.h>
#include <orvane/scene/Export.h>
#include <orvane/scene/Registry.h>
#include <orvane/scene/SceneComponents.h>

namespace orvane {

class ORVANE_SCENE_API Scene {
public:
    // As a sibling index: the end of the list.
    static constexpr std::size_t kEnd = std::numeric_limits<std::size_t>::max();

    explicit Scene(std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string name);

    Registry& registry() { return registry_; }
    const Registry& registry() const { return registry_; }
    EnvironmentSettings& environment() { return environment_; }
    const EnvironmentSettings& environment() const { return environment_; }
    const std::vector<Entity>& roots() const { return roots_; }

    // Removes every entity and component, forgets all identifiers and resets the
    // environment settings; the name stays.
    void clear();

    std::uint64_t entityCount() const { return registry_.entityCount(); }
    bool isValid(Entity entity) const { return registry_.valid(entity); }

    // A new entity with the five built-in components, appended to the end of the
    // parent's children (of the roots when the parent is null or not valid). A null
    // identifier, or one already in use (warned about), is replaced by a generated
    // one; uuidOf tells the one used. Returns null (with an error logged) only when
    // the registry is full.
    Entity createEntity(std::string_view name, Uuid uuid = Uuid(), Entity parent = nullEntity);

    // Destroys the entity and its whole subtree, children before their parent.
    void destroyEntity(Entity entity);

    // Deep copy of the entity's subtree with new identifiers, placed right after
    // the entity among its siblings. Copies names, local transforms and every other
    // copyable component, run-time state such as live particles included; values
    // are copied as they are. Null for an invalid entity, and (with an error
    // logged) when the copy would not fit into the registry.
    Entity duplicateEntity(Entity entity);

    // Moves child under parent (null: to the roots) at `index` among its new
    // siblings, counted after the child left its old place; indices past the end
    // append. Refuses (false, nothing changed) for an invalid child, an invalid
    // non-null parent, child == parent and a parent inside the child's subtree.
    // The local transform is kept; cached world matrices are not updated.
    bool setParent(Entity child, Entity parent, std::size_t index = kEnd);

    // True when `ancestor` is on the parent chain of `entity` (not counting itself).
    bool isAncestor(Entity ancestor, Entity entity) const;

    const std::vector<Entity>& childrenOf(Entity entity) const;
    Entity parentOf(Entity entity) const;
    const std::string& nameOf(Entity entity) const;
    void rename(Entity entity, std::string name);
    Uuid uuidOf(Entity entity) const;
    Entity findByUuid(Uuid id) const;

    // Walking the hierarchy depth-first (roots in order, parents before children):
    // the first camera flagged primary, else the first camera, else null.
    Entity primaryCamera() const;

    // Brings the cached world matrix of every entity reachable from the roots up to
    // date. A matrix is recomputed only when its local transform (bit for bit), its
    // parent or its parent's matrix changed since it was computed, which gives the
    // same bits as recomputing it; so only these passes may write world matrices.
    void updateWorldTransforms();

    // Recomputes the cached world matrices of the moved entities and of everything
    // below them, from their parents' cached matrices: what updateWorldTransforms
    // gives, as long as nothing else moved or was reparented since the cache was
    // last current (the next updateWorldTransforms catches up whatever else
    // changed). Subtrees go parents before children, in child order; an entity below
    // another listed one is done once, with that one's subtree. Invalid entities are
    // skipped.
    void updateWorldTransformsOf(std::span<const Entity> moved);

    // Whether every cached world matrix is what updateWorldTransforms would give now:
    // since the last pass (updateWorldTransformsOf counts as one, under its own
    // condition) no transform or hierarchy value was handed out for change and no
    // entity was made, destroyed or moved in the hierarchy. Reads through a const
    // scene or registry keep it; a mutable access ends it even if it wrote nothing.
    // False before the first pass.
    bool worldTransformsCurrent() const;

    // The world matrix from the local transforms along the parent chain, computed
    // now without the cache; identity for the null entity.
    glm::mat4 worldMatrix(Entity entity) const;

private:
    // What an entity's cached world matrix was last computed from, and in which pass.
    struct WorldInput {
        Entity entity = nullEntity; // whose matrix it is; null: none computed yet
        Entity parent = nullEntity;
        TransformComponent local;
        std::uint64_t pass = 0;

        // Whether the matrix is still that of `of` with this parent and local
        // transform, under a parent matrix computed in `parentPass`.
        bool matches(Entity of, Entity parentNow, const TransformComponent& localNow, std::uint64_t parentPass) const;
    };
    // A subtree root still to walk, with its parent's current world matrix and the
    // pass that computed that matrix (0 for the identity above a root).
    struct PendingWorld {
        Entity entity;
        const glm::mat4* parentWorld;
        std::uint64_t parentPass;
    };

    void detach(Entity entity);
    std::size_t countSubtree(Entity entity) const;
    Entity cloneSubtree(Entity source, Entity parent);
    // Changes counted by the transform and hierarchy storages so far.
    std::uint64_t transformChanges() const;
    // Walks the subtrees on the stack depth-first, each entity before its children
    // and children in order, recomputing the world matrices whose inputs changed.
    void walkWorldTransforms(std::vector<PendingWorld>& stack);
    void walkWorldTransformsFromRoots();
    // The entities whose matrix no longer matches its inputs; false (the list cut
    // short) when there are more than `most`.
    bool findOutdatedWorlds(std::vector<Entity>& outdated, std::size_t most) const;
    // A new pass recomputing the listed entities (sorted in place) and their subtrees.
    void recomputeWorldSubtrees(std::vector<Entity>& listed);
    static std::vector<PendingWorld>& walkStack();

    std::string name_;
    Registry registry_;
    std::unordered_map<Uuid, Entity> uuidToEntity_;
    std::vector<Entity> roots_;
    EnvironmentSettings environment_;
    // transformChanges() right after the last world-transform pass.
    std::uint64_t passedAtChanges_ = kNeverPassed;
    static constexpr std::uint64_t kNeverPassed = std::numeric_limits<std::uint64_t>::max();
    std::vector<WorldInput> worldInputs_; // by entity index
    std::uint64_t worldPass_ = 0;         // passes run so far
};

} // namespace orvane
