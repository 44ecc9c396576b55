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
// client's first bytes arrive. Each connection must finish its handshake within the
// handshake timeout of its acceptance.
//
// Logs on category "Collab": "connection from <address> (TLS handshake)" when a
// handshake starts, "connection from <address> failed before joining: <reason>" for
// a handshake that failed or timed out; a connection pushed out is logged at debug.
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

    TlsListener(const QSslConfiguration& configuration, std::chrono::milliseconds handshakeTimeout);
    ~TlsListener() override;
    TlsListener(const TlsListener&) = delete;
    TlsListener& operator=(const TlsListener&) = delete;

    // For connections accepted from now on.
    void setHandshakeTimeout(std::chrono::milliseconds timeout) { handshakeTimeout_ = timeout; }
    Counts handshakes() const;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Handshake {
        QSslSocket* socket;
        QString source;
        bool spoken = false;
    };

    void makeRoomFor(const QString& source);
    void startHandshake(QSslSocket* socket);
    void encrypted(QSslSocket* socket);
    void fail(QSslSocket* socket, const QString& reason);
    void discard(QSslSocket* socket);
    Handshake* find(const QSslSocket* socket);

    QSslConfiguration configuration_;
    std::chrono::milliseconds handshakeTimeout_;
    std::vector<Handshake> handshakes_; // oldest first
};

} // namespace orvane::collab
