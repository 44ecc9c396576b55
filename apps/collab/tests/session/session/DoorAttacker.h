#pragma once

// One process without a session host's password that works against the host on
// 127.0.0.1 from one or more source addresses: the joiner's own, as everyone's is
// through a tunnel, or others (127.0.0.x). It holds up to `each` connections at a
// time from every address, all driven by one thread of its own, and opens a new one
// in place of each that ends, from the same address:
//   Silent              says nothing, and replaces each connection as soon as it is
//                       open: a loop knocking as fast as it can
//   Stalled             sends a TLS client's first flight and, once the host answered,
//                       one byte of a record that never ends every 3 s
//   HelloClosed         sends a TLS client's first flight and closes once the host
//                       answered: handshakes that cost it nothing
//   HelloHeld           sends a TLS client's first flight and says no more, so that
//                       on an address whose rate is spent its handshakes wait
//   HandshakeLoop       completes TLS handshakes and closes each at once
//   WrongPasswordsHeld  says "hello" with a wrong password and keeps the connection
//   Guessing            says "hello" with a wrong password, and tries again on a new
//                       connection at the host's answer or after 300 ms without one
// It counts connections opened, handshakes the host answered (the TLS handshake done;
// for those in the clear, the host's first flight), passwords tried, and every move
// it made. Destruction stops its thread.

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QEventLoop>
#include <QHostAddress>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include "ClientHello.h"
#include "session/TcpTraffic.h"
#include "wire/Frame.h"

namespace orvane::collab::test {

class DoorAttacker {
public:
    enum class Kind { Silent, Stalled, HelloClosed, HelloHeld, HandshakeLoop, WrongPasswordsHeld, Guessing };
    static constexpr int kConnections = 16;

    DoorAttacker(Kind kind, quint16 port, std::vector<QHostAddress> from = {QHostAddress(QHostAddress::LocalHost)},
                 int each = kConnections)
        : kind_(kind),
          port_(port),
          from_(std::move(from)),
          each_(each),
          firstFlight_(inTheClear() && kind != Kind::Silent ? clientHello() : QByteArray())
    {
        thread_.reset(QThread::create([this] { run(); }));
        thread_->start();
    }
    ~DoorAttacker()
    {
        stop_ = true;
        thread_->wait();
    }
    DoorAttacker(const DoorAttacker&) = delete;
    DoorAttacker& operator=(const DoorAttacker&) = delete;

    int opened() const { return opened_; }
    int answered() const { return answered_; }
    int guesses() const { return guesses_; }
    int moves() const { return moves_; }

private:
    struct Slot {
        QHostAddress from;
        std::unique_ptr<QTcpSocket> socket;
    };

    bool inTheClear() const
    {
        return kind_ == Kind::Silent || kind_ == Kind::Stalled || kind_ == Kind::HelloClosed ||
               kind_ == Kind::HelloHeld;
    }

    void run()
    {
        QEventLoop loop;
        QTimer stopping;
        QObject::connect(&stopping, &QTimer::timeout, [&] {
            if (stop_) {
                loop.quit();
            }
        });
        stopping.start(20);
        std::vector<Slot> connections;
        for (const QHostAddress& from : from_) {
            for (int i = 0; i < each_; ++i) {
                connections.push_back({from, nullptr});
            }
        }
        for (Slot& slot : connections) {
            open(slot);
        }
        loop.exec();
    }

    // Replaces the slot's connection with a new one.
    void open(Slot& slot)
    {
        if (QTcpSocket* old = slot.socket.release()) {
            old->disconnect();
            // Reset, as a flood would: thousands of closed connections a second would
            // otherwise wait out their time on this machine's ports, and other tests
            // find none free.
            if (old->socketDescriptor() != -1) {
                resetOnClose(old->socketDescriptor());
            }
            old->abort();
            old->deleteLater();
        }
        const bool tls = !inTheClear();
        if (tls) {
            auto socket = std::make_unique<QSslSocket>();
            socket->setPeerVerifyMode(QSslSocket::VerifyNone);
            slot.socket = std::move(socket);
        } else {
            slot.socket = std::make_unique<QTcpSocket>();
        }
        QTcpSocket* socket = slot.socket.get();
        socket->bind(slot.from);
        const auto again = [this, &slot, socket] {
            QTimer::singleShot(0, socket, [this, &slot, socket] {
                if (!stop_ && slot.socket.get() == socket) {
                    open(slot);
                }
            });
        };
        QObject::connect(socket, &QAbstractSocket::disconnected, socket, again);
        QObject::connect(socket, &QAbstractSocket::errorOccurred, socket, again);
        QObject::connect(socket, &QAbstractSocket::connected, socket, [this] {
            ++opened_;
            ++moves_;
        });
        if (tls) {
            behaveOverTls(static_cast<QSslSocket*>(socket), again);
            static_cast<QSslSocket*>(socket)->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port_);
        } else {
            behaveInTheClear(socket, again);
            socket->connectToHost(QHostAddress::LocalHost, port_);
        }
    }

    template <typename Again>
    void behaveInTheClear(QTcpSocket* socket, const Again& again)
    {
        if (kind_ == Kind::Silent) {
            QObject::connect(socket, &QAbstractSocket::connected, socket, again);
            // A host that takes no more for now holds a connect at most this long.
            QTimer::singleShot(200, socket, again);
            return;
        }
        QObject::connect(socket, &QAbstractSocket::connected, socket, [this, socket] { socket->write(firstFlight_); });
        if (kind_ != Kind::Stalled) {
            QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket, again, answered = false]() mutable {
                // A handshake record, not the alert of a host that has no place for it.
                if (!socket->readAll().startsWith('\x16')) {
                    return;
                }
                if (!std::exchange(answered, true)) {
                    ++answered_;
                    ++moves_;
                }
                if (kind_ == Kind::HelloClosed) {
                    again();
                }
            });
            return;
        }
        auto* drip = new QTimer(socket);
        drip->setInterval(3'000);
        QObject::connect(drip, &QTimer::timeout, socket, [this, socket] {
            socket->write(QByteArray(1, '\0'));
            ++moves_;
        });
        QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket, drip] {
            // A handshake record, not the alert of a host that has no place for it.
            if (socket->readAll().startsWith('\x16') && !drip->isActive()) {
                ++answered_;
                socket->write(QByteArray("\x17\x03\x03\x40\x00", 5)); // an encrypted record of 16 KiB begins
                drip->start();
            }
        });
    }

    template <typename Again>
    void behaveOverTls(QSslSocket* socket, const Again& again)
    {
        QObject::connect(socket, &QSslSocket::encrypted, socket, [this, socket, again] {
            ++answered_;
            if (kind_ == Kind::HandshakeLoop) {
                again();
                return;
            }
            socket->write(encodeMessage({{"t", "hello"}, {"v", 1}, {"name", "Eve"}, {"password", "guess"}}));
            ++guesses_;
            ++moves_;
            if (kind_ == Kind::Guessing) {
                QTimer::singleShot(300, socket, again);
            }
        });
        if (kind_ == Kind::Guessing) {
            QObject::connect(socket, &QIODevice::readyRead, socket, again); // the refusal
        }
    }

    const Kind kind_;
    const quint16 port_;
    const std::vector<QHostAddress> from_;
    const int each_;
    const QByteArray firstFlight_;
    std::atomic<bool> stop_{false};
    std::atomic<int> opened_{0};
    std::atomic<int> answered_{0};
    std::atomic<int> guesses_{0};
    std::atomic<int> moves_{0};
    std::unique_ptr<QThread> thread_; // last: it runs on the members above
};

} // namespace orvane::collab::test
