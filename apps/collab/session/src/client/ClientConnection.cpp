/*
 * Runs the client's end of a session, from the TLS connection and the fingerprint check through
 * "hello" and "welcome" until it ends. openConnection wires the socket's signals, onReadable cuts
 * its bytes into frames, and handle sends chunks to the AssetReceiver and messages to Qt signals.
 * The state goes from Disconnected to Connecting to Joined, and finish leads back. Once joined,
 * presence may travel over UDP, with TCP as the fallback. Receivers of the signals may end,
 * replace or delete the connection, so code that goes on after an emit has to check what is left.
 */
#include "client/ClientConnection.h"

#include <string>
#include <utility>

#include <QNetworkDatagram>
#include <QPointer>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QUdpSocket>
#include <nlohmann/json.hpp>

#include <orvane/collab/HostIdentity.h>
#include <orvane/collab/KnownHosts.h>
#include <orvane/collab/ParticipantName.h>
#include <orvane/collab/SessionProtocol.h>
#include <orvane/collab/TunnelService.h>
#include <orvane/core/JsonObjectReader.h>
#include <orvane/core/JsonText.h>
#include <orvane/core/Log.h>
#include <orvane/scene/ScenePatch.h>

#include "assets/AssetPath.h"
#include "assets/AssetReceiver.h"
#include "assets/AssetSender.h"
#include "client/ClientMessages.h"
#include "client/Guarded.h"
#include "client/JoinDeadline.h"
#include "client/WindowInbox.h"
#include "session/MessageMembers.h"
#include "session/TcpTraffic.h"
#include "wire/Datagram.h"
#include "wire/Frame.h"
#include "wire/FrameReader.h"

namespace orvane::collab {
namespace {

// Also the pace at which a silent UDP path is noticed, since heartbeat compares udpActive with the
// mode last announced.
constexpr int kHeartbeatIntervalMs = 1000;
// A host silent this long while the handshake waits on it has gone; one that trickles
// bytes is given up on at the longer limit.
constexpr JoinDeadline::Limits kJoinLimits{std::chrono::seconds(15), std::chrono::seconds(60)};
// What the TLS socket reads ahead of the frames handled. While the window is behind,
// no more than this waits here; the rest waits in the kernel and then at the host.
constexpr qint64 kReadAheadBytes = 256 * 1024;
// How often a join whose connection the host ends during the TLS handshake is tried
// again by itself. A host turns a connection away there, saying it is busy, when
// every place its address has among the handshakes is taken, or pushes it out of a
// crowd of them; places come free as others finish or idle, so each try waits a
// little.
constexpr int kHandshakeRetries = 3;

std::string clientText(const QString& value)
{
    return value.toStdString();
}

// Host and port, never the fingerprint: for texts about reaching the host.
QString reachableAt(const Address& address)
{
    return formatAddress(Address{address.host, address.port, {}});
}

// A member that is not found reads as an empty object. One that is found is copied whatever its
// type, which is why callers test a scene with is_object.
nlohmann::json objectMember(const nlohmann::json& message, const char* key)
{
    const nlohmann::json* found = jsonMember(message, key);
    return found != nullptr ? *found : nlohmann::json::object();
}

} // namespace

// The heartbeat timer is only prepared here; onWelcome starts it and finish stops it. The ping
// clock runs for the object's whole life, so a pong can be compared with it at any time.
ClientConnection::ClientConnection(WindowInbox& inbox)
    : inbox_(inbox),
      reader_(std::make_unique<FrameReader>()),
      joinDeadline_(std::make_unique<JoinDeadline>(kJoinLimits,
                                                   [this](std::chrono::milliseconds limit) { onJoinTimeout(limit); }))
{
    pingClock_.start();
    heartbeatTimer_.setInterval(kHeartbeatIntervalMs);
    connect(&heartbeatTimer_, &QTimer::timeout, this, [this] { guarded("heartbeat", [this] { heartbeat(); }); });
}

// Callbacks still waiting for an echo hear false. The socket is disconnected from this object
// first, so that closing it during destruction cannot call back into a half-destroyed connection.
ClientConnection::~ClientConnection()
{
    settleEchoWaits(false);
    if (socket_) {
        socket_->disconnect(this);
    }
    // Members go in reverse order: the receiver (removing its partial files) and the
    // sender before the sockets they use.
}

// Starts a new attempt, ending a running session or join first. The new number is stored only
// after that, so the view finish publishes still carries the old attempt's number.
void ClientConnection::connectTo(const Address& address, const QString& name, const QString& password,
                                 std::uint64_t attemptNumber)
{
    if (state_ != Disconnected) {
        finish(tr("You left the session."));
    }
    attempt_ = attemptNumber;
    address_ = address;
    displayName_ = sanitizeName(name);
    password_ = password;
    state_ = Connecting;
    // Set here and not in openConnection, which also runs for each retry and would otherwise renew
    // the allowance without end.
    handshakeRetries_ = kHandshakeRetries;
    hostFingerprint_.clear();
    openConnection();
}

// Builds a fresh socket, frame reader, sender and receiver for one try. connectTo calls it, and so
// does the timer in retryHandshake; whatever must survive a retry is set in connectTo.
void ClientConnection::openConnection()
{
    windowBehind_ = false;
    hostBusy_ = false;
    // Half a frame left from an earlier connection must not be joined to the first bytes of this
    // one.
    reader_ = std::make_unique<FrameReader>();

    // The sender and receiver refer to the socket; they go before it does.
    assetSender_.reset();
    assetReceiver_.reset();
    socket_ = std::make_unique<QSslSocket>();
    QSslSocket* socket = socket_.get();
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket->setReadBufferSize(kReadAheadBytes);
    QSslConfiguration configuration = socket->sslConfiguration();
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    socket->setSslConfiguration(configuration);

    publish();
    assetSender_ = std::make_unique<AssetSender>(*socket, projectRoot_);
    assetReceiver_ = std::make_unique<AssetReceiver>(projectRoot_);

    connect(socket, &QSslSocket::sslErrors, this,
            [this](const QList<QSslError>& errors) { guarded("trust decision", [&] { onSslErrors(errors); }); });
    connect(socket, &QSslSocket::encrypted, this, [this] { guarded("hello", [this] { onEncrypted(); }); });
    // The host's word, before its handshake, that it has no place for one now.
    connect(socket, &QSslSocket::alertReceived, this, [this](QSsl::AlertLevel level, QSsl::AlertType type) {
        // The flag stays set for the rest of this try, because ended needs it when the close or
        // error arrives after the alert.
        hostBusy_ = hostBusy_ || (level == QSsl::AlertLevel::Fatal && type == QSsl::AlertType::InternalError);
    });
    connect(socket, &QSslSocket::readyRead, this, [this] { guarded("reading", [this] { onReadable(); }); });
    // A single loss may raise both errorOccurred and disconnected. Whichever comes first leads to
    // dropSocket, which cuts these connections, so the loss is handled once.
    connect(socket, &QSslSocket::disconnected, this, [this] { ended(QAbstractSocket::RemoteHostClosedError); });
    connect(socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (socket_) {
            ended(error);
        }
    });

