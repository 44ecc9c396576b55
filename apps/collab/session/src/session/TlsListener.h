#pragma once

// The session host's TLS server. It accepts TCP connections and hands on only those
// that completed their TLS handshake, as pending connections of the QTcpServer.
//
// Connections still in their handshake are held apart from those pending, so idle
// connections can never keep the host from accepting. Places among them are shared
// by source (see SourceKey.h): kMaxHandshakes in all, and to each source a share of
// kMaxHandshakes divided by the sources holding places, the newcomer's counted, at
// most kMaxHandshakesPerSource and at least kMinShare. A source alone has room for a
// full session's joiners through one tunnel beside a process holding as many again.
//
// Within a source each connection is judged by what it shows, never by what others
// on its address did: a real client speaks as soon as it has connected and answers
// the host within a round trip, so one that leaves its move unmade for longer than
// the pace limit (silent since its acceptance, or unfinished since the host's last
// answer, however it trickles bytes) makes way for a newcomer past the source's
// share, the oldest first; failing that, the oldest that has not spoken yet. A
// newcomer that finds its source's places all kept by connections that keep the
// pace, or that wait for the host, is refused.
//
// Past kMaxHandshakes in all, the source holding the most places, if it holds more
// than the newcomer's, gives one up: the oldest that idles, else the oldest that has
// not spoken or waits for its rate, else the oldest the host has answered. So a
// handshake waiting for its source's rate holds its place only while no other source
// needs it. Failing that, the oldest that idles from anywhere makes way, or one of
// the newcomer's source that has not spoken; else the newcomer is refused. A
// connection refused, or pushed out before the host said a word of its handshake, is
// sent a TLS alert (internal_error) first, which the session client reports as a host
// busy with other connections.
//
// What that leaves an attacker without the password holding k addresses: each holds
// at most its share of places, so all of them together at most kMaxHandshakes, and
// makes the host start at most ConnectionRate's burst and then two handshakes a
// second per address. It cannot keep a newcomer out of a place while one of its
// addresses holds more places than the newcomer's: below the overall cap there is
// room, at the cap the biggest holder gives one up, and one place is all a joiner
// needs for its round trips. It
// can keep out joiners who share one of its addresses (a tunnel's), for as long as
// it holds places ahead of them there. With kMaxHandshakes / kMinShare addresses or
// more it can fill every place; its newcomers from addresses holding fewer places
// then push out the handshakes of addresses holding more, and with more addresses
// than places, those of addresses holding one, the oldest first: a joiner's handshake
// must then finish before the attacker has opened about kMaxHandshakes connections.
// Past ConnectionRate's memory of sources its addresses start with a fresh burst.
//
// Each handshake the host starts is charged to its source's ConnectionRate, and
// refund() gives back the charge of a connection that joined. A source whose rate is
// used up is never turned away for it: the handshakes of its connections that have
// spoken wait, their first bytes read and the rest left in the kernel, and start in
// arrival order as the rate allows, so a process that wastes handshakes on a
// joiner's address delays the joiner by its turn at most. A connection that never
// says a word costs nothing.
//
// A connection is closed when its client stays silent for the silence limit while
// the next move is its own, timed by the kernel's notes of the connection's traffic:
// seconds in which the host's thread was busy elsewhere and left the client's bytes
// unread, or its own answer unsent, do not count against the client, nor do those in
// which its handshake waited for its turn. A client that keeps sending a byte now and
// then still has to finish within the handshake limit of its acceptance; past it,
// only bytes the host has yet to read win it one more silence limit.
//
// Logs on category "Collab": "connection from <address> (TLS handshake)" when a
// handshake starts, "connection from <address> failed before joining: <reason>" for
// a handshake that failed, "... silent for <n> s in its TLS handshake" or "... no TLS
// handshake within <n> s"; a connection pushed out or refused is logged at debug.
// Main thread only.

#include <chrono>
#include <cstdint>
#include <vector>

#include <QHostAddress>
#include <QSslConfiguration>
#include <QString>
#include <QTcpServer>
#include <QTimer>

#include <orvane/collab/Export.h>

#include "session/ConnectionRate.h"

class QSslSocket;

