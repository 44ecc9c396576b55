#include "client/JoinDeadline.h"

#include <algorithm>
#include <utility>

#include "client/Guarded.h"
#include "session/TcpTraffic.h"

namespace orvane::collab {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

} // namespace

JoinDeadline::JoinDeadline(Limits limits, Expired expired) : limits_(limits), expired_(std::move(expired))
{
    timer_.setSingleShot(true);
    // Precise: a coarse timer of this length may fire most of a second early.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { guarded("join deadline", [this] { check(); }); });
}

JoinDeadline::~JoinDeadline()
{
    stop();
}

void JoinDeadline::start(QSslSocket& socket)
{
    stop();
    socket_ = &socket;
    started_ = steady_clock::now();
    // Noted when the event loop delivers the change: a wait of this thread before it
    // does is no wait on the host.
    stateWatch_ = QObject::connect(&socket, &QAbstractSocket::stateChanged, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::ConnectingState && !connecting_) {
            connecting_ = steady_clock::now();
        }
    });
    timer_.start(std::min(limits_.silence, limits_.overall));
}

void JoinDeadline::stop()
{
    timer_.stop();
    QObject::disconnect(stateWatch_);
    socket_.clear();
    connecting_.reset();
    overtime_ = false;
    confirming_ = false;
}

void JoinDeadline::check()
{
    if (socket_.isNull()) {
        return;
    }
    const steady_clock::time_point now = steady_clock::now();
    const auto sinceStarted = std::chrono::duration_cast<milliseconds>(now - started_);
    const milliseconds silence = hostSilence(now);
    std::optional<milliseconds> ranOut;
    if (silence >= limits_.silence) {
        ranOut = limits_.silence;
    } else if (sinceStarted >= limits_.overall) {
        if (silence > milliseconds(0) || overtime_) {
            ranOut = limits_.overall;
        } else {
            overtime_ = true;
            timer_.start(limits_.silence);
        }
    } else {
        timer_.start(std::min(limits_.silence - silence, limits_.overall - sinceStarted));
    }
    if (!ranOut) {
        confirming_ = false;
        return;
    }
    if (!confirming_) {
        // The event loop serves the sockets before a due timer: what the socket already
        // holds is taken note of before the host is given up on.
        confirming_ = true;
        timer_.start(0);
        return;
    }
    stop();
    expired_(*ranOut);
}

milliseconds JoinDeadline::hostSilence(steady_clock::time_point now) const
{
    if (const std::optional<milliseconds> silence = peerSilence(*socket_)) {
        return *silence;
    }
    if (!connecting_) {
        return milliseconds(0); // the name is still being looked up
    }
    return std::chrono::duration_cast<milliseconds>(now - *connecting_);
}

} // namespace orvane::collab