    // Lets the delayed failure below recognise its own try: if another one has replaced the socket
    // by then, the message is dropped. The delay lets connectTo return before joinFailed is
    // emitted.
    const QPointer<QSslSocket> attempt(socket);
    if (!QSslSocket::supportsSsl()) {
        QTimer::singleShot(0, this, [this, attempt] {
            if (!attempt.isNull() && attempt.data() == socket_.get()) {
                finish(tr("TLS is not available on this computer (OpenSSL is missing)."));
            }
        });
        return;
    }
    log::info("Collab", "connecting to {}", clientText(formatAddress(address_)));
    joinDeadline_->start(*socket);
    socket->connectToHostEncrypted(address_.host, address_.port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void ClientConnection::disconnectFromHost()
{
    finish(tr("You left the session."));
}

// Chooses between another try and the end. Only a join cut off before encryption is retried, and
// only if the host closed it or said it was busy; a refused port goes straight to finish. With
// three retries the allowance runs 3, 2, 1, 0, so the fourth connection cut short this way is
// reported.
void ClientConnection::ended(QAbstractSocket::SocketError error)
{
    const bool cutShort = state_ == Connecting && !socket_->isEncrypted() &&
                          (error == QAbstractSocket::RemoteHostClosedError || hostBusy_);
    if (cutShort && handshakeRetries_ > 0) {
        --handshakeRetries_;
        retryHandshake();
        return;
    }
    // lostReason may read the socket's error text, so it has to run before finish lets go of the
    // socket; as an argument it does.
    finish(cutShort && hostBusy_ ? tr("The host is busy with other connections; try again.") : lostReason(error));
}

// Lets go of this try's socket but stays in Connecting, so for the length of the delay there is a
// join without a socket.
void ClientConnection::retryHandshake()
{
    log::info("Collab", "{} {}; trying again", clientText(reachableAt(address_)),
              hostBusy_ ? "is busy with other connections" : "ended the connection during the handshake");
    joinDeadline_->stop();
    assetSender_.reset();
    assetReceiver_.reset();
    dropSocket();
    QTimer::singleShot(handshakeRetryDelay_, this, [this, attempt = attempt_] {
        // Leaving or calling connectTo during the delay changes the state, the attempt number or
        // the socket, and any of these makes this timer do nothing.
        if (attempt == attempt_ && state_ == Connecting && !socket_) {
            guarded("connecting", [this] { openConnection(); });
        }
    });
}

// Aborted, and deleted later: this may run inside one of the socket's signals.
void ClientConnection::dropSocket()
{
    // Released first, so socket_ is already null when abort runs. The disconnect comes before
    // abort because abort's own signals would otherwise lead back into ended.
    if (QSslSocket* socket = socket_.release()) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

// Takes effect at once on an open connection by replacing the sender and the receiver. Transfers
// under way for the old folder are dropped, and the old receiver removes its unfinished files.
void ClientConnection::setProjectRoot(const QString& root)
{
    projectRoot_ = root;
    if (socket_) {
        assetSender_ = std::make_unique<AssetSender>(*socket_, projectRoot_);
        assetReceiver_ = std::make_unique<AssetReceiver>(projectRoot_);
    }
}

void ClientConnection::sendPatch(const ScenePatch& patch)
{
    if (state_ == Joined && socket_ && socket_->state() == QAbstractSocket::ConnectedState) {
        send({{"t", "patch"}, {"patch", patch.toJson()}});
        // Counts only patches handed to the socket. One skipped here gets no echo, and counting it
        // would keep whenEchoed waiting until the session ends.
        ++patchesWritten_;
    }
}

// Calls `done` once the host has echoed as many patches as were written. With 3 written and 1
// echoed it is queued and hears true at the third echo. It hears false when the session is not
// joined or ends first. It may run before this method returns.
void ClientConnection::whenEchoed(std::function<void(bool)> done)
{
    if (state_ != Joined) {
        done(false);
    } else if (echoesHeard_ >= patchesWritten_) {
        done(true);
    } else {
        echoWaits_.push_back(std::move(done));
    }
}

void ClientConnection::settleEchoWaits(bool echoed)
{
    // The list is emptied before the calls, so a callback that calls whenEchoed adds to a new list
    // and not to the one being walked.
    for (const auto& done : std::exchange(echoWaits_, {})) {
        done(echoed);
    }
}

void ClientConnection::sendPresence(const glm::vec3& position, const glm::vec3& forward, const QString& selection)
{
    if (state_ != Joined) {
        return;
    }
    nlohmann::json message = {
        {"t", "presence"}, {"p", vec3ToJson(position)}, {"f", vec3ToJson(forward)}, {"s", clientText(selection)}};
    // UDP is used only while the host's datagrams keep arriving; otherwise the same message goes
    // over the TLS connection.
    if (udpActive()) {
        sendDatagram(std::move(message));
    } else {
        send(message);
    }
}

void ClientConnection::sendChat(const QString& text)
{
    // Trimmed before it is cut, so blanks at the front use up none of the allowed length. A line
    // of blanks sends nothing.
    const QString line = text.trimmed().left(kMaxChatLength);
    if (state_ == Joined && !line.isEmpty()) {
        send({{"t", "chat"}, {"text", clientText(line)}});
    }
}

void ClientConnection::requestAsset(const QString& path)
{
    if (state_ != Joined || !assetReceiver_ || !isSafeAssetPath(path) || assetReceiver_->expecting(path)) {
        return;
    }
    // Expected before it is asked for, since the receiver refuses chunks of a path it does not
    // know. A path already expected is not requested a second time.
    assetReceiver_->expect(path);
    send({{"t", "assetGet"}, {"path", clientText(path)}});
}

void ClientConnection::requestResync()
{
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState) {
        socket_->write(encodeMessage({{"t", "resync"}}));
    }
}

QString ClientConnection::encryption() const
{
    if (socket_ && socket_->isEncrypted()) {
        const QSslCipher cipher = socket_->sessionCipher();
        return QStringLiteral("%1, %2").arg(cipher.protocolString(), cipher.name());
    }
    return tr("not encrypted");
}

// True while the last accepted datagram is younger than udpLivenessMs_. Before the first one of a
// session it is false, so presence starts out on TCP.
bool ClientConnection::udpActive() const
{
    return udpSocket_ && lastDatagram_ &&
           std::chrono::steady_clock::now() - *lastDatagram_ < std::chrono::milliseconds(udpLivenessMs_);
}

QString ClientConnection::hostClosed() const
{
    // Before the welcome the join itself was cut short, which a new attempt may mend.
    return state_ == Joined ? tr("The host closed the session.")
                            : tr("The host ended the connection during the handshake; retry.");
}

QString ClientConnection::lostReason(QAbstractSocket::SocketError error) const
{
    if (windowBehind_) {
        // The host let go of a reader this far behind; what it said last is unread.
        return tr("This window fell behind the session; join again.");
    }
    switch (error) {
    case QAbstractSocket::RemoteHostClosedError:
        // Qt reports a peer's close as an error just before "disconnected"; it is the
        // host ending the session, not a fault of the connection.
        return hostClosed();
    case QAbstractSocket::ConnectionRefusedError:
        return tr("Cannot connect to %1: connection refused; is the host's session running and its port open?")
            .arg(reachableAt(address_));
    default:
        return socket_->errorString();
    }
}

// The flag latches: once the inbox has been full, reading stays paused until resumeReading clears
// it, even if the inbox drains a little in between. The pause is therefore logged once.
bool ClientConnection::windowFellBehind()
{
    if (!windowBehind_ && inbox_.full()) {
        windowBehind_ = true;
        const WindowInbox::Backlog waiting = inbox_.waiting();
        log::debug("Collab", "reading paused: {} messages ({} bytes) wait for the window", waiting.messages,
                   waiting.bytes);
    }
    return windowBehind_;
}

bool ClientConnection::endedWhileBehind() const
{
    // Asked only during a pause, because a socket that is being read reports its end through its
    // signals. When the kernel gives no answer the connection counts as alive.
    if (!windowBehind_ || !socket_) {
        return false;
    }
    // Unread data hides the end from the socket: the kernel knows of it already.
    const std::optional<TcpTraffic> traffic = tcpTraffic(socket_->socketDescriptor());
    return traffic && traffic->phase == TcpPhase::Ending;
}

// Ends the pause. If the host has closed meanwhile, the session ends here and the unread rest is
// given up.
void ClientConnection::resumeReading()
{
    if (!windowBehind_ || !socket_) {
        return;
    }
    if (endedWhileBehind()) {
        finish(lostReason(QAbstractSocket::RemoteHostClosedError));
        return;
    }
    // Cleared before the two calls below, as onReadable returns at once while it is set. Either
    // call may set it again if the inbox fills up.
    windowBehind_ = false;
    log::debug("Collab", "reading resumed");
    guarded("reading", [this] { onReadable(); });
    guarded("reading datagrams", [this] { onDatagrams(); });
}

// Sends the whole visible state as one value, so a receiver needs no access to this object. Each
// change of a shown member has to be followed by a call to this.
void ClientConnection::publish()
{
    ClientView view;
    view.attempt = attempt_;
    view.state = state_;
    view.id = id_;
    view.hostFingerprint = hostFingerprint_;
    view.sessionName = sessionName_;
    view.projectName = projectName_;
    view.encryption = encryption();
    view.participants = participants_;
    view.latency = latency_;
    view.udpSocket = udpSocket_ != nullptr;
    view.lastDatagram = lastDatagram_;
    view.udpLiveness = std::chrono::milliseconds(udpLivenessMs_);
    emit viewChanged(view);
}

// Returns an empty text when the host's fingerprint is the expected one, otherwise the reason to
// stop. A fingerprint given with the address takes precedence over the one stored in KnownHosts.
// With neither, untrustedHost is emitted, and its receiver may start another attempt before this
// returns.
QString ClientConnection::trustFailure()
{
    const QByteArray actual = certificateFingerprint(socket_->peerCertificate());
    const QByteArray expected = address_.fingerprint.isEmpty()
                                    ? KnownHosts::fingerprintFor(address_.host, address_.port)
                                    : address_.fingerprint;
    if (!expected.isEmpty() && expected == actual) {
        return {};
    }
    if (expected.isEmpty()) {
        emit untrustedHost(address_.host, address_.port, actual);
        return tr("The host's identity has not been confirmed yet.");
    }
    log::error("Collab", "host certificate {} does not match the expected {}", clientText(formatFingerprint(actual, 4)),
               clientText(formatFingerprint(expected, 4)));
    return tr("The host's certificate does not match the one expected for this address. Someone may be "
              "intercepting the connection - not connecting.");
}

void ClientConnection::onSslErrors(const QList<QSslError>& /*errors*/)
{
    QSslSocket* attempt = socket_.get();
    if (attempt == nullptr) {
        return;
    }
    const QString failure = trustFailure();
    // socket_ then belongs to the new attempt, and finishing or ignoring errors here would act on
    // the wrong connection.
    if (socket_.get() != attempt) {
        return; // a handler of untrustedHost started another attempt
    }
    if (failure.isEmpty()) {
        // The fingerprint takes the place of the certificate chain, so chain errors do not matter
        // once it matches. Qt goes on with the handshake only if this is called while sslErrors is
        // being delivered.
        socket_->ignoreSslErrors();
    } else {
        finish(failure);
    }
}

void ClientConnection::onEncrypted()
{
    QSslSocket* attempt = socket_.get();
    if (attempt == nullptr) {
        return;
    }
    // Also for a certificate the TLS layer accepted on its own: the password goes
    // only to the host whose fingerprint was confirmed.
    const QString failure = trustFailure();
    // trustFailure may have emitted untrustedHost here too, so the socket is compared again before
    // anything is sent on it.
    if (socket_.get() != attempt) {
        return;
    }
    if (!failure.isEmpty()) {
        finish(failure);
        return;
    }
    // The answer to "hello" is waited for without a limit of the client's own.
    joinDeadline_->stop();
    hostFingerprint_ = certificateFingerprint(socket_->peerCertificate());
    publish();
    log::info("Collab", "secure connection ({}), host certificate {}", clientText(encryption()),
              clientText(formatFingerprint(hostFingerprint_, 4)));
    // Nothing is sent to the host before this message. The state stays Connecting until "welcome"
    // or "reject" comes back.
    send({{"t", "hello"},
          {"v", kProtocolVersion},
          {"name", clientText(displayName_)},
          {"password", clientText(password_)}});
}

// The limit that ran out is passed in, as there are two. Dividing as a double shows 15000 ms as 15
// and would keep a fraction such as 1.5.
void ClientConnection::onJoinTimeout(std::chrono::milliseconds limit)
{
    const QString tunnel = tr("With a tunnel (%1), check that it is running and forwards TCP to the port the host "
                              "chose (7777 unless changed).")
                               .arg(QString::fromLatin1(kTunnelService.name));
    finish(tr("No answer from %1 within %2 seconds. Check that the host is still in the session and that the "
              "address is right.")
               .arg(reachableAt(address_))
               .arg(static_cast<double>(limit.count()) / 1000) +
           QLatin1Char(' ') + tunnel);
}

// Handles frames until the socket is empty, the inbox is full or the session ends. resumeReading
// calls it too, since bytes that arrived during a pause need not raise readyRead again.
void ClientConnection::onReadable()
{
    if (!socket_ || windowBehind_) {
        return;
    }
    const QPointer<ClientConnection> alive(this);
    // Frames left over from a pause come first, then what the socket holds.
    for (;;) {
        while (auto frame = reader_->next()) {
            handle(*frame);
            // The order matters: if handling the frame deleted this object, socket_ may not be
            // touched any more.
            if (alive.isNull() || !socket_) {
                return; // the session ended (or its owner let go of it) while handling
            }
            // Checked after each frame, not after each read, so the frames not yet handled stay in
            // the reader until reading resumes.
            if (windowFellBehind()) {
                return;
            }
        }
        if (reader_->failed()) {
            finish(tr("Protocol error: %1").arg(reader_->error()));
            return;
        }
        if (socket_->bytesAvailable() <= 0) {
            return;
        }
        reader_->appendFrom(*socket_);
    }
}

void ClientConnection::handle(const Frame& frame)
{
    // Lives until the end of this call, so the signals emitted while handling the frame are sent
    // with its size charged to the inbox.
    const WindowInbox::Charge charge(inbox_, frame.size);
    if (frame.kind == static_cast<std::uint8_t>(FrameKind::Chunk)) {
        if (!assetReceiver_) {
            return;
        }
        QString error;
        switch (assetReceiver_->accept(frame.chunk, &error)) {
        case AssetReceiver::Outcome::Complete:
            log::info("Collab", "downloaded {}", clientText(frame.chunk.path));
            emit assetReceived(frame.chunk.path);
            break;
        // A refused chunk costs only its own transfer; the session goes on.
        case AssetReceiver::Outcome::Failed:
            log::warn("Collab", "download failed: {}", clientText(error));
            break;
        case AssetReceiver::Outcome::Pending:
            break;
        }
        return;
    }
    const nlohmann::json& message = frame.message;
    const std::string& type = message.find("t")->get_ref<const std::string&>();
    // Until the welcome only "welcome" and "reject" have an effect; anything else is dropped
    // without a word.
    if (state_ == Connecting) {
        if (type == "welcome") {
            onWelcome(message);
        } else if (type == "reject") {
            const auto reason = shownStringMember(message, "reason");
            if (!reason) {
                log::debug("Collab", "ignoring malformed '{}' from the host", type);
                return;
            }
            finish(reason->isEmpty() ? tr("Refused.") : *reason);
        }
        return;
    }
    if (state_ == Joined) {
        handleJoined(type, message);
    }
}

// Checks the members of one message and turns it into signals or state. A malformed message is
// logged and skipped without ending the session, and a type not listed here is ignored, as
// wellFormed stays true.
void ClientConnection::handleJoined(const std::string& type, const nlohmann::json& message)
{
    bool wellFormed = true;
    if (type == "patch") {
        const auto seq = jsonCountMember(message, "seq");
        const auto from = jsonIntMember(message, "from");
        wellFormed = seq && from;
        if (wellFormed) {
            const auto patch = ScenePatch::fromJson(objectMember(message, "patch"));
            if (!patch) {
                log::warn("Collab", "invalid change from the host: {}", patch.error().message);
            } else {
                emit patchReceived(*patch, *from, *seq);
            }
            // The host applied it whether or not it reads well here.
            if (*from == id_ && ++echoesHeard_ >= patchesWritten_) {
                // With 2 patches written, the second echo raises the count to 2 and releases the
                // waiting callbacks. A patch that failed to parse counts as well, or they would
                // wait for the rest of the session.
                settleEchoWaits(true);
            }
        }
    } else if (type == "snapshot") {
        const auto seq = jsonCountMember(message, "seq");
        const nlohmann::json scene = objectMember(message, "scene");
        wellFormed = seq && scene.is_object();
        if (wellFormed) {
            emit snapshotReceived(scene, *seq);
        }
    } else if (type == "digest") {
        const auto seq = jsonCountMember(message, "seq");
        const auto digest = stringMember(message, "digest");
        wellFormed = seq && digest;
        if (wellFormed) {
            emit digestReceived(*seq, *digest);
        }
    } else if (type == "presence") {
        updatePresence(message);
    } else if (type == "userJoined") {
        const auto user = participantFromJson(objectMember(message, "user"));
        wellFormed = user.has_value();
        // Id 0 is what id_ holds outside a session, so no participant is stored under it.
        if (wellFormed && user->id != 0) {
            participants_[user->id] = *user;
            publish();
            emit participantsChanged();
        }
    } else if (type == "userLeft") {
        const auto id = jsonIntMember(message, "id");
        wellFormed = id.has_value();
        if (wellFormed) {
            participants_.erase(*id);
            publish();
            emit participantsChanged();
        }
    } else if (type == "chat") {
        const auto from = jsonIntMember(message, "from");
        const auto text = stringMember(message, "text");
        wellFormed = from && text;
        if (wellFormed) {
            // The same limit sendChat keeps, applied again to text that comes from the host.
            emit chatReceived(*from, text->left(kMaxChatLength));
        }
    } else if (type == "assetGet" || type == "assetMissing" || type == "assetAvailable") {
        const auto path = stringMember(message, "path");
        wellFormed = path.has_value();
        if (path && type == "assetGet") {
            serveAsset(*path);
        } else if (path && type == "assetMissing") {
            if (assetReceiver_) {
                // Frees the path, so that a later requestAsset asks for it again instead of taking
                // it as still under way.
                assetReceiver_->cancel(*path);
            }
            emit assetUnavailable(*path);
        } else if (path) {
            emit assetAvailable(*path);
        }
    } else if (type == "pong") {
        const auto time = jsonNumberMember(message, "time", 0.0);
        wellFormed = time.has_value();
        if (wellFormed) {
            // The time is compared with the clock the ping was stamped from, so the host's own
            // clock plays no part.
            latency_ = roundTripMs(static_cast<double>(pingClock_.elapsed()), *time);
            publish();
            emit connectionInfoChanged();
        }
    }
    if (!wellFormed) {
        log::debug("Collab", "ignoring malformed '{}' from the host", type);
    }
}

// Turns a join into a session. All required members are checked before anything is stored, so a
// malformed welcome leaves the connection in Connecting with its state unchanged.
void ClientConnection::onWelcome(const nlohmann::json& welcome)
{
    const auto id = jsonIntMember(welcome, "id");
    const auto udpKey = stringMember(welcome, "udpKey");
    const auto session = shownStringMember(welcome, "session");
    const auto project = stringMember(welcome, "project");
    const auto udp = jsonBoolMember(welcome, "udp");
    const auto seq = jsonCountMember(welcome, "seq");
    const nlohmann::json scene = objectMember(welcome, "scene");
    if (!id || !udpKey || !session || !project || !udp || !seq || !scene.is_object()) {
        log::debug("Collab", "ignoring malformed 'welcome' from the host");
        return;
    }

    id_ = *id;
    udpKey_ = QByteArray::fromBase64(udpKey->toUtf8());
    sessionName_ = *session;
    projectName_ = *project;
    // UDP needs both the host's offer and a key that decodes to 32 bytes. Otherwise no UDP socket
    // is opened and presence stays on TCP.
    udpOffered_ = *udp && udpKey_.size() == 32;

    participants_.clear();
    JsonObjectReader lists(welcome);
    if (const nlohmann::json* users = lists.array("users", JsonMismatch::Keep)) {
        for (const nlohmann::json& user : *users) {
            const auto participant = participantFromJson(user);
            if (participant && participant->id != 0) {
                participants_[participant->id] = *participant;
            }
        }
    }
    // Comes after the users, because updatePresence skips an id that is not among the
    // participants.
    if (const nlohmann::json* presence = lists.array("presence", JsonMismatch::Keep)) {
        for (const nlohmann::json& entry : *presence) {
            updatePresence(entry);
        }
    }

    state_ = Joined;
    // These counters belong to one session. Old patch counts would upset whenEchoed, and an old
    // lastHostDatagram_ would make the new host's first datagrams look like replays.
    sentDatagrams_ = 0;
    lastHostDatagram_ = 0;
    patchesWritten_ = 0;
    echoesHeard_ = 0;
    lastDatagram_.reset();
    if (udpOffered_) {
        hostAddress_ = socket_->peerAddress();
        auto udpSocket = std::make_unique<QUdpSocket>();
        // The socket must be of the same IP family as the host's address. Port 0 lets the system
        // choose a free one, and if binding fails udpSocket_ stays null and presence uses TCP.
        const QHostAddress any(hostAddress_.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress::AnyIPv6
                                                                                        : QHostAddress::AnyIPv4);
        if (udpSocket->bind(any, 0)) {
            udpSocket_ = std::move(udpSocket);
            connect(udpSocket_.get(), &QUdpSocket::readyRead, this,
                    [this] { guarded("reading datagrams", [this] { onDatagrams(); }); });
        }
    }
    heartbeatTimer_.start();
    // Run once by hand, so that latency and the UDP path are tried now and not one interval later.
    heartbeat();

    log::info("Collab", "joined '{}' as {} ({} participants)", clientText(sessionName_), clientText(displayName_),
              participants_.size());
    publish();
    const QPointer<ClientConnection> alive(this);
    emit joined(scene, *seq);
    // A receiver of joined may have left the session or deleted this object, so both are checked,
    // the object first.
    if (!alive.isNull() && state_ == Joined) {
        emit participantsChanged();
    }
}

// Runs every second, once on joining and whenever UDP comes back to life. It pings over both paths
// and tells the host when the way presence travels has changed.
void ClientConnection::heartbeat()
{
    if (state_ != Joined) {
        return;
    }
    // While reading is paused the socket does not report that the host has gone, so the timer
    // looks for it.
    if (endedWhileBehind()) {
        finish(lostReason(QAbstractSocket::RemoteHostClosedError));
        return;
    }
    send({{"t", "ping"}, {"time", static_cast<double>(pingClock_.elapsed())}});
    if (udpSocket_) {
        sendDatagram({{"t", "hello"}});
    }
    const bool active = udpActive();
    // Only a change is announced. When datagrams stop, the first beat after the liveness time has
    // run out sends "udp" false, and later beats stay quiet.
    if (active != presenceViaUdp_) {
        presenceViaUdp_ = active;
        send({{"t", "presenceMode"}, {"udp", active}});
        log::info("Collab", "presence via {}", active ? "UDP" : "TCP");
        publish();
        emit connectionInfoChanged();
    }
}

void ClientConnection::onDatagrams()
{
    const auto seen = lastDatagram_;
    // While the window is behind, datagrams wait in the kernel, which drops what
    // does not fit: presence is sent again soon anyway.
    while (udpSocket_ && !windowFellBehind() && udpSocket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = udpSocket_->receiveDatagram(kMaxDatagramSize);
        const WindowInbox::Charge charge(inbox_, datagram.data().size());
        const auto message = openDatagram(datagram.data(), udpKey_);
        if (!message) {
            continue;
        }
        // A replayed copy of an earlier datagram is no sign of life and carries
        // nothing new.
        const auto number = jsonCountMember(*message, "n");
        if (!number) {
            continue;
        }
        if (message->contains("n")) {
            // Numbers must rise: after 7, another 7 or a late 6 is dropped, 9 is taken, and 8 is
            // then dropped too.
            if (*number <= lastHostDatagram_) {
                continue;
            }
            lastHostDatagram_ = *number;
        }
        // Asked before the time is stamped on the next line, after which udpActive would be true
        // in any case.
        const bool revived = !udpActive();
        lastDatagram_ = std::chrono::steady_clock::now();
        if (revived) {
            heartbeat(); // announces the path at once
        }
        if (stringMember(*message, "t") == QStringLiteral("presence")) {
            updatePresence(*message);
        }
    }
    // One publish for the whole batch, and none when no datagram was accepted.
    if (lastDatagram_ != seen) {
        publish(); // the path's liveness as the client shows it
    }
}

// Updates a participant from a TCP message, a datagram or an entry of the welcome. The client's
// own id and unknown ids are skipped, and a member that is missing keeps its earlier value.
void ClientConnection::updatePresence(const nlohmann::json& presence)
{
    const auto id = jsonIntMember(presence, "id");
    if (!id) {
        log::debug("Collab", "ignoring malformed 'presence' from the host");
        return;
    }
    const auto found = participants_.find(*id);
    if (found == participants_.end() || *id == id_) {
        return;
    }
    Participant& participant = found->second;
    JsonObjectReader read(presence);
    if (const nlohmann::json* p = read.find("p")) {
        participant.position = vec3FromJson(*p, participant.position);
        // Set only with a position; a message that carries just a direction or selection does not
        // make the participant count as present.
        participant.hasPresence = true;
    }
    if (const nlohmann::json* f = read.find("f")) {
        participant.forward = vec3FromJson(*f, participant.forward);
    }
    if (std::string selection; read.text("s", selection, JsonMismatch::Keep)) {
        participant.selection = QString::fromStdString(selection);
    }
    publish();
    emit presenceChanged(*id);
}

void ClientConnection::serveAsset(const QString& path)
{
    // enqueue also refuses unsafe paths and files it cannot open; the host gets "assetMissing" for
    // these, so it is not left waiting for chunks.
    if (!assetSender_ || !assetSender_->enqueue(path)) {
        send({{"t", "assetMissing"}, {"path", clientText(path)}});
    }
}

// The one way back to Disconnected, for a failed join as well as for a session that ends. A second
// call does nothing, so several causes of the same end produce one final signal.
void ClientConnection::finish(const QString& reason)
{
    if (state_ == Disconnected) {
        return;
    }
    const State old = state_;
    joinDeadline_->stop();
    dropSocket(); // a join waiting to try again has none
    // The sender holds a reference to the socket. That is still valid here, because dropSocket
    // only schedules the deletion.
    assetSender_.reset();
    if (assetReceiver_) {
        assetReceiver_->cancelAll();
        assetReceiver_.reset();
    }
    udpSocket_.reset();
    heartbeatTimer_.stop();

    // Changed before any callback or signal below, so one that calls finish returns at once and
    // one that calls connectTo starts from a settled state.
    state_ = Disconnected;
    windowBehind_ = false;
    id_ = 0;
    participants_.clear();
    latency_.reset();
    presenceViaUdp_ = false;
    // Comes after the state change, so a callback that asks whenEchoed again hears false at once
    // instead of being queued.
    settleEchoWaits(false);
    publish();

    // `old` decides who hears of it: left for a session that was joined, joinFailed for an attempt
    // that never got there.
    if (old == Joined) {
        log::info("Collab", "left the session: {}", clientText(reason));
        const QPointer<ClientConnection> alive(this);
        emit participantsChanged();
        if (!alive.isNull()) {
            emit left(reason);
        }
    } else {
        log::warn("Collab", "could not join {}: {}", clientText(reachableAt(address_)), clientText(reason));
        emit joinFailed(reason);
    }
}

// Drops the message when the socket is not connected, so callers need not check first; sendPatch
// does check, because it counts what was written.
void ClientConnection::send(const nlohmann::json& message)
{
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState) {
        socket_->write(encodeMessage(message));
    }
}

void ClientConnection::sendDatagram(nlohmann::json message)
{
    if (!udpSocket_ || hostAddress_.isNull()) {
        return;
    }
    // Numbers start at 1 and rise with each datagram. The message is taken by value so that the
    // number can be added before it is sealed.
    message["n"] = ++sentDatagrams_;
    udpSocket_->writeDatagram(sealDatagram(message, static_cast<std::uint32_t>(id_), udpKey_), hostAddress_,
                              address_.port);
}

} // namespace orvane::collab
