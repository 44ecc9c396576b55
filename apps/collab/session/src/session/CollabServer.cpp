/*
 * Runs the host's side of a shared scene session. It holds the scene that counts, admits TLS
 * connections that say a valid "hello", applies participants' patches in order of arrival, numbers
 * them and relays them to everyone, the author included. start builds the listener, the UDP socket
 * and the digest worker, and stop takes them down; in between, Qt signals and timers drive the
 * work on one list of peers and one map of awaited files. Sending can drop any peer, so code that
 * goes on after a send must check removed or look the peer up again.
 */
#include <orvane/collab/CollabServer.h>

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

#include <QDir>
#include <QFileInfo>
#include <QNetworkDatagram>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QUdpSocket>
#include <nlohmann/json.hpp>

#include <orvane/collab/HostIdentity.h>
#include <orvane/collab/ParticipantName.h>
#include <orvane/collab/SessionProtocol.h>
#include <orvane/core/JsonObjectReader.h>
#include <orvane/core/Log.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/ScenePatch.h>
#include <orvane/scene/SceneSerializer.h>

#include "assets/AssetDependencies.h"
#include "assets/AssetFiles.h"
#include "assets/AssetPath.h"
#include "session/AdmissionThrottle.h"
#include "session/HostPeer.h"
#include "session/MessageMembers.h"
#include "session/SceneDigestWorker.h"
#include "session/SourceKey.h"
#include "session/TaskQueue.h"
#include "session/TcpTraffic.h"
#include "session/TlsListener.h"
#include "wire/Datagram.h"
#include "wire/Frame.h"
#include "wire/UnsentBytes.h"

namespace orvane::collab {
namespace {

// 64 MiB, in force once admit has accepted a peer; until then its reader keeps the limit it
// started with.
constexpr std::uint32_t kAdmittedJsonLimit = 67'108'864;
// A TLS handshake takes a round trip or two: a client silent this long when the move
// is its own has gone; one that trickles bytes is cut off at the longer limit, and
// makes way for a newcomer once it has left its move unmade for the shortest.
constexpr TlsListener::Limits kHandshakeLimits{std::chrono::seconds(10), std::chrono::seconds(60),
                                               std::chrono::seconds(3)};
constexpr int kMaxPendingConnections = 8;
constexpr int kDigestIntervalMs = 3000;
// Connections that may wait for their "hello", from one source and in all; past that
// a newcomer pushes out the oldest that has not said it, so connections that finish
// TLS and say nothing never keep an honest joiner out, nor take descriptors without
// bound.
constexpr int kMaxWaitingPerAddress = 8;
constexpr int kMaxWaiting = 32;
// Files asked of one participant at once: a change naming thousands of missing files
// holds a few unfinished files open, not thousands.
constexpr std::size_t kUploadsAtOnce = 8;
// Files the host awaits in all, asked or waiting to be asked.
constexpr std::size_t kMaxPendingUploads = 1024;
// Unfinished downloads older than this were left by a process that ended.
constexpr std::chrono::minutes kLeftoverAge{1};

std::string text(const QString& value)
{
    return value.toStdString();
}

std::string text(const QHostAddress& address)
{
    return address.toString().toStdString();
}

// The scene as it stands: the answer to a "resync" and the start of a catch-up.
nlohmann::json snapshotMessage(std::uint64_t sequence, nlohmann::json scene)
{
    return {{"t", "snapshot"}, {"seq", sequence}, {"scene", std::move(scene)}};
}

// Writes the message and closes once it has gone out; the socket deletes itself
// when it reports disconnected.
void rejectAndClose(QTcpSocket* socket, const QString& reason)
{
    socket->write(encodeMessage({{"t", "reject"}, {"reason", reason.toStdString()}}));
    // Connected before the close is asked for: a socket with nothing left to write may report
    // disconnected from inside disconnectFromHost.
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
}

} // namespace

CollabServer::CollabServer(QObject* parent)
    : QObject(parent),
      digestsReady_(std::make_unique<TaskQueue>()),
      throttle_(std::make_unique<AdmissionThrottle>())
{
    digestTimer_.setInterval(kDigestIntervalMs);
    connect(&digestTimer_, &QTimer::timeout, this, [this] {
        // The slots in this class catch what they throw, since Qt does not support an exception
        // leaving a slot for the event loop.
        try {
            sendDigest();
        } catch (const std::exception& error) {
            log::error("Collab", "digest failed: {}", error.what());
        }
    });
    uploadTimer_.setTimerType(Qt::CoarseTimer);
    // Checking three times per silence limit means an upload that stops is given up at most about
    // a third of the limit late.
    uploadTimer_.setInterval(uploadSilence_ / 3);
    connect(&uploadTimer_, &QTimer::timeout, this, [this] {
        try {
            endSilentUploads();
        } catch (const std::exception& error) {
            log::error("Collab", "ending silent uploads failed: {}", error.what());
        }
    });
}

CollabServer::~CollabServer()
{
    stop();
}

// Replaces a running session. The old one is stopped before the new document is even parsed, so on
// an error no session is running, neither the new nor the old. tcpServer_ is set only after
// listening has succeeded, which is what isRunning relies on.
std::expected<void, Error> CollabServer::start(const Options& options, const nlohmann::json& sceneDocument)
{
    stop();
    auto scene = SceneSerializer::fromJson(sceneDocument);
    if (!scene) {
        return std::unexpected(scene.error());
    }
    options_ = options;
    scene_ = std::move(*scene);
    sequence_ = 0;

    if (!QSslSocket::supportsSsl()) {
        return makeError("TLS is not available: Qt's OpenSSL backend (or OpenSSL itself) is missing");
    }
    if (options_.certificate.isNull() || options_.privateKey.isNull()) {
        return makeError("the session needs a host certificate");
    }

    auto server = makeListener();
    if (!server->listen(options_.bindAddress, options_.port)) {
        return makeError("cannot listen on TCP port {}: {}", options_.port, text(server->errorString()));
    }
    // Only connections that finished their handshake wait here, and they are taken
    // at once; those still in it are held and capped by the listener.
    server->setMaxPendingConnections(kMaxPendingConnections);
    connect(server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        try {
            onNewConnection(/*own=*/false);
        } catch (const std::exception& error) {
            log::error("Collab", "accepting a connection failed: {}", error.what());
        }
    });
    tcpServer_ = std::move(server);
    if (!options_.projectRoot.isEmpty()) {
        if (const int removed = removeLeftoverDownloads(options_.projectRoot, kLeftoverAge); removed > 0) {
            log::info("Collab", "removed {} unfinished downloads an ended session left", removed);
        }
    }

