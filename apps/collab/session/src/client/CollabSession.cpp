/*
 * Keeps a local scene in step with the host's through a CollabClient. A timer sends local edits
 * and the user's pose, while patches and snapshots from the client are merged through SceneSync
 * and announced as remoteChange. Digests from the host are compared with the last synchronised
 * document, and a mismatch asks for a fresh snapshot. Scenes, patches and received models also
 * name asset files, and those absent from the project are requested. begin() has to come first: it
 * loads the scene and starts the timer and the presence clock.
 */
#include <orvane/collab/CollabSession.h>

#include <algorithm>
#include <utility>

#include <QDir>
#include <QFileInfo>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include <orvane/collab/CollabClient.h>
#include <orvane/collab/SceneSync.h>
#include <orvane/core/Log.h>
#include <orvane/scene/ScenePatch.h>

#include "assets/AssetDependencies.h"
#include "assets/AssetPath.h"
#include "client/DigestCheck.h"
#include "client/Guarded.h"

namespace orvane::collab {
namespace {

constexpr int kTickIntervalMs = 66;
// However large the scene, its changes go out at least this often.
constexpr qint64 kLongestTickMs = 2000;
constexpr float kMoveThreshold = 0.001f;
// A dot product of unit vectors is the cosine of the angle between them, so this is a turn of
// about 0.26 degrees.
constexpr float kTurnThreshold = 0.99999f;

} // namespace

CollabSession::CollabSession(CollabClient& client, Scene& scene, std::function<void(const ScenePatch&)> applyRemote,
                             QString projectRoot, QObject* parent)
    : QObject(parent),
      client_(&client),
      sync_(std::make_unique<SceneSync>(scene, std::move(applyRemote))),
      digestCheck_(std::make_unique<DigestCheck>(
          [this](unsigned long long seq, const DigestCheck::Document& document, bool same) {
              guarded("comparing digests", [&] { onDigestCompared(seq, document, same); });
          })),
      projectRoot_(std::move(projectRoot))
{
    tickTimer_.setInterval(kTickIntervalMs);
    connect(&tickTimer_, &QTimer::timeout, this, [this] { guarded("session tick", [this] { tick(); }); });
    connect(client_, &CollabClient::patchReceived, this,
            [this](const ScenePatch& patch, int from, unsigned long long seq) {
                guarded("merging a change", [&] { onPatch(patch, from, seq); });
            });
    connect(client_, &CollabClient::snapshotReceived, this,
            [this](const nlohmann::json& scene, unsigned long long seq) {
                guarded("taking a snapshot", [&] { onSnapshot(scene, seq); });
            });
    connect(client_, &CollabClient::digestReceived, this, [this](unsigned long long seq, const QString& digest) {
        guarded("comparing digests", [&] { onDigest(seq, digest); });
    });
    connect(client_, &CollabClient::assetReceived, this,
            [this](const QString& path) { guarded("examining a file", [&] { onAssetReceived(path); }); });
    connect(client_, &CollabClient::assetUnavailable, this, [this](const QString& path) { onAssetUnavailable(path); });
    connect(client_, &CollabClient::assetAvailable, this,
            [this](const QString& path) { guarded("asking for a file", [&] { onAssetAvailable(path); }); });
    // Only the timer stops; the scene and the bookkeeping stay as they are.
    connect(client_, &CollabClient::left, this, [this] { tickTimer_.stop(); });
}

CollabSession::~CollabSession() = default;

void CollabSession::begin(const nlohmann::json& scene, unsigned long long seq)
{
    const bool changed = sync_->replaceWith(scene);
    lastSequence_ = seq;
    requestMissing(referencedAssetFilesOfScene(scene));
    presenceClock_.start();
    tickTimer_.start();
    if (changed) {
        emit remoteChange();
    }
}

void CollabSession::tick()
{
    if (client_->state() != CollabClient::Joined) {
        return;
    }
    QElapsedTimer cost;
    cost.start();
    sendLocalChanges();
    sendPresence();
    // The pause is twice what the tick cost, so a large scene does not fill this thread: 10 ms
    // gives the 66 ms minimum, 100 ms gives 200 ms, and 1500 ms gives the 2000 ms limit.
    tickTimer_.setInterval(static_cast<int>(std::clamp<qint64>(2 * cost.elapsed(), kTickIntervalMs, kLongestTickMs)));
}

bool CollabSession::sendLastChanges()
{
    if (const auto patch = sync_->takeLocalChanges(); patch && client_->state() == CollabClient::Joined) {
        client_->sendPatch(*patch);
        ++changesSent_;
    }
    // Tells whether the sync still has something outstanding, whether or not this call sent a
    // patch.
    return !sync_->idle();
}

void CollabSession::takeHostScene(const nlohmann::json& scene, unsigned long long seq, bool holdsOwnChanges)
{
    // The caller says the scene already contains our edits, so the pending ones are forgotten
    // before it is loaded.
    if (holdsOwnChanges) {
        sync_->forgetPending();
    }
    const bool changed = sync_->replaceWith(scene);
    lastSequence_ = seq;
    // Patches and snapshots up to this number are contained in the scene and are skipped when they
    // arrive late: after 40 is taken, 38 to 40 are ignored and 41 is merged.
    takenThrough_ = seq;
    requestMissing(referencedAssetFilesOfScene(scene));
    if (changed) {
        emit remoteChange();
    }
}

void CollabSession::sendLocalChanges()
{
    if (const auto patch = sync_->takeLocalChanges()) {
        client_->sendPatch(*patch);
        ++changesSent_;
    }
}

void CollabSession::sendPresence()
{
    if (!poseProvider) {
        return;
    }
    const Pose pose = poseProvider();
    // Measured from the last pose sent, not the last one seen, so slow movement adds up: at 0.0004
    // a tick, the third tick reaches 0.0012 and is sent. The clock resends an unchanged pose once
    // the refresh time has passed.
    const bool due = !poseSent_ || glm::distance(pose.position, lastPose_.position) > kMoveThreshold ||
                     glm::dot(pose.forward, lastPose_.forward) < kTurnThreshold ||
                     pose.selection != lastPose_.selection || presenceClock_.elapsed() >= presenceRefreshMs_;
    if (!due) {
        return;
    }
    client_->sendPresence(pose.position, pose.forward, pose.selection);
    lastPose_ = pose;
    poseSent_ = true;
    presenceClock_.restart();
}

void CollabSession::onPatch(const ScenePatch& patch, int from, unsigned long long seq)
{
    if (takenThrough_ && seq <= *takenThrough_) {
        return;
    }
    // The host's echo of our own patch: the scene was edited here already, so no remoteChange is
    // emitted and no files are requested.
    if (from == client_->id()) {
        sync_->receive(patch, true);
        lastSequence_ = seq;
        return;
    }
    // Our own pending edits and pose go out before the remote change is merged.
    tick();
    sync_->receive(patch, false);
    lastSequence_ = seq;
    std::vector<std::string> files;
    for (const nlohmann::json& record : patch.upserts) {
        const auto referenced = referencedAssetFiles(record);
        files.insert(files.end(), referenced.begin(), referenced.end());
    }
    requestMissing(files);
    emit remoteChange();
}

void CollabSession::onDigest(unsigned long long seq, const QString& digest)
{
    // A digest is comparable only at exactly the sequence number reached here and with nothing of
    // ours outstanding. Others are skipped, not kept for later.
    if (resyncPending_ || seq != lastSequence_ || !sync_->idle()) {
        return;
    }
    // The scene as last synchronised is the host's scene at this sequence number as
    // this window has it; edits not taken yet are no drift. Comparing with it takes no
    // pass over the scene here, and the hashing runs elsewhere.
    digestCheck_->compare(seq, sync_->syncedDocument(), digest);
}

void CollabSession::onDigestCompared(unsigned long long seq, const std::shared_ptr<const nlohmann::json>& document,
                                     bool same)
{
    // Once anything was synchronised since (a change taken or merged, a snapshot), the
    // comparison was of a state that is gone.
    if (same || resyncPending_ || document != sync_->syncedDocument()) {
        return;
    }
    log::warn("Collab", "scene drifted from the host (seq {}); reloading it", seq);
    // Set before the signal and the request; digests are then ignored until onSnapshot clears it,
    // so one drift does not cause repeated requests.
    resyncPending_ = true;
    emit resyncing();
    client_->requestResync();
}

void CollabSession::onSnapshot(const nlohmann::json& scene, unsigned long long seq)
{
    // Cleared even when the snapshot is skipped below; otherwise digest checks would stay off.
    resyncPending_ = false;
    if (takenThrough_ && seq <= *takenThrough_) {
        return;
    }
    if (client_->state() == CollabClient::Joined) {
        // Local edits are taken and sent before replaceWith loads the host's copy over the scene.
        sendLocalChanges();
        sendPresence();
    }
    const bool changed = sync_->replaceWith(scene);
    lastSequence_ = seq;
    requestMissing(referencedAssetFilesOfScene(scene));
    if (changed) {
        emit remoteChange();
    }
}

void CollabSession::requestMissing(const std::vector<std::string>& paths)
{
    for (const std::string& file : paths) {
        const QString path = QString::fromStdString(file);
        // The path rule is tested first, because the names come from scene data and received
        // files, and existsInProject joins them to the project root. A name listed twice is
        // requested once.
        if (!isSafeAssetPath(path) || requested_.contains(path) || existsInProject(path)) {
            continue;
        }
        requested_.insert(path);
        client_->requestAsset(path);
    }
}

bool CollabSession::existsInProject(const QString& path) const
{
    return QFileInfo::exists(QDir(projectRoot_).filePath(path));
}

void CollabSession::onAssetReceived(const QString& path)
{
    requested_.remove(path);
    // A model can name further files; each of those comes back through here when it arrives, so
    // chains are followed step by step.
    requestMissing(receivedModelDependencies(projectRoot_, path));
    emit assetsArrived();
}

void CollabSession::onAssetUnavailable(const QString& path)
{
    requested_.remove(path);
    unavailable_.insert(path);
}

void CollabSession::onAssetAvailable(const QString& path)
{
    // A file refused earlier, or not on disk, is asked for now. requestMissing still passes over
    // one that exists or is already on request.
    if (unavailable_.remove(path) || !existsInProject(path)) {
        requestMissing({path.toStdString()});
    }
    emit assetsArrived();
}

} // namespace orvane::collab
