#pragma once

// One participant's connection to a live session: a TLS connection to the host, the
// trust decision on the host's certificate, "hello", and after the host's "welcome"
// the exchange of patches, snapshots, digests, presence, chat, asset files and
// ping/pong. Presence goes by encrypted datagram while datagrams from the host keep
// arriving (the path is alive for 5 s after the last one) and over TLS otherwise.
//
// Trust: the certificate's SHA-256 fingerprint must equal the one pinned in the
// address or, without a pin, the one remembered for host and port (KnownHosts). No
// expected fingerprint ends the attempt with untrustedHost and "The host's identity
// has not been confirmed yet."; another one with the mismatch text. The check runs
// whether or not the TLS layer itself accepted the certificate, so a certificate
// from a trusted authority never skips the pin. The client never stores a
// fingerprint.
//
// An attempt ends with "No answer from <host> within 15 seconds. ..." once the host
// stays silent for 15 s while connecting or the TLS handshake waits on it, as the
// kernel's notes of the connection tell: time this thread spent elsewhere, with the
// host's answer unread or its own bytes unsent, does not count against the host. A
// host that trickles bytes is given up on 60 s into the attempt (the text then says
// 60). Once the handshake is done, the answer to "hello" is waited for without a
// limit of the client's own.
//
// Every transition to Disconnected goes through one ending that emits joinFailed
// (from Connecting) or participantsChanged and left (from Joined) with the reason.
// The host closing the connection is "The host closed the session." once joined and
// "The host ended the connection during the handshake; retry." before the welcome,
// when a new attempt may well succeed. One it closes during the TLS handshake is
// first tried again by itself, three times, 0.6 s apart; a host with no place for
// the handshake says so first (a TLS alert, internal_error, before its own part of
// the handshake), and a join that still finds it so ends with "The host is busy with
// other connections; try again." A refused connection names the address and
// what to check: "Cannot connect to <host:port>: connection refused; is the host's
// session running and its port open?".
// Messages from the host are untrusted: one whose members have the wrong JSON type is
// dropped (debug log), a wrong-typed element of "users" or "presence" is skipped, and
// no handler lets an exception escape. Datagrams carry a rising "n" both ways; a host
// datagram whose "n" is not above the last one seen is ignored.
//
// The sockets and timers live on a thread of the client's own (ClientConnection on a
// SessionThread), so a busy owner's thread neither stalls the handshake nor leaves
// pings unanswered: a join whose scene waits on a busy window stays joined. The
// owner's thread calls it and hears from it: calls are queued to the connection, its
// signals are queued back in order, and what the getters return is a copy the
// connection published before the signal that follows from it, so a handler reads
// what the connection saw when it emitted. Of the digests that wait for the owner's
// thread together only the newest is delivered, in its place. What waits for the
// owner's thread is bounded (8 MiB as it came over the wire, or 4,096 messages): past
// that the connection reads nothing until the owner has handled half of it, so what
// the host sends meanwhile waits at the host, whose limit on slow readers may then end
// the connection; the session ends with "This window fell behind the session; join
// again.", after the owner has had what waited. Leaving (disconnectFromHost, or
// connectTo while connected) ends the session at once on the owner's thread, with the
// same signals; whatever the old connection still had in flight is dropped.
// Before leaving, an owner may wait a moment (waitForEchoes) for the host to echo the
// changes it sent, which tells that the host took them; the owner's thread serves no
// events meanwhile.
// The owner destroys it; the destructor sends nothing and emits nothing, and returns
// once the thread has ended.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

#include <orvane/collab/Address.h>
#include <orvane/collab/Export.h>
#include <orvane/collab/Fwd.h>
#include <orvane/collab/Participant.h>

namespace orvane {
struct ScenePatch;
}

namespace orvane::collab {

class ORVANE_COLLAB_API CollabClient : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE(<nlohmann / json.hpp>)
    Q_MOC_INCLUDE(<orvane / scene / ScenePatch.h>)

public:
    enum State { Disconnected = 0, Connecting = 1, Joined = 2 };