    auto udp = std::make_unique<QUdpSocket>();
    // Binds to the port TCP really got, which differs from options_.port when that is 0. A failure
    // does not end the start: udpSocket_ stays null, the "welcome" says so, and presence is
    // written to the TCP connections.
    if (!udp->bind(options_.bindAddress, tcpServer_->serverPort())) {
        log::warn("Collab", "UDP port {} unavailable ({}); presence goes over TCP", tcpServer_->serverPort(),
                  text(udp->errorString()));
    } else {
        udpSocket_ = std::move(udp);
        connect(udpSocket_.get(), &QUdpSocket::readyRead, this, [this] {
            try {
                onDatagrams();
            } catch (const std::exception& error) {
                log::error("Collab", "reading datagrams failed: {}", error.what());
            }
        });
    }

    // Each start takes a new number and its digests carry it, so that digestReady can discard one
    // computed for an earlier session. deliver itself does nothing but queue the result; the
    // session's state is touched when the queued task runs.
    const std::uint64_t generation = ++digestGeneration_;
    auto deliver = [this, generation](std::uint64_t seq, const QString& digest) {
        digestsReady_->push([this, generation, seq, digest] {
            try {
                digestReady(generation, seq, digest);
            } catch (const std::exception& error) {
                log::error("Collab", "digest failed: {}", error.what());
            }
        });
    };
    digests_ = std::make_unique<SceneDigestWorker>(sceneDocument, std::move(deliver));
    digestTimer_.start();
    uploadTimer_.start();
    log::info("Collab", "hosting '{}' on port {} (TLS, certificate {})", text(options_.sessionName),
              tcpServer_->serverPort(), text(formatFingerprint(options_.fingerprint, 4)));
    return {};
}

// Also called by start and the destructor, so it has to work when nothing was started or a start
// failed half way.
void CollabServer::stop()
{
    digestTimer_.stop();
    uploadTimer_.stop();
    digests_.reset();
    digest_.reset();
    digestPending_ = false;
    while (!peers_.empty()) {
        std::unique_ptr<Peer> peer = std::move(peers_.back());
        peers_.pop_back();
        QSslSocket* socket = peer->socket;
        peer.reset();
        // The readyRead and encryptedBytesWritten slots hold a raw pointer to the record just
        // freed, so they are cut off before abort can make the socket emit anything. The record
        // has already left peers_, and no "userLeft" is sent while the session ends.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    pendingAssets_.clear();
    retired_.clear();
    ownJoinListener_.reset();
    ownJoinTicket_.clear();
    if (tcpServer_) {
        tcpServer_->close();
        tcpServer_.reset();
    }
    udpSocket_.reset();
    scene_.reset();
}

// Lets the host's own editor join over loopback, on a port the system picks, with a one-time
// ticket in place of the session password. A new call voids the listener and ticket of the one
// before. The ticket is made only after listening has succeeded, so a failure leaves none that
// would be accepted.
std::expected<CollabServer::OwnJoin, Error> CollabServer::openOwnJoin()
{
    if (!isRunning()) {
        return makeError("the session is not running");
    }
    ownJoinTicket_.clear();
    ownJoinListener_.reset();
    auto listener = makeListener();
    listener->takeOneConnection();
    if (!listener->listen(QHostAddress(QHostAddress::LocalHost), 0)) {
        return makeError("cannot listen for the host's own join: {}", text(listener->errorString()));
    }
    listener->setMaxPendingConnections(1);
    connect(listener.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        try {
            onNewConnection(/*own=*/true);
        } catch (const std::exception& error) {
            log::error("Collab", "accepting the host's own join failed: {}", error.what());
        }
    });
    const quint16 port = listener->serverPort();
    ownJoinListener_ = std::move(listener);
    ownJoinTicket_ = QString::fromLatin1(newSessionKey().toBase64(QByteArray::Base64UrlEncoding));
    return OwnJoin{{QStringLiteral("127.0.0.1"), port, options_.fingerprint}, ownJoinTicket_};
}