namespace orvane::collab {

class ORVANE_COLLAB_API TlsListener : public QTcpServer {
public:
    static constexpr int kMaxHandshakesPerSource = 32;
    static constexpr int kMinShare = 4;
    static constexpr int kMaxHandshakes = 64;
    // What is read of a client before its handshake starts: its first flight many
    // times over. The rest waits in the kernel until the TLS layer reads it.
    static constexpr qint64 kBytesBeforeHandshake = 64 * 1024;
    // Connections taken from the kernel before the host's event loop gets a turn: a
    // flood would otherwise keep the host's thread accepting, its timers and the
    // deletion of the connections it closed held back until the flood paused.
    static constexpr int kAcceptsPerTurn = 64;

    struct Counts {
        int total = 0;
        int spoken = 0;   // those whose client has sent something
        int waiting = 0;  // those whose handshake waits for its source's rate
        int answered = 0; // those the host has answered
        int hostsMove = 0; // those under way with something of their client's to take in
    };

    struct Limits {
        std::chrono::milliseconds silence;   // of a client whose move it is
        std::chrono::milliseconds handshake; // from acceptance to the end of the handshake
        std::chrono::milliseconds pace;      // a move left unmade this long makes way
    };

    TlsListener(const QSslConfiguration& configuration, Limits limits);
    ~TlsListener() override;
    TlsListener(const TlsListener&) = delete;
    TlsListener& operator=(const TlsListener&) = delete;

    // Applies from each connection's next check on.
    void setLimits(Limits limits) { limits_ = limits; }
    // Gives back the charge of a connection from `address` that joined.
    void refund(const QHostAddress& address);
    // Refuses every connection after the next one.
    void takeOneConnection() { takesOne_ = true; }
    Counts handshakes() const;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    friend struct CollabServerTesting;

    enum class Progress {
        Silent,   // nothing received yet
        Waiting,  // spoken; its handshake waits for the source's rate
        Started,  // the handshake reads the client's first flight
        Answered, // the host's side of the handshake has gone out
    };

    struct Handshake {
        QSslSocket* socket;
        QString source;
        std::chrono::steady_clock::time_point accepted;
        // Since when the next move is the client's: acceptance, the start of the
        // handshake, the host's last answer.
        std::chrono::steady_clock::time_point clientMoveSince;
        Progress progress = Progress::Silent;
        bool overtime = false; // given one more silence limit past the handshake limit
    };

    // False when the connection from `source` is to be refused: past its source's
    // share or the overall cap, with no connection there to make way.
    bool makeRoom(const QString& source);
    int placesOf(const QString& source) const;
    // The places a source may hold, with the sources holding places now.
    int share(const QString& source) const;
    // The source's connection that makes way for a newcomer of its own past its
    // share; null for none.
    QSslSocket* ownToMakeWay(const QString& source) const;
    // The connection that makes way past the overall cap for a newcomer from
    // `source`; null for none.
    QSslSocket* toMakeWayFor(const QString& source) const;
    // The oldest connection that satisfies the predicate; null for none.
    template <typename Predicate>
    QSslSocket* oldest(const Predicate& predicate) const;
    // Whether the client has left its move unmade past the pace limit, with nothing
    // of its own waiting for the host to read.
    bool idles(const Handshake& handshake, std::chrono::steady_clock::time_point now) const;
    // Notes that the connection's client has spoken.
    void spoke(QSslSocket* socket);
    // Notes silent connections whose first bytes wait in the kernel as spoken.
    void noteWaitingBytes();
    // Starts the handshakes that wait, in arrival order, as their sources' rates
    // allow, and times the next.
    void startWaiting();
    void pushOut(QSslSocket* socket);
    // Counts an accepted connection; at every kAcceptsPerTurn, accepting pauses until
    // the event loop has had its turn.
    void countAccept();
    void checkAfter(QSslSocket* socket, std::chrono::milliseconds delay);
    void check(QSslSocket* socket);
    void startHandshake(QSslSocket* socket);
    void encrypted(QSslSocket* socket);
    void fail(QSslSocket* socket, const QString& reason);
    void discard(QSslSocket* socket);
    Handshake* find(const QSslSocket* socket);

    QSslConfiguration configuration_;
    Limits limits_;
    ConnectionRate rate_;
    QTimer nextStart_; // for the next handshake that waits
    bool takesOne_ = false;
    bool tookOne_ = false;
    std::vector<Handshake> handshakes_; // oldest first
    int acceptedSinceTurn_ = 0;
    int maxPending_ = 0; // while accepting pauses
};

} // namespace orvane::collab
