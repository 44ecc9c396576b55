#pragma once

// Binds a joined session client to the scene open in the editor. Every 66 ms it sends
// the scene's local changes as one patch and the user's pose as presence (when it
// moved, turned or changed selection, else once a second). Finding the changes
// compares the whole scene, so on a scene large enough for that to take longer than
// a third of the interval, the next tick waits twice as long as this one took: the
// window keeps two thirds of its time for everything else. It merges the host's
// patches and snapshots into the scene through the scene synchroniser, compares the
// host's digest with the scene as last synchronised (hashed on a thread of its own,
// and only when it changed) and asks for a snapshot when they drifted, and
// fetches the asset files that incoming scene data refers to and the project lacks
// (a received ".gltf" brings its buffers and images along). Paths that leave
// "Content/" are never asked for.
//
// The owner creates it after the client joined, sets poseProvider, connects the
// signals and calls begin with the welcome's scene and sequence number; it destroys
// the session before the client. The session stops ticking when the client leaves.
// Before it goes, the owner sends the user's last changes (sendLastChanges); a hosting
// owner may take its host's scene straight from the host (takeHostScene), whatever
// its window has yet to work through: what then still waits from before that sequence
// number is passed over. Main thread only; sends nothing and emits nothing on
// destruction.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

#include <orvane/collab/Export.h>
#include <orvane/collab/Fwd.h>

namespace orvane {
class Scene;
struct ScenePatch;
} // namespace orvane

namespace orvane::collab {

class ORVANE_COLLAB_API CollabSession : public QObject {
    Q_OBJECT

public:
    struct Pose {
        glm::vec3 position{0.0f, 0.0f, 0.0f};
        glm::vec3 forward{0.0f, 0.0f, -1.0f};
        QString selection; // text form of the primary selected entity's identifier
    };

    // The local user's current pose; while empty no presence is sent.
    std::function<Pose()> poseProvider;

    CollabSession(CollabClient& client, Scene& scene, std::function<void(const ScenePatch&)> applyRemote,
                  QString projectRoot, QObject* parent = nullptr);
    ~CollabSession() override;
    CollabSession(const CollabSession&) = delete;
    CollabSession& operator=(const CollabSession&) = delete;

    // Starts from the welcome's scene document and sequence number.
    void begin(const nlohmann::json& scene, unsigned long long seq);
    // One pass of outgoing changes and presence; does nothing unless joined.
    void tick();
    // Takes the scene's local changes now and sends them when joined; true while any
    // change of this user, sent or not, waits for the host's echo.
    bool sendLastChanges();
    // Makes the scene the host's document at `seq`, as a snapshot would. When the
    // document holds every change of this user (the host echoed them all), it wins
    // everywhere; otherwise the parts of changes still pending keep their values.
    void takeHostScene(const nlohmann::json& scene, unsigned long long seq, bool holdsOwnChanges);

    SceneSync& sync() { return *sync_; }
    unsigned long long lastSequence() const { return lastSequence_; }
    // The patches of local changes handed to the client to send.
    std::uint64_t changesSent() const { return changesSent_; }

signals:
    // The scene was changed by another participant, a snapshot or begin.
    void remoteChange();
    // A requested file arrived, or the host announced one.
    void assetsArrived();
    // A digest mismatch made the session ask the host for the whole scene.
    void resyncing();

private:
    friend struct CollabSessionTesting;

    void onPatch(const ScenePatch& patch, int from, unsigned long long seq);
    void onSnapshot(const nlohmann::json& scene, unsigned long long seq);
    void onDigest(unsigned long long seq, const QString& digest);
    void onDigestCompared(unsigned long long seq, const std::shared_ptr<const nlohmann::json>& document, bool same);
    void onAssetReceived(const QString& path);
    void onAssetUnavailable(const QString& path);
    void onAssetAvailable(const QString& path);
    void sendLocalChanges();
    void sendPresence();
    void requestMissing(const std::vector<std::string>& paths);
    bool existsInProject(const QString& path) const;

    CollabClient* client_;
    std::unique_ptr<SceneSync> sync_;
    std::unique_ptr<DigestCheck> digestCheck_;
    QString projectRoot_;
    unsigned long long lastSequence_ = 0;
    std::uint64_t changesSent_ = 0;
    QTimer tickTimer_;
    QSet<QString> requested_;
    QSet<QString> unavailable_;
    bool resyncPending_ = false;
    // The sequence number of a scene taken straight from the host: patches and
    // snapshots up to it that still arrive are in it already.
    std::optional<unsigned long long> takenThrough_;
    Pose lastPose_;
    bool poseSent_ = false;
    QElapsedTimer presenceClock_;
    qint64 presenceRefreshMs_ = 1000; // an idle user's presence is repeated this often
};

} // namespace orvane::collab
