#pragma once

// Hosts one live editing session: listens with TLS on a TCP port (and with a UDP
// socket on the same port number), admits participants that say "hello" with
// protocol version 1 and the session password, keeps the authoritative copy of the
// session's scene and its sequence number, and ends connections that misbehave.
//
// Each accepted connection must say "hello" within 10 s; before that only a 64 KiB
// message is read and anything but "hello" ends the connection ("expected hello",
// "data before hello", the frame reader's texts, "no hello"). Refusals are sent as
// "reject" with "This session uses a different Orvane version (protocol 1).", "Wrong
// session password." or "The session is full.", then the connection is closed.
//
// Admitted participants' changes ("patch") are applied to the host's scene, numbered
// and relayed to everyone, their author included; files a change refers to that the
// project lacks are asked of its author, and announced to all once they arrived; a
// glTF model that arrived brings the buffers and images it names the same way.
// At most 8 files are asked of one participant at once, the rest as those arrive, and
// at most 1,024 are awaited in all: names past that are logged and not fetched (the
// change still applies). An upload that sends nothing for 15 s is given up and its
// unfinished file removed, as are those of a participant that leaves; unfinished
// downloads an ended host or guest left in "Content" (hidden files of the download
// naming, untouched for a minute) go when a host starts there, and no other file.
// Files are served on request, presence is checked, stripped to "p", "f" and "s" and
// relayed to the others, chat lines are trimmed and relayed, "resync" gets the scene,
// "ping" a "pong", and a digest of the scene goes to everyone every 3 s.
//
// The hosting editor joins its own session apart from everyone else (openOwnJoin), so
// no other connection can push it out or take its place. That connection is part of
// the host: it is never cut off as a slow reader. Once more than 8 MiB wait unsent
// for it (its window fell behind), the host holds back what a snapshot of the scene
// replaces and sums up the rest, but never the echoes of its own changes (see
// OwnJoinCatchUp.h); once less than half that waits, it sends the scene as a snapshot
// and what was summed up, and goes on.
//
// Peers are untrusted, and each connection is judged by what it shows, never by what
// others on its address did (through a tunnel every joiner shares one): a "hello"
// with the right password is admitted whenever a place among the participants is
// free. Each TLS handshake is charged to its source's rate and given back when its
// connection joins; a source that wasted a short burst of them (refused, silent, cut
// off, wrong passwords) has its next handshakes wait their turn, one each half
// second, in the order they came, and none is closed for it, while connections that
// never say a word cost it nothing. At most 32 per source and 64 in all may be in
// their TLS handshake; newcomers push out the oldest that left their move unmade for
// 3 s (answered and stalled, however they trickle), else the oldest silent ones (see
// TlsListener.h). Each is cut off once it stays silent for 10 s when the move is its
// own (time the host's thread spent elsewhere, leaving its bytes unread, does not
// count) and after 60 s in all, however it trickles. A "hello" whose members have
// the wrong JSON type is dropped as "malformed message"; wrong passwords from one
// source (an IPv4 address or an IPv6 /64) are refused ever more slowly after the
// fifth; at most eight connections per source and 32 in all wait for their "hello"
// after TLS, and a newcomer past that pushes out the oldest waiting for a held-back
// wrong-password refusal (closed without it), else the oldest that has not said
// "hello", so only admitted participants fill the session ("The session is full." to
// a newcomer, and to a "hello" that finds every place taken); a peer whose unsent
// output (encrypted bytes included) passes 96 MiB is dropped ("send buffer
// overflow"), which files it downloads never cause: they are sent only while less
// than 512 KiB waits; no handler lets an exception escape.
//
// Everything runs on the thread that owns the object (in the editor SessionHost's),
// except the scene digest: a thread of the host's own computes it from a copy of the
// scene kept in step by the same patches, and only after the scene changed, so a
// large scene never stalls the loop. Records of connections that end are destroyed
// on the next turn of the event loop, so handlers may drop peers while they run.

#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTimer>
#include <nlohmann/json_fwd.hpp>

#include <orvane/collab/Address.h>
#include <orvane/collab/Export.h>
#include <orvane/core/Error.h>

class QSslSocket;
class QTcpSocket;
class QUdpSocket;

namespace orvane {
class Scene;
}

namespace orvane::collab {

class AdmissionThrottle;
class SceneDigestWorker;
class TaskQueue;
class TlsListener;
struct AssetChunk;
struct Frame;

class ORVANE_COLLAB_API CollabServer : public QObject {
    Q_OBJECT

public:
    struct Options {
        std::uint16_t port = 7777; // the UDP socket takes the port the TCP server got
        QHostAddress bindAddress = QHostAddress(QHostAddress::Any);
        QString password;    // empty: no password is asked
        QString sessionName; // sent in "welcome" and logged
        QString projectName; // sent in "welcome"
        QString projectRoot; // assets are served from and written to this folder
        int maxClients = 16; // admitted participants at once, the hosting editor included
        QSslCertificate certificate;
        QSslKey privateKey;
        QByteArray fingerprint; // hexadecimal, for display and logging
    };

    struct Peer; // one per accepted connection

    // How the hosting editor's own participant joins: through a listener of its own
    // on 127.0.0.1 that takes one connection, with a one-time ticket as the password
    // of its "hello" (sent only inside TLS, to the pinned certificate). Its handshake
    // and admission never compete with other connections', and it takes a place even
    // in a full session.
    struct OwnJoin {
        Address address; // 127.0.0.1, the listener's port and the host's fingerprint
        QString ticket;
    };

