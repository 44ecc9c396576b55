#include "session/TlsListener.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>

#include <QPointer>
#include <QSslSocket>
#include <QTimer>

#include <orvane/core/Log.h>

#include "session/SourceKey.h"
#include "session/TcpTraffic.h"

namespace orvane::collab {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

std::string peerText(const QSslSocket* socket)
{
    return socket->peerAddress().toString().toStdString();
}

// A fatal TLS alert, internal_error, as a record of the handshake before the host's
// first word: a session client takes it for a host busy with other connections, and
// any other TLS client ends its handshake on it.
constexpr char kBusyAlert[] = {0x15, 0x03, 0x03, 0x00, 0x02, 0x02, 80};

void tellBusy(QSslSocket& socket)
{
    socket.write(kBusyAlert, sizeof kBusyAlert);
    socket.flush(); // as much as the kernel takes at once: a refusal never waits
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
    nextStart_.setSingleShot(true);
    nextStart_.setTimerType(Qt::PreciseTimer);
    connect(&nextStart_, &QTimer::timeout, this, [this] { startWaiting(); });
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
        counts.waiting += handshake.progress == Progress::Waiting ? 1 : 0;
        counts.answered += handshake.progress == Progress::Answered ? 1 : 0;
        if (handshake.progress == Progress::Started || handshake.progress == Progress::Answered) {
            const std::optional<TcpTraffic> traffic = tcpTraffic(handshake.socket->socketDescriptor());
            counts.hostsMove += traffic && ownMove(*handshake.socket, *traffic) ? 1 : 0;
        }
    }
    return counts;
}

void TlsListener::incomingConnection(qintptr descriptor)
{
    countAccept();
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // A connection reset before the host took it has no peer left to tell apart; it
    // must not count as a source of its own.
    if (socket->peerAddress().isNull()) {
        socket->abort();
        delete socket;
        return;
    }
    const QString source = sourceKey(socket->peerAddress());
    if (takesOne_ && std::exchange(tookOne_, true)) {
        socket->abort();
        delete socket;
        return;
    }
    if (!makeRoom(source)) {
        tellBusy(*socket);
        socket->abort();
        delete socket;
        return;
    }
    const auto now = steady_clock::now();
    handshakes_.push_back({socket, source, now, now});
    socket->setSslConfiguration(configuration_);
    socket->setReadBufferSize(kBytesBeforeHandshake);

    // Nothing is negotiated for a client that has not spoken: the handshake starts
    // with its first bytes, which stay buffered for the TLS layer to read.
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { spoke(socket); });
    // Until the handshake ends, what the TLS layer writes is its answer to the client.
    connect(socket, &QSslSocket::encryptedBytesWritten, this, [this, socket] {
        if (Handshake* handshake = find(socket)) {
            handshake->progress = Progress::Answered;
            handshake->clientMoveSince = steady_clock::now();
        }
    });
    connect(socket, &QSslSocket::encrypted, this, [this, socket] { encrypted(socket); });
    connect(socket, &QSslSocket::errorOccurred, this, [this, socket] { fail(socket, socket->errorString()); });
    connect(socket, &QSslSocket::disconnected, this, [this, socket] { discard(socket); });
    checkAfter(socket, std::min(limits_.silence, limits_.handshake));
}

void TlsListener::checkAfter(QSslSocket* socket, milliseconds delay)
{
    // The check goes with the connection, and with the listener too: the host keeps a
    // connection handed on past the listener that took it.
    QTimer::singleShot(delay, socket, [listener = QPointer<TlsListener>(this), socket] {
        if (listener != nullptr) {
            listener->check(socket);
        }
    });
}

