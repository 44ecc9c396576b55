#pragma once

// The session host's TLS server. It accepts TCP connections and hands on only those
// that completed their TLS handshake, as pending connections of the QTcpServer.
//
// Connections still in their handshake are held apart from those pending, so idle
// connections can never keep the host from accepting. At most kMaxHandshakesPerSource
// from one source (see SourceKey.h) and kMaxHandshakes in all are held. A new
// connection past the source's cap pushes out that source's oldest connection that
// has not spoken yet, else its oldest whose client has not sent enough for the host
// to answer, and is itself closed when every one of them is progressing, so joiners
// that share an address (a tunnel) never push each other out and a flood from one
// address only ever displaces itself. Past the overall cap the oldest connection goes
// in the same order, the oldest progressing one last, so that a crowd of sources
// cannot shut everyone else out. A client has spoken once its first bytes arrived,
// read or still waiting in the kernel; the handshake starts then.
//
// A source whose ConnectionRate is used up has its new connections closed at once.
// The rate is charged for each handshake that began and failed or was cut off, and
// through charge() for what the owner counts (the host: connections that finished
// the handshake and were not admitted). A connection that never says a word costs
// nothing: it takes only a place that newcomers push it out of, so a process that
// keeps opening connections cannot use up the rate of those that come to join.
//
// A connection is closed when its client stays silent for the silence limit while
// the next move is its own, timed by the kernel's notes of the connection's traffic:
// seconds in which the host's thread was busy elsewhere and left the client's bytes
// unread, or its own answer unsent, do not count against the client. A client that
// keeps sending a byte now and then still has to finish within the handshake limit of
// its acceptance; past it, only bytes the host has yet to read win it one more
// silence limit.
//
// Logs on category "Collab": "connection from <address> (TLS handshake)" when a
// handshake starts, "connection from <address> failed before joining: <reason>" for
// a handshake that failed, "... silent for <n> s in its TLS handshake" or "... no TLS
// handshake within <n> s"; a connection pushed out or refused is logged at debug.
// Main thread only.

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include <QHostAddress>
#include <QSslConfiguration>
#include <QString>
#include <QTcpServer>

#include <orvane/collab/Export.h>

#include "session/ConnectionRate.h"

class QSslSocket;

namespace orvane::collab {

class ORVANE_COLLAB_API TlsListener : public QTcpServer {
public:
    static constexpr int kMaxHandshakesPerSource = 8;
    static constexpr int kMaxHandshakes = 32;

    struct Counts {
        int total = 0;
        int spoken = 0;   // those whose client has sent something
        int answered = 0; // those the host has answered
    };

    struct Limits {
        std::chrono::milliseconds silence; // of a client whose move it is
        std::chrono::milliseconds handshake; // from acceptance to the end of the handshake
    };

    TlsListener(const QSslConfiguration& configuration, Limits limits);
    ~TlsListener() override;
    TlsListener(const TlsListener&) = delete;
    TlsListener& operator=(const TlsListener&) = delete;

    // Applies from each connection's next check on.
    void setLimits(Limits limits) { limits_ = limits; }
    // Charges a connection from `address` that ended without joining to its source's rate.
    void charge(const QHostAddress& address);
    // Refuses every connection after the next one.
    void takeOneConnection() { takesOne_ = true; }
    Counts handshakes() const;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    enum class Progress {
        Silent,   // nothing received yet
        Spoken,   // bytes received, not yet enough for an answer
        Answered, // the host's side of the handshake has gone out
    };

    struct Handshake {
        QSslSocket* socket;
        QString source;
        std::chrono::steady_clock::time_point accepted;
        Progress progress = Progress::Silent;
        bool overtime = false; // given one more silence limit past the handshake limit
    };

    // False when the connection from `source` is to be refused.
    bool admit(const QString& source);
    // Starts the handshakes of silent connections whose first bytes wait in the kernel.
    void noteWaitingBytes();
    // The oldest connection of the source (of all, for an empty one) in the first
    // state of `order` that has one; null for none.
    QSslSocket* oldest(const QString& source, std::initializer_list<Progress> order) const;
    void pushOut(QSslSocket* socket);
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
    bool takesOne_ = false;
    bool tookOne_ = false;
    std::vector<Handshake> handshakes_; // oldest first
};

} // namespace orvane::collab
