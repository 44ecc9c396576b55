#pragma once

// The limit on a host's answer while a join attempt connects and makes its TLS
// handshake. Only the host's silence counts: time in which the next move was the
// host's and nothing came from it, as the kernel's notes of the connection tell
// (TcpTraffic.h). Time this thread spent elsewhere, with the host's answer waiting
// unread or its own bytes unsent, never counts, so a busy client does not give up
// on a host that did answer. While the host's name is looked up no host is waited
// on; while the request to connect is unanswered the host is silent since the
// request went out. A limit that ran out is checked once more after the event loop
// has served the socket, so that what arrived meanwhile is taken note of first.
//
// A host that keeps sending a byte now and then is given up on at the overall limit
// of the attempt; when the move is the client's at that moment, after one more
// silence limit, so that what it has yet to read may still finish the handshake.
//
// Calls `expired` once, with the limit that ran out, and stops; stop() ends it
// without a call, and so does the socket's destruction. On the socket's thread only.

#include <chrono>
#include <functional>
#include <optional>

#include <QMetaObject>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>

namespace orvane::collab {

class JoinDeadline {
public:
    struct Limits {
        std::chrono::milliseconds silence; // of a host whose move it is
        std::chrono::milliseconds overall; // from the start of the attempt
    };
    using Expired = std::function<void(std::chrono::milliseconds limit)>;

    JoinDeadline(Limits limits, Expired expired);
    ~JoinDeadline();
    JoinDeadline(const JoinDeadline&) = delete;
    JoinDeadline& operator=(const JoinDeadline&) = delete;

    // Starts timing an attempt on `socket`, before it is asked to connect.
    void start(QSslSocket& socket);
    void stop();
    // Applies from the next check on.
    void setLimits(Limits limits) { limits_ = limits; }

private:
    void check();
    std::chrono::milliseconds hostSilence(std::chrono::steady_clock::time_point now) const;

    Limits limits_;
    Expired expired_;
    QTimer timer_;
    QPointer<QSslSocket> socket_;
    QMetaObject::Connection stateWatch_;
    std::chrono::steady_clock::time_point started_;
    std::optional<std::chrono::steady_clock::time_point> connecting_; // the request to connect went out
    bool overtime_ = false;   // given one more silence limit past the overall limit
    bool confirming_ = false; // a limit ran out: checked once more after the sockets are served
};

} // namespace orvane::collab
