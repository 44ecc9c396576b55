/*
 * Gives the window's thread a session client whose network work runs on a SessionThread. Calls are
 * posted to a ClientConnection living there; its signals come back as work in the inbox, which
 * runs on this object's thread. Each view of the connection's state travels the same way and is
 * copied into members here, so getters such as encryption() need no lock. An attempt number,
 * raised on every connect and end, lets work left over from an earlier attempt be dropped. The
 * connection must be made before the signals are wired and destroyed before the inbox.
 */
#include <orvane/collab/CollabClient.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <QPointer>
#include <nlohmann/json.hpp>

#include <orvane/scene/ScenePatch.h>

#include "client/ClientConnection.h"
#include "client/WindowInbox.h"
#include "session/SessionThread.h"

namespace orvane::collab {

CollabClient::CollabClient(QObject* parent)
    : QObject(parent),
      // Once this thread has handled half of what waited for it, reading goes on.
      inbox_(std::make_unique<WindowInbox>(
          WindowInbox::kBound,
          [this] { thread_->post([connection = connection_.get()] { connection->resumeReading(); }); })),
      thread_(std::make_unique<SessionThread>("session client")),
      encryption_(tr("not encrypted"))
{
    // Built on the session thread so that the QObject belongs to it. call() returns after the work
    // is done, so connection_ is set for the connects below.
    thread_->call([this] { connection_ = std::make_unique<ClientConnection>(*inbox_); });
    // The direct connection runs the lambda on the emitting thread, where it only queues a copy.
    // No current() test is needed here, as apply makes its own.
    connect(
        connection_.get(), &ClientConnection::viewChanged, connection_.get(),
        [this](const ClientView& view) { inbox_->push([this, view] { apply(view); }); }, Qt::DirectConnection);
    relay(&ClientConnection::joined,
          [this](const nlohmann::json& scene, unsigned long long seq) { emit joined(scene, seq); });
    relay(&ClientConnection::joinFailed, [this](const QString& reason) { emit joinFailed(reason); });
    relay(&ClientConnection::untrustedHost, [this](const QString& host, unsigned short port, const QByteArray& seen) {
        emit untrustedHost(host, port, seen);
    });
    relay(&ClientConnection::left, [this](const QString& reason) { emit left(reason); });
    relay(&ClientConnection::patchReceived,
          [this](const ScenePatch& patch, int from, unsigned long long seq) { emit patchReceived(patch, from, seq); });
    relay(&ClientConnection::snapshotReceived,
          [this](const nlohmann::json& scene, unsigned long long seq) { emit snapshotReceived(scene, seq); });
    // A digest describes the host's whole scene: of those waiting for this thread only
    // the newest is worth a check, and the older ones are dropped as their turn comes.
    connect(
        connection_.get(), &ClientConnection::digestReceived, connection_.get(),
        [this](unsigned long long seq, const QString& digest) {
            // Counted on the connection's thread and read on this one, hence the atomic. With
            // digests 4, 5 and 6 waiting, the counter stands at 6, so 4 and 5 do nothing and 6 is
            // emitted.
            const std::uint64_t number = ++digestsHandedOver_;
            inbox_->push([this, number, seq, digest] {
                if (current() && number == digestsHandedOver_.load()) {
                    emit digestReceived(seq, digest);
                }
            });
        },
        Qt::DirectConnection);
    relay(&ClientConnection::participantsChanged, [this] { emit participantsChanged(); });
    relay(&ClientConnection::presenceChanged, [this](int id) { emit presenceChanged(id); });
    relay(&ClientConnection::chatReceived, [this](int from, const QString& text) { emit chatReceived(from, text); });
    relay(&ClientConnection::assetReceived, [this](const QString& path) { emit assetReceived(path); });
    relay(&ClientConnection::assetUnavailable, [this](const QString& path) { emit assetUnavailable(path); });
    relay(&ClientConnection::assetAvailable, [this](const QString& path) { emit assetAvailable(path); });
    relay(&ClientConnection::connectionInfoChanged, [this] { emit connectionInfoChanged(); });
}

// The body runs before the members are destroyed, so the inbox the connection refers to still
// exists while the connection goes.
CollabClient::~CollabClient()
{
    // Made on the client's thread, destroyed there; the thread ends after it.
    thread_->call([this] { connection_.reset(); });
}

template <typename Signal, typename Forward>
void CollabClient::relay(Signal signal, Forward forward)
{
    // Copied on the connection's thread into work for this one, behind the views
    // published before it.
    connect(
        connection_.get(), signal, connection_.get(),
        [this, forward = std::move(forward)](const auto&... args) {
            // The arguments are held by value, since the signal's references may end with the
            // emit. current() is asked when the work runs, not when it is queued, so an event
            // already waiting when the user disconnects is dropped.
            inbox_->push([this, forward, args...] {
                if (current()) {
                    forward(args...);
                }
            });
        },
        Qt::DirectConnection);
}

void CollabClient::connectTo(const Address& address, const QString& name, const QString& password)
{
    // A session or attempt in progress is ended first, with its signals emitted from inside this
    // call, before the new one begins.
    if (state_ != Disconnected) {
        end(tr("You left the session."));
    }
    const std::uint64_t attempt = ++attempt_;
    state_ = Connecting;
    address_ = address;
    hostFingerprint_.clear();
    thread_->post([connection = connection_.get(), address, name, password, attempt] {
        connection->connectTo(address, name, password, attempt);
    });
}

void CollabClient::disconnectFromHost()
{
    if (state_ == Disconnected) {
        return;
    }
    // Local state changes and the signals go out at once, without waiting for the connection to
    // close.
    end(tr("You left the session."));
    thread_->post([connection = connection_.get()] { connection->disconnectFromHost(); });
}

// Resets everything before emitting, so a slot that reads the client sees it disconnected. Both
// callers have ruled out Disconnected, so a state other than Joined means an attempt that had not
// succeeded, reported as joinFailed instead of left.
void CollabClient::end(const QString& reason)
{
    const State old = state_;
    ++attempt_;
    state_ = Disconnected;
    id_ = 0;
    encryption_ = tr("not encrypted");
    participants_.clear();
    latency_.reset();
    udpSocket_ = false;
    lastDatagram_.reset();
    if (old == Joined) {
        // A slot of participantsChanged may delete this client; the QPointer then turns null and
        // the second signal is skipped.
        const QPointer<CollabClient> alive(this);
        emit participantsChanged();
        if (!alive.isNull()) {
            emit left(reason);
        }
    } else {
        emit joinFailed(reason);
    }
}

void CollabClient::setProjectRoot(const QString& root)
{
    thread_->post([connection = connection_.get(), root] { connection->setProjectRoot(root); });
}

void CollabClient::sendPatch(const ScenePatch& patch)
{
    thread_->post([connection = connection_.get(), patch] { connection->sendPatch(patch); });
}

void CollabClient::sendPresence(const glm::vec3& position, const glm::vec3& forward, const QString& selection)
{
    thread_->post([connection = connection_.get(), position, forward, selection] {
        connection->sendPresence(position, forward, selection);
    });
}

void CollabClient::sendChat(const QString& text)
{
    thread_->post([connection = connection_.get(), text] { connection->sendChat(text); });
}

void CollabClient::requestAsset(const QString& path)
{
    thread_->post([connection = connection_.get(), path] { connection->requestAsset(path); });
}

void CollabClient::requestResync()
{
    thread_->post([connection = connection_.get()] { connection->requestResync(); });
}

// Blocks the calling thread until the connection answers or the bound passes; running out of time
// counts as false, like an answer of false.
bool CollabClient::waitForEchoes(std::chrono::milliseconds bound)
{
    if (state_ != Joined) {
        return false;
    }
    // Answered on the connection's thread, behind the patches posted before.
    struct Answer {
        std::mutex mutex;
        std::condition_variable given;
        std::optional<bool> echoed;
    };
    // Shared, because the wait can time out first: the callback may then still write its answer
    // after this function has returned.
    const auto answer = std::make_shared<Answer>();
    thread_->post([connection = connection_.get(), answer] {
        connection->whenEchoed([answer](bool echoed) {
            const std::lock_guard lock(answer->mutex);
            answer->echoed = echoed;
            answer->given.notify_all();
        });
    });
    std::unique_lock lock(answer->mutex);
    // The predicate also covers an answer given before the wait starts, whose notification would
    // otherwise be missed.
    answer->given.wait_for(lock, bound, [&] { return answer->echoed.has_value(); });
    return answer->echoed.value_or(false);
}

std::uint64_t CollabClient::patchesSent()
{
    std::uint64_t sent = 0;
    thread_->call([&] { sent = connection_->patchesWritten(); });
    return sent;
}

QString CollabClient::encryption() const
{
    return encryption_;
}

bool CollabClient::udpActive() const
{
    // Judged anew on each call, so it turns false by time alone, with no new view: with a liveness
    // of 5 s, a last datagram 6 s old is too old.
    return udpSocket_ && lastDatagram_ && std::chrono::steady_clock::now() - *lastDatagram_ < udpLiveness_;
}

void CollabClient::apply(const ClientView& view)
{
    // Noted before current() is asked, and also for a view that is then ignored.
    heard_ = view.attempt;
    if (!current()) {
        return;
    }
    // The cast relies on view.state using the same numbers as State.
    state_ = static_cast<State>(view.state);
    id_ = view.id;
    hostFingerprint_ = view.hostFingerprint;
    sessionName_ = view.sessionName;
    projectName_ = view.projectName;
    encryption_ = view.encryption;
    // In place: a participant still listed keeps its record, as references to it
    // expect.
    std::erase_if(participants_, [&](const auto& entry) { return !view.participants.contains(entry.first); });
    // With 1, 2 and 3 held and 1, 3 and 4 in the view, 2 has been erased above, 1 and 3 are
    // assigned over, and 4 is added.
    for (const auto& [id, participant] : view.participants) {
        participants_[id] = participant;
    }
    latency_ = view.latency;
    udpSocket_ = view.udpSocket;
    lastDatagram_ = view.lastDatagram;
    udpLiveness_ = view.udpLiveness;
}

} // namespace orvane::collab