    explicit CollabClient(QObject* parent = nullptr);
    ~CollabClient() override;
    CollabClient(const CollabClient&) = delete;
    CollabClient& operator=(const CollabClient&) = delete;

    // Ends a running attempt or session with "You left the session.", then connects.
    void connectTo(const Address& address, const QString& name, const QString& password);
    // Ends the connection with "You left the session."; nothing without one.
    void disconnectFromHost();
    // Where files are served from and written to; replaces the transfers in progress.
    void setProjectRoot(const QString& root);

    // The sends below do nothing unless joined (requestResync: unless connected).
    void sendPatch(const ScenePatch& patch);
    void sendPresence(const glm::vec3& position, const glm::vec3& forward, const QString& selection);
    // Trimmed and cut to 500 UTF-16 code units; an empty line is not sent.
    void sendChat(const QString& text);
    // Ignores unsafe paths and paths already asked for.
    void requestAsset(const QString& path);
    void requestResync();
    // Waits, at most `bound`, until the host has echoed every patch sent so far in this
    // session; false when it had not by then, or the session ended first.
    bool waitForEchoes(std::chrono::milliseconds bound);
    // The patches written to the host so far in this session.
    std::uint64_t patchesSent();

    // "<protocol>, <cipher>" of the TLS session, or "not encrypted".
    QString encryption() const;
    // A UDP socket exists and a datagram from the host opened less than 5 s ago.
    bool udpActive() const;

    State state() const { return state_; }
    int id() const { return id_; }
    const Address& address() const { return address_; }
    const QByteArray& hostFingerprint() const { return hostFingerprint_; }
    const QString& sessionName() const { return sessionName_; }
    const QString& projectName() const { return projectName_; }
    const std::map<int, Participant>& participants() const { return participants_; }
    std::optional<int> latencyMs() const { return latency_; }

signals:
    void joined(const nlohmann::json& scene, unsigned long long seq);
    void joinFailed(const QString& reason);
    void untrustedHost(const QString& host, unsigned short port, const QByteArray& fingerprint);
    void left(const QString& reason);
    void patchReceived(const orvane::ScenePatch& patch, int from, unsigned long long seq);
    void snapshotReceived(const nlohmann::json& scene, unsigned long long seq);
    void digestReceived(unsigned long long seq, const QString& digest);
    void participantsChanged();
    void presenceChanged(int id);
    void chatReceived(int from, const QString& text);
    void assetReceived(const QString& path);
    void assetUnavailable(const QString& path);
    void assetAvailable(const QString& path);
    void connectionInfoChanged();

private:
    friend struct CollabClientTesting;

    void apply(const ClientView& view);
    // Whether what arrives from the connection belongs to the latest attempt.
    bool current() const { return heard_ == attempt_; }
    // Ends the session as the connection would, without waiting for it.
    void end(const QString& reason);
    template <typename Signal, typename Forward>
    void relay(Signal signal, Forward forward);

    std::unique_ptr<WindowInbox> inbox_; // what the connection hands this thread
    std::atomic<std::uint64_t> digestsHandedOver_{0};
    std::unique_ptr<SessionThread> thread_;
    std::unique_ptr<ClientConnection> connection_; // lives on thread_
    std::uint64_t attempt_ = 0; // of the latest connectTo or ending here
    std::uint64_t heard_ = 0;   // of the last view the connection published
    State state_ = Disconnected;
    Address address_;
    int id_ = 0;
    QByteArray hostFingerprint_;
    QString sessionName_;
    QString projectName_;
    QString encryption_;
    std::map<int, Participant> participants_;
    std::optional<int> latency_;
    bool udpSocket_ = false;
    std::optional<std::chrono::steady_clock::time_point> lastDatagram_;
    std::chrono::milliseconds udpLiveness_{0};
};

} // namespace orvane::collab
