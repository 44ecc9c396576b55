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
// Messages from the host are untrusted: one whose members have the wrong JSON type is
// dropped (debug log), a wrong-typed element of "users" or "presence" is skipped, and
// no handler lets an exception escape. Datagrams carry a rising "n" both ways; a host
// datagram whose "n" is not above the last one seen is ignored.
//
// Lives on the main thread; all sockets and timers are served by its event loop.
// The owner destroys it; the destructor sends nothing and emits nothing.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

#include <orvane/collab/Address.h>
#include <orvane/collab/Export.h>
#include <orvane/collab/Fwd.h>
#include <orvane/collab/Participant.h>

class QSslError;
class QSslSocket;
class QUdpSocket;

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

    void onEncrypted();
    void onJoinTimeout(std::chrono::milliseconds limit);
    void onSslErrors(const QList<QSslError>& errors);
    void onReadable();
    void handle(const Frame& frame);
    void handleJoined(const std::string& type, const nlohmann::json& message);
    void onWelcome(const nlohmann::json& welcome);
    void heartbeat();
    void onDatagrams();
    void updatePresence(const nlohmann::json& presence);
    void serveAsset(const QString& path);
    void finish(const QString& reason);
    // The reason when the certificate seen is not the one expected; empty when it is.
    QString trustFailure();
    void send(const nlohmann::json& message);
    void sendDatagram(nlohmann::json message);

    std::unique_ptr<QSslSocket> socket_;
    std::unique_ptr<QUdpSocket> udpSocket_;
    std::unique_ptr<AssetSender> assetSender_;
    std::unique_ptr<AssetReceiver> assetReceiver_;
    std::unique_ptr<FrameReader> reader_;
    std::unique_ptr<JoinDeadline> joinDeadline_;
    State state_ = Disconnected;
    Address address_;
    QString displayName_;
    QString password_;
    QString projectRoot_;
    QString sessionName_;
    QString projectName_;
    int id_ = 0;
    QByteArray udpKey_;
    QByteArray hostFingerprint_;
    bool udpOffered_ = false;
    QHostAddress hostAddress_;
    QElapsedTimer lastDatagram_;
    bool presenceViaUdp_ = false;
    std::optional<int> latency_;
    QElapsedTimer pingClock_;
    QTimer heartbeatTimer_;
    std::map<int, Participant> participants_;
    std::uint64_t sentDatagrams_ = 0;      // the "n" of the last datagram sent
    std::uint64_t lastHostDatagram_ = 0;   // the highest "n" of the host's datagrams
    qint64 udpLivenessMs_ = 5'000;
};

} // namespace orvane::collab
