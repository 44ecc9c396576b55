#pragma once

// One process on a joiner's own address, as everyone is through a tunnel, that works
// against a session host on 127.0.0.1 without its password. It holds up to
// kConnections connections at a time, all driven by one thread of its own, and opens
// a new one in place of each that ends:
//   Silent              says nothing, and replaces each connection as soon as it is
//                       open: a loop knocking as fast as it can
//   Stalled             sends a TLS client's first flight and, once the host answered,
//                       one byte of a record that never ends every 3 s
//   HandshakeLoop       completes TLS handshakes and closes each at once
//   WrongPasswordsHeld  says "hello" with a wrong password and keeps the connection
//   Guessing            says "hello" with a wrong password, and tries again on a new
//                       connection at the host's answer or after 300 ms without one
// It counts connections opened, handshakes the host answered (the TLS handshake done;
// for Stalled, the host's first flight), passwords tried, and every move it made.
// Destruction stops its thread.

#include <array>
#include <atomic>
#include <memory>

#include <QByteArray>
#include <QEventLoop>
#include <QHostAddress>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include "ClientHello.h"
#include "wire/Frame.h"

namespace orvane::collab::test {

class TunnelAttacker {
public:
    enum class Kind { Silent, Stalled, HandshakeLoop, WrongPasswordsHeld, Guessing };
    static constexpr int kConnections = 16;

    TunnelAttacker(Kind kind, quint16 port)
        : kind_(kind),
          port_(port),
          firstFlight_(kind == Kind::Stalled ? clientHello() : QByteArray())
    {
        thread_.reset(QThread::create([this] { run(); }));
        thread_->start();
    }
    ~TunnelAttacker()
    {
        stop_ = true;
        thread_->wait();
    }
    TunnelAttacker(const TunnelAttacker&) = delete;
    TunnelAttacker& operator=(const TunnelAttacker&) = delete;

    int opened() const { return opened_; }
    int answered() const { return answered_; }
    int guesses() const { return guesses_; }
    int moves() const { return moves_; }

private:
    using Slot = std::unique_ptr<QTcpSocket>;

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
        std::array<Slot, kConnections> connections;
        for (Slot& slot : connections) {
            open(slot);
        }
        loop.exec();
    }

    // Replaces the slot's connection with a new one.
    void open(Slot& slot)
    {
        if (QTcpSocket* old = slot.release()) {
            old->disconnect();
            old->abort();
            old->deleteLater();
        }
        const bool tls = kind_ != Kind::Silent && kind_ != Kind::Stalled;
        if (tls) {
            auto socket = std::make_unique<QSslSocket>();
            socket->setPeerVerifyMode(QSslSocket::VerifyNone);
            slot = std::move(socket);
        } else {
            slot = std::make_unique<QTcpSocket>();
        }
        QTcpSocket* socket = slot.get();
        const auto again = [this, &slot, socket] {
            QTimer::singleShot(0, socket, [this, &slot, socket] {
                if (!stop_ && slot.get() == socket) {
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
        auto* drip = new QTimer(socket);
        drip->setInterval(3'000);
        QObject::connect(drip, &QTimer::timeout, socket, [this, socket] {
            socket->write(QByteArray(1, '\0'));
            ++moves_;
        });
        QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket, drip] {
            socket->readAll();
            if (!drip->isActive()) {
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
    const QByteArray firstFlight_;
    std::atomic<bool> stop_{false};
    std::atomic<int> opened_{0};
    std::atomic<int> answered_{0};
    std::atomic<int> guesses_{0};
    std::atomic<int> moves_{0};
    std::unique_ptr<QThread> thread_; // last: it runs on the members above
};

} // namespace orvane::collab::test
