#include "session/TlsListener.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <QSslSocket>
#include <QTimer>

#include <orvane/core/Log.h>

#include "session/SourceKey.h"
#include "session/TcpTraffic.h"

namespace orvane::collab {
namespace {

using std::chrono::milliseconds;

std::string peerText(const QSslSocket* socket)
{
    return socket->peerAddress().toString().toStdString();
}

QString secondsText(milliseconds duration)
{
    return QString::number(static_cast<double>(duration.count()) / 1000);
}

} // namespace

TlsListener::TlsListener(const QSslConfiguration& configuration, Limits limits)
    : configuration_(configuration),
      limits_(limits)
{
}

TlsListener::~TlsListener()
{
    // The sockets are children of the listener and go with it; their signals must
    // not reach the half-destroyed listener.
    for (const Handshake& handshake : handshakes_) {
        handshake.socket->disconnect(this);
    }
}

TlsListener::Counts TlsListener::handshakes() const
{
    Counts counts;
    counts.total = static_cast<int>(handshakes_.size());
    for (const Handshake& handshake : handshakes_) {
        counts.spoken += handshake.progress != Progress::Silent ? 1 : 0;
        counts.answered += handshake.progress == Progress::Answered ? 1 : 0;
    }
    return counts;
}

void TlsListener::incomingConnection(qintptr descriptor)
{
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const QString source = sourceKey(socket->peerAddress());
    if ((takesOne_ && std::exchange(tookOne_, true)) || !admit(source)) {
        socket->abort();
        delete socket;
        return;
    }
    handshakes_.push_back({socket, source, std::chrono::steady_clock::now()});
    socket->setSslConfiguration(configuration_);

    // Nothing is negotiated for a client that has not spoken: the handshake starts
    // with its first bytes, which stay buffered for the TLS layer to read.
    connect(socket, &QSslSocket::readyRead, this, [this, socket] {
        Handshake* handshake = find(socket);
        if (handshake != nullptr && handshake->progress == Progress::Silent) {
            handshake->progress = Progress::Spoken;
            startHandshake(socket);
        }
    });
    // Until the handshake ends, what the TLS layer writes is its answer to the client.
    connect(socket, &QSslSocket::encryptedBytesWritten, this, [this, socket] {
        if (Handshake* handshake = find(socket)) {
            handshake->progress = Progress::Answered;
        }
    });
    connect(socket, &QSslSocket::encrypted, this, [this, socket] { encrypted(socket); });
    connect(socket, &QSslSocket::errorOccurred, this, [this, socket] { fail(socket, socket->errorString()); });
    connect(socket, &QSslSocket::disconnected, this, [this, socket] { discard(socket); });
    checkAfter(socket, std::min(limits_.silence, limits_.handshake));
}

void TlsListener::checkAfter(QSslSocket* socket, milliseconds delay)
{
    QTimer::singleShot(delay, socket, [this, socket] { check(socket); });
}

void TlsListener::check(QSslSocket* socket)
{
    Handshake* handshake = find(socket);
    if (handshake == nullptr) {
        return;
    }
    const auto sinceAccepted =
        std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - handshake->accepted);
    // Without the kernel's notes, the whole time since acceptance.
    const milliseconds silence = peerSilence(*socket).value_or(sinceAccepted);
    if (silence >= limits_.silence) {
        fail(socket, QStringLiteral("silent for %1 s in its TLS handshake").arg(secondsText(limits_.silence)));
        return;
    }
    if (sinceAccepted >= limits_.handshake) {
        // What the host has not read yet may finish the handshake: one more round for it.
        if (silence > milliseconds(0) || handshake->overtime) {
            fail(socket, QStringLiteral("no TLS handshake within %1 s").arg(secondsText(limits_.handshake)));
            return;
        }
        handshake->overtime = true;
        checkAfter(socket, limits_.silence);
        return;
    }
    checkAfter(socket, std::min(limits_.silence - silence, limits_.handshake - sinceAccepted));
}

void TlsListener::charge(const QHostAddress& address)
{
    rate_.charge(sourceKey(address), std::chrono::steady_clock::now());
}

