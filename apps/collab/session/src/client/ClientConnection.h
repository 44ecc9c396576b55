#pragma once

// The network side of a session client (CollabClient): the TLS connection to the
// host, the trust decision on its certificate, "hello", and after the host's
// "welcome" the exchange of patches, snapshots, digests, presence, chat, asset files
// and ping/pong. It lives on the client's session thread; the client reaches it by
// queued calls and hears of it through queued signals, each change of what the
// client shows published as a ClientView before the signal that follows from it.
// What CollabClient's header says of trust, limits and endings is done here.
//
// What it hands the window goes through the client's WindowInbox: while that is full
// the connection reads neither the TLS stream nor datagrams, until the client calls
// resumeReading(); the host then holds what it sends, and cuts the connection once
// that passes its own limit. An end found while reading is stopped (by the heartbeat
// or on resuming, from the kernel's state of the connection) ends the session as
// fallen behind.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QAbstractSocket>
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

// What the client shows of its connection, as the connection saw it when it
// published it. `attempt` tells which connectTo it belongs to.
struct ClientView {
    std::uint64_t attempt = 0;
    int state = 0; // a CollabClient::State
    int id = 0;
    QByteArray hostFingerprint;
    QString sessionName;
    QString projectName;
    QString encryption;
    std::map<int, Participant> participants;
    std::optional<int> latency;
    bool udpSocket = false;
    std::optional<std::chrono::steady_clock::time_point> lastDatagram;
    std::chrono::milliseconds udpLiveness{0};
};

class ORVANE_COLLAB_API ClientConnection : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE(<nlohmann / json.hpp>)
    Q_MOC_INCLUDE(<orvane / scene / ScenePatch.h>)

public:
    enum State { Disconnected = 0, Connecting = 1, Joined = 2 };

    explicit ClientConnection(WindowInbox& inbox);
    ~ClientConnection() override;
    ClientConnection(const ClientConnection&) = delete;
    ClientConnection& operator=(const ClientConnection&) = delete;

    void connectTo(const Address& address, const QString& name, const QString& password, std::uint64_t attemptNumber);
    void disconnectFromHost();
    void setProjectRoot(const QString& root);

    void sendPatch(const ScenePatch& patch);
    void sendPresence(const glm::vec3& position, const glm::vec3& forward, const QString& selection);
    void sendChat(const QString& text);
    void requestAsset(const QString& path);
    void requestResync();
    // The window has made room in the inbox: reading goes on where it stopped.
    void resumeReading();
    // The patches written to the host since the welcome.
    std::uint64_t patchesWritten() const { return patchesWritten_; }
    // Calls `done` with true once the host has echoed every patch this connection
    // wrote to it (at once when it has), with false when the session ends first.
    void whenEchoed(std::function<void(bool)> done);

signals:
    void viewChanged(const orvane::collab::ClientView& view);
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

    // Makes the connection of the current attempt and starts its handshake.
    void openConnection();
    // The socket reported the connection gone: tried again when the host ended it
    // during the handshake or said it was busy, else finished with the reason.
    void ended(QAbstractSocket::SocketError error);
    void retryHandshake();
    // Closes the current socket, if any, and lets go of it.
    void dropSocket();
    void publish();
    QString encryption() const;
    QString hostClosed() const;
    // Why the connection is gone, as the socket reported it.
    QString lostReason(QAbstractSocket::SocketError error) const;
    // Whether the window's inbox is full, so reading stops until it has room.
    bool windowFellBehind();
    // Whether the host ended the connection while reading was stopped.
    bool endedWhileBehind() const;
    bool udpActive() const;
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
    // Answers those waiting for echoes: `echoed`, or false when the session ended.
    void settleEchoWaits(bool echoed);
    // The reason when the certificate seen is not the one expected; empty when it is.
    QString trustFailure();
    void send(const nlohmann::json& message);
    void sendDatagram(nlohmann::json message);

    WindowInbox& inbox_;
    std::unique_ptr<QSslSocket> socket_;
    std::unique_ptr<QUdpSocket> udpSocket_;
    std::unique_ptr<AssetSender> assetSender_;
    std::unique_ptr<AssetReceiver> assetReceiver_;
    std::unique_ptr<FrameReader> reader_;
    std::unique_ptr<JoinDeadline> joinDeadline_;
    std::uint64_t attempt_ = 0;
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
    std::optional<std::chrono::steady_clock::time_point> lastDatagram_;
    bool presenceViaUdp_ = false;
    bool windowBehind_ = false; // reading stopped until the window's inbox has room
    bool hostBusy_ = false;     // the host said it has no place for this handshake
    int handshakeRetries_ = 0;  // left to the current attempt
    std::chrono::milliseconds handshakeRetryDelay_{600};
    std::optional<int> latency_;
    QElapsedTimer pingClock_;
    QTimer heartbeatTimer_;
    std::map<int, Participant> participants_;
    std::uint64_t sentDatagrams_ = 0;      // the "n" of the last datagram sent
    std::uint64_t patchesWritten_ = 0;     // to the host, this session
    std::uint64_t echoesHeard_ = 0;        // of those, as the host relayed them back
    std::vector<std::function<void(bool)>> echoWaits_;
    std::uint64_t lastHostDatagram_ = 0;   // the highest "n" of the host's datagrams
    qint64 udpLivenessMs_ = 5'000;
};

} // namespace orvane::collab