std::unique_ptr<TlsListener> CollabServer::makeListener() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(options_.certificate);
    configuration.setPrivateKey(options_.privateKey);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    // Clients are not asked for a certificate; they identify themselves with the password or
    // ticket in their "hello".
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return std::make_unique<TlsListener>(configuration, kHandshakeLimits);
}

bool CollabServer::isRunning() const
{
    return tcpServer_ && tcpServer_->isListening();
}

unsigned short CollabServer::port() const
{
    return tcpServer_ ? tcpServer_->serverPort() : 0;
}

// A peer's id is 0 until admit accepts it, a test used throughout this class. The host's own
// window counts once admitted and so takes one of the maxClients places, though it is never
// refused for lack of one.
int CollabServer::clientCount() const
{
    int count = 0;
    for (const auto& peer : peers_) {
        count += peer->id != 0 ? 1 : 0;
    }
    return count;
}

bool CollabServer::udpAvailable() const
{
    return udpSocket_ != nullptr;
}

nlohmann::json CollabServer::document() const
{
    return scene_ ? SceneSerializer::toJson(*scene_) : nlohmann::json();
}

void CollabServer::onNewConnection(bool own)
{
    // Looked up on each use rather than kept: a listener reset while a connection is being handled
    // would leave a dangling pointer.
    const auto listener = [this, own] { return own ? ownJoinListener_.get() : tcpServer_.get(); };
    while (listener() != nullptr && listener()->hasPendingConnections()) {
        auto* socket = qobject_cast<QSslSocket*>(listener()->nextPendingConnection());
        if (socket == nullptr) {
            continue;
        }
        // The host's now, so that a listener that goes does not take the connection.
        socket->setParent(this);
        // Turned away before a record exists for it. The host's own join passes both limits by,
        // and admit checks the places again for the others.
        if (!own && (clientCount() >= options_.maxClients || !makeRoomToWait(sourceKey(socket->peerAddress())))) {
            rejectAndClose(socket, sessionFullReason());
            continue;
        }

        peers_.push_back(std::make_unique<Peer>(socket, options_.projectRoot));
        // The slots below keep this raw pointer. It survives growth of peers_, because each record
        // has its own allocation, and remove parks a dropped record in retired_ until the event
        // loop runs again.
        Peer* peer = peers_.back().get();
        peer->ownJoin = own;
        if (own) {
            ownJoinListener_->close(); // it takes no other connection
            peer->catchUp = std::make_unique<OwnJoinCatchUp>();
            const auto written = [this, peer] {
                try {
                    if (!peer->removed) {
                        ownJoinWritten(*peer);
                    }
                } catch (const std::exception& error) {
                    log::error("Collab", "catching up the host's own window failed: {}", error.what());
                }
            };
            // Not on bytesWritten: a TLS socket reports that while the encrypted bytes
            // are counted nowhere yet.
            connect(socket, &QSslSocket::encryptedBytesWritten, this, written);
        }
        connect(socket, &QTcpSocket::readyRead, this, [this, peer] {
            try {
                onReadable(*peer);
            } catch (const std::exception& error) {
                // An exception from handling its data costs this participant its connection, not
                // the others their session. It may have been dropped before the throw, hence the
                // test.
                if (!peer->removed) {
                    drop(*peer, QString::fromStdString(error.what()));
                }
            }
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { remove(socket); });
        QTimer::singleShot(helloDeadline_, this, [this, guarded = QPointer<QSslSocket>(socket)] {
            if (guarded.isNull()) {
                return;
            }
            // Looked up by socket, because the record may be long gone when the timer fires. A
            // peer whose refusal is being held back is left to the timer set in admit.
            Peer* late = findPeer(guarded.data());
            if (late != nullptr && late->id == 0 && !late->refusing) {
                try {
                    drop(*late, QStringLiteral("no hello"));
                } catch (const std::exception& error) {
                    log::error("Collab", "dropping a connection failed: {}", error.what());
                }
            }
        });
    }
}

// Makes two passes, first over the newcomer's own source and then over all sources, dropping at
// most one connection in each. With 32 waiting, 8 of them from this source, the first pass drops
// one and the second finds 31 and leaves the rest alone. The newcomer is not in peers_ yet, so a
// count equal to the limit already means full. New records go to the end of peers_, so the first
// match is the oldest.
bool CollabServer::makeRoomToWait(const QString& source)
{
    // The oldest connection waiting for a held-back wrong-password refusal makes way,
    // closed without it (its handshake was charged to its source's rate, so a guesser
    // that pushes out its own guesses goes no faster than that allows); failing that,
    // the oldest that has not said "hello", which a joiner says at once. One whose
    // answer is written is on its way out.
    for (const bool anySource : {false, true}) {
        const auto waits = [&](const std::unique_ptr<Peer>& peer) {
            return peer->id == 0 && !peer->ownJoin && !peer->answered &&
                   (anySource || sourceKey(peer->address) == source);
        };
        if (std::count_if(peers_.begin(), peers_.end(), waits) < (anySource ? kMaxWaiting : kMaxWaitingPerAddress)) {
            continue;
        }
        auto chosen = std::find_if(peers_.begin(), peers_.end(),
                                   [&](const std::unique_ptr<Peer>& peer) { return waits(peer) && peer->refusing; });
        if (chosen == peers_.end()) {
            chosen = std::find_if(peers_.begin(), peers_.end(), waits);
        }
        if (chosen == peers_.end()) {
            return false;
        }
        drop(**chosen, (*chosen)->refusing ? QStringLiteral("refusal held back, closed for a newer connection")
                                           : QStringLiteral("no hello before a newer connection needed its place"));
    }
    return true;
}

// Handles whole frames one by one; the beginning of an unfinished one stays in the reader until
// more bytes arrive. Frames from a peer that is being refused are taken out and ignored.
void CollabServer::onReadable(Peer& peer)
{
    peer.reader.appendFrom(*peer.socket);
    while (auto frame = peer.reader.next()) {
        if (!peer.refusing) {
            handle(peer, *frame);
        }
        // Handling a frame may have dropped or refused the peer, and frames that came after that
        // one must not be acted on.
        if (peer.removed || peer.socket->state() != QAbstractSocket::ConnectedState) {
            return;
        }
    }
    if (peer.reader.failed()) {
        drop(peer, peer.reader.error());
    }
}

// Before admission a peer may say "hello" and nothing else; anything different drops it.
// Afterwards a branch that has dealt with its message returns, while one that lacks a usable
// member falls through to the log line at the end, so an unknown or malformed message does not
// cost a participant its connection.
void CollabServer::handle(Peer& peer, Frame& frame)
{
    if (frame.kind == static_cast<std::uint8_t>(FrameKind::Chunk)) {
        if (peer.id == 0) {
            drop(peer, QStringLiteral("data before hello"));
        } else {
            receiveChunk(peer, frame.chunk);
        }
        return;
    }
    const std::string& type = frame.message.find("t")->get_ref<const std::string&>();
    if (peer.id == 0) {
        if (type == "hello") {
            admit(peer, frame.message);
        } else {
            drop(peer, QStringLiteral("expected hello"));
        }
        return;
    }
    nlohmann::json& message = frame.message;
    if (type == "patch") {
        if (const auto patch = message.find("patch"); patch != message.end()) {
            applyPatch(peer, std::move(*patch));
            if (peer.ownJoin) {
                // Counted even when the patch was invalid or partly applied: the number follows
                // changes handled, not changes made.
                ++ownChanges_;
                emit ownChangeHandled();
            }
        }
        return;
    }
    if (type == "assetGet" || type == "assetMissing") {
        if (const auto path = stringMember(message, "path")) {
            if (type == "assetGet") {
                serveAsset(peer, *path);
            } else {
                forgetAsset(peer, *path);
            }
            return;
        }
    } else if (type == "presence") {
        if (presenceAcceptable(message)) {
            peer.presence = storedPresence(message);
            relayPresence(peer);
        }
        return;
    } else if (type == "presenceMode") {
        if (const auto udp = jsonBoolMember(message, "udp")) {
            // The host can send datagrams to this peer only after onDatagrams has recorded an
            // address and port for it, so a request that comes earlier leaves presence on TCP.
            peer.udpActive = *udp && peer.udpPort != 0;
            return;
        }
    } else if (type == "ping") {
        if (const auto time = jsonNumberMember(message, "time", 0.0)) {
            send(peer, {{"t", "pong"}, {"time", *time}});
            return;
        }
    } else if (type == "chat") {
        if (const auto line = stringMember(message, "text")) {
            const QString relayed = relayedChatText(*line);
            if (!relayed.isEmpty()) {
                // The author gets the line back as well, so everyone sees the chat in the host's
                // order.
                broadcast({{"t", "chat"}, {"from", peer.id}, {"text", text(relayed)}}, nullptr);
            }
            return;
        }
    } else if (type == "resync") {
        send(peer, snapshotMessage(sequence_, document()));
        return;
    }
    // Unknown types, a second "hello", and members of the wrong type.
    log::debug("Collab", "ignoring message '{}'", type);
}

// Checks the members, the protocol version, the password or ticket, and then the free places. The
// version comes before the password so that a client of another version learns the real reason,
// and its attempt is not counted as a wrong password. Setting the id is what turns the connection
// into a participant: from then on it is counted and receives broadcasts.
void CollabServer::admit(Peer& peer, const nlohmann::json& hello)
{
    const auto version = jsonIntMember(hello, "v");
    const auto password = stringMember(hello, "password");
    const auto name = stringMember(hello, "name");
    if (!version || !password || !name) {
        drop(peer, QStringLiteral("malformed message"));
        return;
    }
    if (*version != kProtocolVersion) {
        refuse(peer, versionMismatchReason());
        return;
    }
    if (peer.ownJoin) {
        // One attempt per ticket, whoever makes it.
        const QString ticket = std::exchange(ownJoinTicket_, QString());
        // An empty ticket was used up or voided. It is refused by itself, so that an empty
        // password is never compared with it.
        if (ticket.isEmpty() || !sessionPasswordMatches(ticket, *password)) {
            log::warn("Collab", "the host's own join from {} gave a wrong ticket", text(peer.address));
            refuse(peer, wrongPasswordReason());
            return;
        }
    } else if (!options_.password.isEmpty()) {
        if (!sessionPasswordMatches(options_.password, *password)) {
            log::warn("Collab", "wrong session password from {}", text(peer.address));
            const auto delay = throttle_->wrongPassword(peer.address, AdmissionThrottle::Clock::now());
            if (delay.count() == 0) {
                refuse(peer, wrongPasswordReason());
                return;
            }
            // Held open while the delay runs; nothing more is read from it.
            peer.refusing = true;
            QTimer::singleShot(delay, this, [this, guarded = QPointer<QSslSocket>(peer.socket)] {
                // During the delay the peer may have hung up or been pushed out by makeRoomToWait;
                // then nobody is left to refuse.
                Peer* held = guarded.isNull() ? nullptr : findPeer(guarded.data());
                if (held != nullptr) {
                    try {
                        refuse(*held, wrongPasswordReason());
                    } catch (const std::exception& error) {
                        drop(*held, QString::fromStdString(error.what()));
                    }
                }
            });
            return;
        }
        throttle_->admitted(peer.address);
    }
    // Places are taken at admission: others may have been admitted since this one came.
    if (!peer.ownJoin && clientCount() >= options_.maxClients) {
        refuse(peer, sessionFullReason());
        return;
    }
    // A joiner's handshake is no waste: its address's rate counts only what is.
    if (!peer.ownJoin && tcpServer_) {
        tcpServer_->refund(peer.address);
    }

    peer.id = nextId_++;
    peer.answered = true;
    peer.name = sanitizeName(*name);
    peer.color = participantColor(peer.id);
    peer.udpKey = newSessionKey();
    peer.reader.setJsonLimit(kAdmittedJsonLimit);

    // Built after the id is set, so the list of users includes the newcomer itself, while its own
    // presence is left out.
    nlohmann::json users = nlohmann::json::array();
    nlohmann::json presence = nlohmann::json::array();
    for (const auto& other : peers_) {
        if (other->id == 0) {
            continue;
        }
        users.push_back(userJson(*other));
        const bool stored = !other->presence.is_null() && !other->presence.empty();
        if (other.get() != &peer && stored) {
            nlohmann::json entry = other->presence;
            entry["id"] = other->id;
            presence.push_back(std::move(entry));
        }
    }
    // The scene and its number are read together, with no patch applied in between: if "seq" is
    // 41, the next change relayed is 42, and none is missed or applied twice.
    send(peer, {{"t", "welcome"},
                {"v", kProtocolVersion},
                {"id", peer.id},
                {"udpKey", peer.udpKey.toBase64().toStdString()},
                {"color", text(peer.color)},
                {"session", text(options_.sessionName)},
                {"project", text(options_.projectName)},
                {"udp", udpSocket_ != nullptr},
                {"users", std::move(users)},
                {"presence", std::move(presence)},
                {"seq", sequence_},
                {"scene", document()}});
    // The "welcome" itself can put the peer over the unsent limit and get it dropped. The others
    // have then been told that it left, and a "userJoined" must not follow.
    if (peer.removed) {
        return;
    }
    broadcast({{"t", "userJoined"}, {"user", userJson(peer)}}, &peer);
    log::info("Collab", "{} joined from {}", text(peer.name), text(peer.address));
    emit clientsChanged();
}

// Unlike drop, this lets the peer read why: the socket closes after the message has gone out, and
// the record is removed when it reports disconnected. answered keeps makeRoomToWait from counting
// or choosing the peer in the meantime.
void CollabServer::refuse(Peer& peer, const QString& reason)
{
    peer.refusing = true;
    peer.answered = true;
    peer.socket->write(encodeMessage({{"t", "reject"}, {"reason", reason.toStdString()}}));
    peer.socket->disconnectFromHost();
}

// A patch that does not parse changes nothing, gets no number and is not relayed.
void CollabServer::applyPatch(Peer& peer, nlohmann::json&& document)
{
    auto patch = ScenePatch::fromJson(std::move(document));
    if (!patch) {
        log::warn("Collab", "invalid change from {}: {}", text(peer.name), patch.error().message);
        return;
    }
    if (const auto applied = patch->applyTo(*scene_); !applied) {
        log::warn("Collab", "change from {} partly applied: {}", text(peer.name), applied.error().message);
    }
    // Reached after a partly applied patch too: some of it may be in the scene, so it takes a
    // number and is relayed like any other.
    ++sequence_;
    // Gathered before toJson below moves the records out of the patch.
    std::vector<std::string> paths;
    for (const nlohmann::json& record : patch->upserts) {
        const auto files = referencedAssetFiles(record);
        paths.insert(paths.end(), files.begin(), files.end());
    }
    // A patch can hold hundreds of thousands of records: they are moved, never
    // copied, from the parsed patch into the relayed message and on to the digest.
    nlohmann::json message = {{"t", "patch"}, {"seq", sequence_}, {"from", peer.id}};
    message["patch"] = std::move(*patch).toJson();
    // The author receives its own change as well and so learns its place in the host's order. This
    // comes before digests_->apply, which takes the patch out of the message.
    broadcast(message, nullptr);
    digests_->apply(std::move(message["patch"]));
    if (!peer.removed) {
        fetchMissingAssets(peer, paths);
    }
}

// Queues for upload the files that the project lacks and that nobody is due to send yet. Paths
// come from participants, so one that isSafeAssetPath rejects is neither looked up on disk nor
// asked for.
void CollabServer::fetchMissingAssets(Peer& peer, const std::vector<std::string>& paths)
{
    std::size_t notFetched = 0;
    for (const std::string& file : paths) {
        const QString path = QString::fromStdString(file);
        if (!isSafeAssetPath(path) || pendingAssets_.contains(path) ||
            QFileInfo::exists(QDir(options_.projectRoot).filePath(path))) {
            continue;
        }
        if (pendingAssets_.size() >= kMaxPendingUploads) {
            ++notFetched;
            continue;
        }
        // Entered when the file is queued, not when it is asked for, so that a second patch naming
        // it does not queue it again. The id says whom the file is expected from.
        pendingAssets_[path] = peer.id;
        peer.uploadsToAsk.push_back(path);
    }
    if (notFetched > 0) {
        log::warn("Collab", "{} files {} refers to are not fetched: the host already awaits {}", notFetched,
                  text(peer.name), kMaxPendingUploads);
    }
    askForUploads(peer);
}

// Tops up the uploads under way to kUploadsAtOnce. Of 20 queued files 8 are asked for and 12 wait;
// each upload that ends must lead back here, or the rest would never be requested.
void CollabServer::askForUploads(Peer& peer)
{
    while (peer.receiver->count() < kUploadsAtOnce && !peer.uploadsToAsk.empty()) {
        const QString path = std::move(peer.uploadsToAsk.front());
        peer.uploadsToAsk.pop_front();
        const auto pending = pendingAssets_.find(path);
        if (pending == pendingAssets_.end() || pending->second != peer.id) {
            continue; // forgotten while it waited
        }
        peer.receiver->expect(path);
        send(peer, {{"t", "assetGet"}, {"path", text(path)}});
        if (peer.removed) {
            return;
        }
    }
}

// Gives up uploads for which nothing has arrived during uploadSilence_ and asks for the next in
// the queue. Without this, 8 stalled files would block a peer's queue for good. Clearing the entry
// in pendingAssets_ lets a later patch ask its own author for the file.
void CollabServer::endSilentUploads()
{
    const auto since = AssetReceiver::Clock::now() - uploadSilence_;
    std::vector<int> ids;
    for (const auto& peer : peers_) {
        if (peer->id != 0 && peer->receiver->count() > 0) {
            ids.push_back(peer->id);
        }
    }
    // Asking for the next files may drop a peer: each is looked up again.
    for (const int id : ids) {
        Peer* peer = findPeer(id);
        if (peer == nullptr) {
            continue;
        }
        const std::vector<QString> silent = peer->receiver->cancelSilentSince(since);
        for (const QString& path : silent) {
            if (const auto pending = pendingAssets_.find(path);
                pending != pendingAssets_.end() && pending->second == id) {
                pendingAssets_.erase(pending);
            }
            log::warn("Collab", "upload of {} from {} given up: nothing arrived for {:g} s", text(path),
                      text(peer->name), std::chrono::duration<double>(uploadSilence_).count());
        }
        if (!silent.empty()) {
            askForUploads(*peer);
        }
    }
}

void CollabServer::receiveChunk(Peer& peer, const AssetChunk& chunk)
{
    QString error;
    switch (peer.receiver->accept(chunk, &error)) {
    case AssetReceiver::Outcome::Complete:
        // Cleared before the announcement, because serveAsset answers "assetMissing" for a file
        // still listed here.
        pendingAssets_.erase(chunk.path);
        log::info("Collab", "received {} from {}", text(chunk.path), text(peer.name));
        broadcast({{"t", "assetAvailable"}, {"path", text(chunk.path)}}, nullptr);
        // A model's buffers and images come from the same author, or nobody could
        // fetch them from the host.
        if (!peer.removed) {
            // Called even if the model refers to no other files, since fetchMissingAssets ends by
            // asking for the next queued upload.
            fetchMissingAssets(peer, receivedModelDependencies(options_.projectRoot, chunk.path));
        }
        break;
    case AssetReceiver::Outcome::Failed:
        pendingAssets_.erase(chunk.path);
        log::warn("Collab", "upload rejected: {}", text(error));
        askForUploads(peer);
        break;
    case AssetReceiver::Outcome::Pending:
        break;
    }
}

// A file still awaited counts as missing. Whoever asked too early hears "assetAvailable" once the
// upload is complete and can ask again.
void CollabServer::serveAsset(Peer& peer, const QString& path)
{
    if (pendingAssets_.contains(path) || !peer.sender->enqueue(path)) {
        send(peer, {{"t", "assetMissing"}, {"path", text(path)}});
    }
}

// Only the peer a file is expected from can call it off; the same message from another is ignored.
// If the path is still in uploadsToAsk it stays there, and askForUploads skips it when its turn
// comes.
void CollabServer::forgetAsset(Peer& peer, const QString& path)
{
    const auto pending = pendingAssets_.find(path);
    if (pending != pendingAssets_.end() && pending->second == peer.id) {
        pendingAssets_.erase(pending);
        peer.receiver->cancel(path);
        askForUploads(peer);
    }
}

void CollabServer::relayPresence(const Peer& author)
{
    nlohmann::json message = author.presence;
    message["t"] = "presence";
    message["id"] = author.id;
    // Encoded once for all peers on TCP. Datagrams cannot share it, because each is numbered and
    // sealed for its recipient.
    const QByteArray frame = encodeMessage(message);
    for (const auto& peer : peers_) {
        if (peer->id == 0 || peer.get() == &author) {
            continue;
        }
        if (peer->udpActive && udpSocket_) {
            sendDatagram(*peer, message);
        } else {
            write(*peer, message, frame);
        }
    }
    // Left until the loop is over, because dropping a peer takes it out of the list being walked.
    dropOverflowing();
}

void CollabServer::onDatagrams()
{
    while (udpSocket_ && udpSocket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = udpSocket_->receiveDatagram(kMaxDatagramSize);
        const QByteArray data = datagram.data();
        const auto participant = datagramParticipant(data);
        // Ids are ints, and a larger unsigned number would turn negative in the cast.
        Peer* peer = participant && *participant <= static_cast<std::uint32_t>(std::numeric_limits<int>::max())
                         ? findPeer(static_cast<int>(*participant))
                         : nullptr;
        // findPeer(0) can return a connection that is not admitted yet, which has no business
        // sending datagrams.
        if (peer == nullptr || peer->id == 0) {
            continue;
        }
        const auto message = openDatagram(data, peer->udpKey);
        if (!message) {
            continue;
        }
        // A numbered datagram counts only when it is newer than every one before, so
        // a replayed copy sent from elsewhere cannot move the destination.
        const auto number = jsonCountMember(*message, "n");
        if (!number || (message->contains("n") && *number <= peer->lastDatagramNumber)) {
            continue;
        }
        peer->lastDatagramNumber = std::max(peer->lastDatagramNumber, *number);
        // Taken from each accepted datagram, so that replies follow a peer whose address or port
        // changes during the session.
        peer->udpAddress = datagram.senderAddress();
        peer->udpPort = static_cast<std::uint16_t>(datagram.senderPort());
        const auto type = stringMember(*message, "t");
        if (type == QStringLiteral("hello")) {
            // The acknowledgement does not move presence to UDP by itself; that takes a
            // "presenceMode" message over TCP, see handle.
            sendDatagram(*peer, {{"t", "udpAck"}});
        } else if (type == QStringLiteral("presence") && presenceAcceptable(*message)) {
            peer->presence = storedPresence(*message);
            relayPresence(*peer);
        }
    }
}

// Takes the message by value because each recipient's copy gets its own number. udpSocket_ must
// not be null.
void CollabServer::sendDatagram(Peer& peer, nlohmann::json message)
{
    message["n"] = ++peer.sentDatagrams;
    udpSocket_->writeDatagram(sealDatagram(message, static_cast<std::uint32_t>(peer.id), peer.udpKey), peer.udpAddress,
                              peer.udpPort);
}

void CollabServer::sendDigest()
{
    if (!scene_ || !digests_ || clientCount() == 0) {
        return;
    }
    // An unchanged scene keeps its digest; a changed one gets a new digest from the
    // worker, one at a time, sent as soon as it is ready.
    if (digest_ && digest_->seq == sequence_) {
        broadcast({{"t", "digest"}, {"seq", digest_->seq}, {"digest", text(digest_->text)}}, nullptr);
    } else if (!digestPending_) {
        digestPending_ = true;
        digests_->request(sequence_);
    }
}

void CollabServer::digestReady(std::uint64_t generation, std::uint64_t seq, const QString& digest)
{
    if (generation != digestGeneration_ || !digests_) {
        return; // from a session that has ended
    }
    digestPending_ = false;
    // The scene may have moved on while this was computed. The digest still goes out under the
    // number it was made for, and the next sendDigest sees that the numbers differ and requests
    // another.
    digest_ = Digest{seq, digest};
    if (clientCount() > 0) {
        broadcast({{"t", "digest"}, {"seq", seq}, {"digest", text(digest)}}, nullptr);
    }
}

// Can drop any peer, not just the one written to, since dropOverflowing looks at them all.
void CollabServer::send(Peer& peer, const nlohmann::json& message)
{
    write(peer, message, encodeMessage(message));
    dropOverflowing();
}

void CollabServer::broadcast(const nlohmann::json& message, const Peer* except)
{
    const QByteArray bytes = encodeMessage(message);
    for (const auto& peer : peers_) {
        if (peer->id != 0 && peer.get() != except) {
            write(*peer, message, bytes);
        }
    }
    dropOverflowing();
}

void CollabServer::write(Peer& peer, const nlohmann::json& message, const QByteArray& bytes)
{
    // While the host's own window is behind, catchUp may keep a message back instead of having it
    // written; one that hold does not take goes out as usual.
    if (peer.catchUp && peer.catchUp->behind() && peer.catchUp->hold(message, peer.id)) {
        return;
    }
    peer.socket->write(bytes);
}

// Runs as bytes leave the own window's socket. Waiting until less than half the backlog limit is
// unsent leaves a gap between falling behind and catching up, so the window does not flip between
// the two at the limit.
void CollabServer::ownJoinWritten(Peer& peer)
{
    if (unsentBytes(*peer.socket) >= ownJoinBacklog_ / 2) {
        return;
    }
    if (!peer.catchUp->behind()) {
        peer.catchUp->drained();
        return;
    }
    // The snapshot holds every change up to sequence_, so it stands in for patches that were kept
    // back and has to come before the messages from catchUp.
    QByteArray bytes = encodeMessage(snapshotMessage(sequence_, document()));
    for (const nlohmann::json& message : peer.catchUp->catchUp()) {
        bytes += encodeMessage(message);
    }
    peer.catchUp->wrote(bytes.size());
    peer.socket->write(bytes);
    log::info("Collab", "the host's own window caught up from a snapshot of the scene at {}", sequence_);
}

// Must not be called from inside a loop over peers_, since it removes records. It can also
// re-enter itself: drop leads to remove, which broadcasts "userLeft" and so returns here. That is
// why it walks by index and reads the size anew on each turn.
void CollabServer::dropOverflowing()
{
    for (std::size_t i = 0; i < peers_.size();) {
        Peer& peer = *peers_[i];
        const qint64 unsent = unsentBytes(*peer.socket);
        if (peer.catchUp) {
            // The hosting editor's own connection is part of the host: it is held back
            // and catches up from a snapshot, never cut.
            if (!peer.catchUp->behind() && peer.catchUp->over(unsent, ownJoinBacklog_)) {
                peer.catchUp->fallBehind();
                log::info("Collab", "the host's own window fell behind ({} bytes wait); holding back changes", unsent);
            }
            ++i;
        } else if (unsent > maxUnsentBytes_) {
            // Nothing more reaches a peer this far behind, and it learns so at once.
            resetOnClose(peer.socket->socketDescriptor());
            // Comes after resetOnClose, which needs the descriptor of a socket that is still open.
            drop(peer, QStringLiteral("send buffer overflow")); // takes it out of peers_
        } else {
            ++i;
        }
    }
}

// Cuts the connection at once; the reason is logged here and not sent to the peer. The reference
// stays valid for the caller, because remove parks the record, but its removed flag is then set.
void CollabServer::drop(Peer& peer, const QString& reason)
{
    log::warn("Collab", "dropping client {} ({}): {}", peer.id, text(peer.name), text(reason));
    QSslSocket* socket = peer.socket;
    socket->abort();
    // abort reports disconnected at once, which removes the record; make sure of it.
    remove(socket);
}

// Reached from the socket's disconnected signal as well as from drop, so it may run twice for one
// connection; the second call finds no record and returns.
void CollabServer::remove(QTcpSocket* socket)
{
    const auto found = std::find_if(peers_.begin(), peers_.end(),
                                    [&](const std::unique_ptr<Peer>& peer) { return peer->socket == socket; });
    if (found == peers_.end()) {
        return;
    }
    std::unique_ptr<Peer> record = std::move(*found);
    // Out of the list before the broadcast below, so that the departed peer is not written to and
    // a nested dropOverflowing does not meet it again.
    peers_.erase(found);
    record->removed = true;
    socket->deleteLater();
    // Files it still owed are no longer awaited, so a later patch that names one can have it
    // fetched from that patch's author.
    std::erase_if(pendingAssets_, [&](const auto& entry) { return entry.second == record->id; });
    // The others never heard of a connection that was not admitted, so its end is not announced.
    const bool admitted = record->id != 0;
    if (admitted) {
        log::info("Collab", "{} left", text(record->name));
        broadcast({{"t", "userLeft"}, {"id", record->id}}, nullptr);
    }
    // Functions further up the stack may still hold a reference to this record. They can read its
    // removed flag until the event loop clears the list.
    retired_.push_back(std::move(record));
    QTimer::singleShot(0, this, [this] { retired_.clear(); });
    if (admitted) {
        emit clientsChanged();
    }
}

// With id 0 this finds the first connection not yet admitted, if there is one, so a caller with an
// id from outside has to rule that out.
CollabServer::Peer* CollabServer::findPeer(int id)
{
    for (const auto& peer : peers_) {
        if (peer->id == id) {
            return peer.get();
        }
    }
    return nullptr;
}

CollabServer::Peer* CollabServer::findPeer(const QTcpSocket* socket)
{
    for (const auto& peer : peers_) {
        if (peer->socket == socket) {
            return peer.get();
        }
    }
    return nullptr;
}

nlohmann::json CollabServer::userJson(const Peer& peer) const
{
    return {{"id", peer.id}, {"name", text(peer.name)}, {"color", text(peer.color)}};
}

} // namespace orvane::collab