    explicit CollabServer(QObject* parent = nullptr);
    ~CollabServer() override;
    CollabServer(const CollabServer&) = delete;
    CollabServer& operator=(const CollabServer&) = delete;

    // Stops, then hosts the scene document. Errors: the scene serializer's own, "TLS
    // is not available: Qt's OpenSSL backend (or OpenSSL itself) is missing", "the
    // session needs a host certificate", "cannot listen on TCP port <port>: <text>".
    // A UDP port that cannot be bound is no error: presence then goes over TCP.
    std::expected<void, Error> start(const Options& options, const nlohmann::json& scene);
    // Cuts every connection without a message and stops listening.
    void stop();
    // Opens a new way in for the own join, ending any earlier one and its ticket.
    // Errors: "the session is not running", "cannot listen for the host's own join:
    // <text>".
    std::expected<OwnJoin, Error> openOwnJoin();

    bool isRunning() const;
    unsigned short port() const;   // the TCP server's port; 0 when stopped
    int clientCount() const;       // admitted participants
    bool udpAvailable() const;
    unsigned long long sequence() const { return sequence_; }
    // The changes the hosting editor's own join sent that the host has handled.
    std::uint64_t ownChanges() const { return ownChanges_; }
    const QByteArray& fingerprint() const { return options_.fingerprint; }
    // The scene serializer's document of the current scene; null when there is none.
    nlohmann::json document() const;

signals:
    // After a participant was admitted and after an admitted participant was removed.
    void clientsChanged();
    // After the host handled a change its own join sent.
    void ownChangeHandled();

private:
    friend struct CollabServerTesting;

    std::unique_ptr<TlsListener> makeListener() const;
    void onNewConnection(bool own);
    // Whether a newcomer from `source` may wait for its "hello", pushing out the
    // oldest connection that has not said it where the source's or everyone's
    // waiting connections are at their cap.
    bool makeRoomToWait(const QString& source);
    void onReadable(Peer& peer);
    void handle(Peer& peer, Frame& frame);
    void admit(Peer& peer, const nlohmann::json& hello);
    void refuse(Peer& peer, const QString& reason);
    void applyPatch(Peer& peer, nlohmann::json&& document);
    void fetchMissingAssets(Peer& peer, const std::vector<std::string>& paths);
    void receiveChunk(Peer& peer, const AssetChunk& chunk);
    void serveAsset(Peer& peer, const QString& path);
    void forgetAsset(Peer& peer, const QString& path);
    void askForUploads(Peer& peer);
    void endSilentUploads();
    void onDatagrams();
    void sendDatagram(Peer& peer, nlohmann::json message);
    void relayPresence(const Peer& author);
    void sendDigest();
    void digestReady(std::uint64_t generation, std::uint64_t seq, const QString& digest);
    void send(Peer& peer, const nlohmann::json& message);
    void broadcast(const nlohmann::json& message, const Peer* except);
    // Writes the message's bytes, unless the own join is behind and holds it back.
    void write(Peer& peer, const nlohmann::json& message, const QByteArray& bytes);
    // The own join's bytes went out: it catches up once little waits.
    void ownJoinWritten(Peer& peer);
    void dropOverflowing();
    void drop(Peer& peer, const QString& reason);
    void remove(QTcpSocket* socket);
    Peer* findPeer(int id);
    Peer* findPeer(const QTcpSocket* socket);
    nlohmann::json userJson(const Peer& peer) const;

    Options options_;
    std::unique_ptr<TlsListener> tcpServer_;
    std::unique_ptr<TlsListener> ownJoinListener_;
    QString ownJoinTicket_; // empty once used
    std::unique_ptr<QUdpSocket> udpSocket_;
    std::vector<std::unique_ptr<Peer>> peers_;
    std::vector<std::unique_ptr<Peer>> retired_;
    std::unique_ptr<Scene> scene_;
    std::uint64_t sequence_ = 0;
    std::uint64_t ownChanges_ = 0;
    int nextId_ = 1;
    std::map<QString, int> pendingAssets_; // asked or waiting to be asked
    QTimer digestTimer_;
    QTimer uploadTimer_; // looks for uploads that went silent
    std::chrono::milliseconds uploadSilence_{15'000};
    // The digest is computed on a thread of its own from a copy of the scene; the
    // last one is kept and sent again while the scene stays unchanged.
    struct Digest {
        std::uint64_t seq;
        QString text;
    };
    // What the worker hands this thread, through a lock ThreadSanitizer sees; made
    // before the worker and gone after it.
    std::unique_ptr<TaskQueue> digestsReady_;
    std::unique_ptr<SceneDigestWorker> digests_;
    std::optional<Digest> digest_;
    bool digestPending_ = false;
    std::uint64_t digestGeneration_ = 0; // tells digests of an ended session apart
    std::unique_ptr<AdmissionThrottle> throttle_;
    std::chrono::milliseconds helloDeadline_{10'000};
    // A peer that lets more than this wait unsent (the message limit plus slack) is
    // not reading; dropping it keeps the host's memory bounded.
    qint64 maxUnsentBytes_ = 96LL * 1024 * 1024;
    // What may wait for the own join before it is held back: as much as its window's
    // inbox holds, so its window works through no more than that before the snapshot.
    qint64 ownJoinBacklog_ = 8LL * 1024 * 1024;
};

} // namespace orvane::collab