void TlsListener::check(QSslSocket* socket)
{
    Handshake* handshake = find(socket);
    if (handshake == nullptr) {
        return;
    }
    if (handshake->progress == Progress::Waiting) {
        checkAfter(socket, limits_.silence); // the host's move until its turn comes
        return;
    }
    const auto sinceAccepted = std::chrono::duration_cast<milliseconds>(steady_clock::now() - handshake->accepted);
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

void TlsListener::refund(const QHostAddress& address)
{
    rate_.refund(sourceKey(address), steady_clock::now());
    startWaiting();
}

bool TlsListener::makeRoom(const QString& source)
{
    if (placesOf(source) < share(source) && static_cast<int>(handshakes_.size()) < kMaxHandshakes) {
        return true;
    }
    // A client whose first bytes are in is not pushed out for silence it has broken:
    // connections accepted together are looked at before their bytes are read.
    noteWaitingBytes();
    if (placesOf(source) >= share(source)) {
        QSslSocket* chosen = ownToMakeWay(source);
        if (chosen == nullptr) {
            log::debug("Collab", "connection from {} refused: its address's handshakes keep their pace or wait",
                       source.toStdString());
            return false;
        }
        pushOut(chosen);
    }
    if (static_cast<int>(handshakes_.size()) >= kMaxHandshakes) {
        QSslSocket* chosen = toMakeWayFor(source);
        if (chosen == nullptr) {
            log::debug("Collab", "connection from {} refused: every handshake keeps its pace", source.toStdString());
            return false;
        }
        pushOut(chosen);
    }
    return true;
}

int TlsListener::placesOf(const QString& source) const
{
    return static_cast<int>(std::count_if(handshakes_.begin(), handshakes_.end(),
                                          [&](const Handshake& handshake) { return handshake.source == source; }));
}

int TlsListener::share(const QString& source) const
{
    std::vector<QString> sources{source};
    for (const Handshake& handshake : handshakes_) {
        if (std::find(sources.begin(), sources.end(), handshake.source) == sources.end()) {
            sources.push_back(handshake.source);
        }
    }
    return std::clamp(kMaxHandshakes / static_cast<int>(sources.size()), kMinShare, kMaxHandshakesPerSource);
}

template <typename Predicate>
QSslSocket* TlsListener::oldest(const Predicate& predicate) const
{
    const auto found = std::find_if(handshakes_.begin(), handshakes_.end(), predicate);
    return found != handshakes_.end() ? found->socket : nullptr;
}

QSslSocket* TlsListener::ownToMakeWay(const QString& source) const
{
    const auto now = steady_clock::now();
    if (QSslSocket* idle = oldest([&](const Handshake& h) { return h.source == source && idles(h, now); })) {
        return idle;
    }
    return oldest([&](const Handshake& h) { return h.source == source && h.progress == Progress::Silent; });
}

QSslSocket* TlsListener::toMakeWayFor(const QString& source) const
{
    const auto now = steady_clock::now();
    // The address holding the most places, more than the newcomer's; of several, the
    // one whose oldest came first.
    QString most;
    int mostPlaces = placesOf(source);
    for (const Handshake& handshake : handshakes_) {
        if (const int places = placesOf(handshake.source); places > mostPlaces) {
            most = handshake.source;
            mostPlaces = places;
        }
    }
    if (!most.isEmpty()) {
        // What idles first, then what has cost the host nothing yet, then a handshake
        // the host has answered.
        if (QSslSocket* idle = oldest([&](const Handshake& h) { return h.source == most && idles(h, now); })) {
            return idle;
        }
        if (QSslSocket* unstarted = oldest([&](const Handshake& h) {
                return h.source == most && (h.progress == Progress::Silent || h.progress == Progress::Waiting);
            })) {
            return unstarted;
        }
        if (QSslSocket* answered =
                oldest([&](const Handshake& h) { return h.source == most && h.progress == Progress::Answered; })) {
            return answered;
        }
    }
    // No address holds more than the newcomer's: one that idles, wherever it comes
    // from, or one of the newcomer's own that has not spoken.
    if (QSslSocket* idle = oldest([&](const Handshake& h) { return idles(h, now); })) {
        return idle;
    }
    return oldest([&](const Handshake& h) { return h.source == source && h.progress == Progress::Silent; });
}

bool TlsListener::idles(const Handshake& handshake, steady_clock::time_point now) const
{
    if (handshake.progress == Progress::Waiting || now - handshake.clientMoveSince < limits_.pace) {
        return false;
    }
    const std::optional<TcpTraffic> traffic = tcpTraffic(handshake.socket->socketDescriptor());
    return !traffic || !ownMove(*handshake.socket, *traffic);
}

void TlsListener::spoke(QSslSocket* socket)
{
    Handshake* handshake = find(socket);
    if (handshake == nullptr || handshake->progress != Progress::Silent) {
        return;
    }
    handshake->progress = Progress::Waiting;
    startWaiting();
    if (Handshake* waiting = find(socket); waiting != nullptr && waiting->progress == Progress::Waiting) {
        log::debug("Collab", "connection from {} waits for its TLS handshake: its address wasted handshakes",
                   peerText(socket));
    }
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
        spoke(socket);
    }
}

void TlsListener::startWaiting()
{
    const auto now = steady_clock::now();
    std::vector<QSslSocket*> starting;
    std::optional<steady_clock::time_point> next;
    for (Handshake& handshake : handshakes_) {
        if (handshake.progress != Progress::Waiting) {
            continue;
        }
        const auto from = rate_.allowedFrom(handshake.source, now);
        if (from <= now) {
            rate_.charge(handshake.source, now);
            handshake.progress = Progress::Started;
            handshake.clientMoveSince = now;
            starting.push_back(handshake.socket);
        } else {
            next = next ? std::min(*next, from) : from;
        }
    }
    // Starting a handshake may end its connection: each is looked up again.
    for (QSslSocket* socket : starting) {
        if (find(socket) != nullptr) {
            startHandshake(socket);
        }
    }
    if (next) {
        nextStart_.start(std::max(std::chrono::ceil<milliseconds>(*next - now), milliseconds(1)));
    }
}

// QTcpServer accepts for as long as connections arrive or its pending ones reach their
// maximum; those that finished their handshake are few, so only a maximum of none ends
// its turn.
void TlsListener::countAccept()
{
    if (++acceptedSinceTurn_ != kAcceptsPerTurn) {
        return;
    }
    maxPending_ = maxPendingConnections();
    setMaxPendingConnections(0);
    QTimer::singleShot(0, this, [this] {
        acceptedSinceTurn_ = 0;
        setMaxPendingConnections(maxPending_);
        resumeAccepting();
    });
}

void TlsListener::pushOut(QSslSocket* socket)
{
    log::debug("Collab", "connection from {} closed to make room for new ones", peerText(socket));
    if (const Handshake* handshake = find(socket);
        handshake->progress == Progress::Silent || handshake->progress == Progress::Waiting) {
        tellBusy(*socket); // the host has not said a word of its handshake yet
    }
    discard(socket);
}

void TlsListener::startHandshake(QSslSocket* socket)
{
    log::info("Collab", "connection from {} (TLS handshake)", peerText(socket));
    socket->setReadBufferSize(0); // the TLS layer takes what it is sent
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
