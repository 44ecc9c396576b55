#pragma once

// Keeps one participant's open scene in step with the host's scene during a live
// session. Local edits are found by comparing the scene with the index taken at the
// last synchronisation (takeLocalChanges); the parts of entities they touch stay
// "pending" until the host sends the patch back (the echo). A patch of another
// participant is merged by leaving out whatever touches a pending part: the host
// orders every patch, so one that arrives before our echo was ordered before our
// change, and the host's scene ends with our value, which the scene already shows.
// A whole-scene document from the host is taken the same way (replaceWith): the host
// writes the echo of every change it applied before the document it took, so a
// change still pending when the document arrives is one the host applies after it.
//
// Parts are kept apart per entity: its removal, its creation (a full record), its
// name, its place in the hierarchy, each component's presence and each component
// field; per scene: each environment setting and the scene's name. Counts are kept
// per part, so two local changes of one field need two echoes.
//
// Callers keep this order: every receive and replaceWith comes after a
// takeLocalChanges whose patch was sent, so no unsent local edit exists when the
// scene is indexed again; a scene digest is compared only while idle().
//
// The scene document of the last synchronisation (syncedDocument) is the scene with
// every change taken or merged so far and none since: while idle() it is what the
// host's scene should be at the last sequence number received, so the host's digest
// is compared with it, without a pass over the scene.
//
// Sends nothing, keeps no sequence numbers and never throws for odd patch shapes
// (members of the wrong JSON type are skipped). Not thread-safe: the main thread
// uses it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <nlohmann/json_fwd.hpp>

#include <orvane/collab/Export.h>
#include <orvane/scene/SceneIndex.h>
#include <orvane/scene/ScenePatch.h>

namespace orvane {
class Scene;
}

namespace orvane::collab {

class ORVANE_COLLAB_API SceneSync {
public:
    // Applies remote patches to the scene; when empty, ScenePatch::applyTo is used.
    using ApplyFunction = std::function<void(const ScenePatch&)>;

    // Takes the scene's current state as synchronised. The scene must outlive this.
    SceneSync(Scene& scene, ApplyFunction applyFn);
    ~SceneSync();
    SceneSync(const SceneSync&) = delete;
    SceneSync& operator=(const SceneSync&) = delete;

    Scene& scene() { return scene_; }

    // The local edits since the last take, to be sent to the host; nothing when the
    // scene did not change. What it returns stays pending until receive(patch, true).
    std::optional<ScenePatch> takeLocalChanges();

    // A patch the host relayed. `own`: the echo of one of ours, which only counts
    // down what is pending; otherwise it is merged without the pending parts and
    // applied.
    void receive(const ScenePatch& patch, bool own);

    // Makes the scene equal to a whole scene document (the host's welcome or
    // snapshot), except the parts that pending changes touch: those keep their local
    // values and stay pending until their echoes. True when the scene had to change.
    // A document that cannot be indexed (not an object, a "name" that is not text)
    // changes nothing, is logged, and gives false.
    bool replaceWith(const nlohmann::json& document);

    // Takes the scene's current state as synchronised and forgets pending changes.
    void markSynced();
    // Forgets pending changes without indexing the scene: for a document of the host
    // known to hold them all, taken next with replaceWith.
    void forgetPending();

    // No local patch is waiting for its echo.
    bool idle() const { return inFlight_ == 0; }

    // The scene document the last takeLocalChanges that found a change, receive of
    // another's patch, replaceWith or markSynced indexed. Never changed once made, so
    // another thread may read it; each of those calls makes a new one.
    std::shared_ptr<const nlohmann::json> syncedDocument() const { return syncedDocument_; }

private:
    void apply(const ScenePatch& patch);
    bool pending(const std::string& entity, const std::string& key) const;
    ScenePatch mergeable(const ScenePatch& remote) const;

    // Takes the scene as it is now as synchronised, its document and its index.
    void syncToScene();

    Scene& scene_;
    ApplyFunction applyFn_;
    std::shared_ptr<const nlohmann::json> syncedDocument_;
    SceneIndex synced_; // refers into syncedDocument_
    // Entity text (16 hex digits, or "#scene") → change key → local patches not yet
    // echoed that touch it; never holds a count below 1 or an empty entity entry.
    std::unordered_map<std::string, std::unordered_map<std::string, std::int32_t>> pendingKeys_;
    std::int32_t inFlight_ = 0;
};

} // namespace orvane::collab
