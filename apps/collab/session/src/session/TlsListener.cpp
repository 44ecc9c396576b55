#include "session/TlsListener.h"

#include <algorithm>

#include <QSslSocket>
#include <QTimer>

#include <orvane/core/Log.h>

#include "session/SourceKey.h"

namespace orvane::collab {
namespace {

std::string peerText(const QSslSocket* socket)
{
    return socket->peerAddress().toString().toStdString();
}

} // namespace

TlsListener::TlsListener(const QSslConfiguration& configuration, std::chrono::milliseconds handshakeTimeout)
    : configuration_(configuration),
      handshakeTimeout_(handshakeTimeout)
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
    counts.spoken = static_cast<int>(std::count_if(handshakes_.begin(), handshakes_.end(),
                                                   [](const Handshake& handshake) { return handshake.spoken; }));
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
    makeRoomFor(source);
    handshakes_.push_back({socket, source});
    socket->setSslConfiguration(configuration_);

    // Nothing is negotiated for a client that has not spoken: the handshake starts
    // with its first bytes, which stay buffered for the TLS layer to read.
    connect(socket, &QSslSocket::readyRead, this, [this, socket] {
        Handshake* handshake = find(socket);
        if (handshake != nullptr && !handshake->spoken) {
            handshake->spoken = true;
            startHandshake(socket);
        }
    });
    connect(socket, &QSslSocket::encrypted, this, [this, socket] { encrypted(socket); });
    connect(socket, &QSslSocket::errorOccurred, this, [this, socket] { fail(socket, socket->errorString()); });
    connect(socket, &QSslSocket::disconnected, this, [this, socket] { discard(socket); });
    const std::chrono::milliseconds timeout = handshakeTimeout_;
    QTimer::singleShot(timeout, socket, [this, socket, timeout] {
        if (find(socket) != nullptr) {
            fail(socket,
                 QStringLiteral("no TLS handshake within %1 s").arg(static_cast<double>(timeout.count()) / 1000));
        }
    });
}

void TlsListener::makeRoomFor(const QString& source)
{
    const auto pushOut = [this](auto belongs) {
        auto chosen = std::find_if(handshakes_.begin(), handshakes_.end(),
                                   [&](const Handshake& handshake) { return belongs(handshake) && !handshake.spoken; });
        if (chosen == handshakes_.end()) {
            chosen = std::find_if(handshakes_.begin(), handshakes_.end(), belongs);
        }
        QSslSocket* socket = chosen->socket;
        log::debug("Collab", "connection from {} closed to make room for new ones", peerText(socket));
        discard(socket);
    };
    const auto fromSource = [&](const Handshake& handshake) { return handshake.source == source; };
    if (std::count_if(handshakes_.begin(), handshakes_.end(), fromSource) >= kMaxHandshakesPerSource) {
        pushOut(fromSource);
    }
    if (static_cast<int>(handshakes_.size()) >= kMaxHandshakes) {
        pushOut([](const Handshake&) { return true; });
    }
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

// Forgets the connection and closes it; safe to call for one already forgotten.
void TlsListener::discard(QSslSocket* socket)
{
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
