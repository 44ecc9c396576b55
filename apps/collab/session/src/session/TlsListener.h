#pragma once

// The session host's TLS server. It accepts TCP connections and hands on only those
// that completed their TLS handshake, as pending connections of the QTcpServer.
//
// Connections still in their handshake are held apart from those pending, so idle
// connections can never keep the host from accepting: at most
// kMaxHandshakesPerSource from one source (see SourceKey.h) and kMaxHandshakes in
// all. A new connection past either cap pushes out the oldest of that source (or of
// all) that has not sent a byte yet, else the oldest one, so a flood of silent
// connections only ever displaces itself while an honest client, which speaks at
// once and finishes in milliseconds, gets through. The handshake starts when the
// client's first bytes arrive.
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
// handshake within <n> s"; a connection pushed out is logged at debug.
// Main thread only.

#include <chrono>
#include <cstdint>
#include <vector>

#include <QSslConfiguration>
#include <QString>
#include <QTcpServer>

#include <orvane/collab/Export.h>

class QSslSocket;

namespace orvane::collab {

class ORVANE_COLLAB_API TlsListener : public QTcpServer {
public:
    static constexpr int kMaxHandshakesPerSource = 4;
    static constexpr int kMaxHandshakes = 32;

    struct Counts {
        int total = 0;
        int spoken = 0; // those whose client has sent something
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
    Counts handshakes() const;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Handshake {
        QSslSocket* socket;
        QString source;
        std::chrono::steady_clock::time_point accepted;
        bool spoken = false;
        bool overtime = false; // given one more silence limit past the handshake limit
    };

    void makeRoomFor(const QString& source);
    void checkAfter(QSslSocket* socket, std::chrono::milliseconds delay);
    void check(QSslSocket* socket);
    void startHandshake(QSslSocket* socket);
    void encrypted(QSslSocket* socket);
    void fail(QSslSocket* socket, const QString& reason);
    void discard(QSslSocket* socket);
    Handshake* find(const QSslSocket* socket);

    QSslConfiguration configuration_;
    Limits limits_;
    std::vector<Handshake> handshakes_; // oldest first
};

} // namespace orvane::collab