bool TlsListener::admit(const QString& source)
{
    const std::string address = source.toStdString();
    if (!rate_.allows(source, std::chrono::steady_clock::now())) {
        log::debug("Collab", "connection from {} refused: its address wasted connections too fast", address);
        return false;
    }
    // A client whose first bytes are in is not pushed out for silence it has broken:
    // connections accepted together are looked at before their bytes are read.
    noteWaitingBytes();
    const auto fromSource = [&](const Handshake& handshake) { return handshake.source == source; };
    if (std::count_if(handshakes_.begin(), handshakes_.end(), fromSource) >= kMaxHandshakesPerSource) {
        QSslSocket* chosen = oldest(source, {Progress::Silent, Progress::Spoken});
        if (chosen == nullptr) {
            log::debug("Collab", "connection from {} refused: its address has {} handshakes under way", address,
                       kMaxHandshakesPerSource);
            return false;
        }
        pushOut(chosen);
    }
    if (static_cast<int>(handshakes_.size()) >= kMaxHandshakes) {
        pushOut(oldest(QString(), {Progress::Silent, Progress::Spoken, Progress::Answered}));
    }
    return true;
}

void TlsListener::noteWaitingBytes()
{
    std::vector<QSslSocket*> spoken;
    for (const Handshake& handshake : handshakes_) {
        if (handshake.progress != Progress::Silent) {
            continue;
        }
        const std::optional<TcpTraffic> traffic = tcpTraffic(handshake.socket->socketDescriptor());
        if (traffic && traffic->unreadBytes > 0) {
            spoken.push_back(handshake.socket);
        }
    }
    // Starting a handshake may end its connection: each is looked up again.
    for (QSslSocket* socket : spoken) {
        if (Handshake* handshake = find(socket); handshake != nullptr && handshake->progress == Progress::Silent) {
            handshake->progress = Progress::Spoken;
            startHandshake(socket);
        }
    }
}

QSslSocket* TlsListener::oldest(const QString& source, std::initializer_list<Progress> order) const
{
    for (const Progress progress : order) {
        const auto found = std::find_if(handshakes_.begin(), handshakes_.end(), [&](const Handshake& handshake) {
            return handshake.progress == progress && (source.isEmpty() || handshake.source == source);
        });
        if (found != handshakes_.end()) {
            return found->socket;
        }
    }
    return nullptr;
}

void TlsListener::pushOut(QSslSocket* socket)
{
    log::debug("Collab", "connection from {} closed to make room for new ones", peerText(socket));
    discard(socket);
}

void TlsListener::startHandshake(QSslSocket* socket)
{
    log::info("Collab", "connection from {} (TLS handshake)", peerText(socket));
    socket->startServerEncryption();
}

void TlsListener::encrypted(QSslSocket* socket)
{
    std::erase_if(handshakes_, [&](const Handshake& handshake) { return handshake.socket == socket; });
    socket->disconnect(this);
    addPendingConnection(socket); // announces it with pendingConnectionAvailable
}

void TlsListener::fail(QSslSocket* socket, const QString& reason)
{
    if (find(socket) == nullptr) {
        return;
    }
    log::warn("Collab", "connection from {} failed before joining: {}", peerText(socket), reason.toStdString());
    discard(socket);
}

// Forgets the connection and closes it, charging its source's rate when its
// handshake had begun; safe to call for one already forgotten.
void TlsListener::discard(QSslSocket* socket)
{
    if (const Handshake* handshake = find(socket); handshake != nullptr && handshake->progress != Progress::Silent) {
        rate_.charge(handshake->source, std::chrono::steady_clock::now());
    }
    std::erase_if(handshakes_, [&](const Handshake& handshake) { return handshake.socket == socket; });
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

TlsListener::Handshake* TlsListener::find(const QSslSocket* socket)
{
    const auto found = std::find_if(handshakes_.begin(), handshakes_.end(),
                                    [&](const Handshake& handshake) { return handshake.socket == socket; });
    return found != handshakes_.end() ? &*found : nullptr;
}

} // namespace orvane::collab
