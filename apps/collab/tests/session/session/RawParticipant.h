#pragma once

// A session participant reduced to its wire: a TLS socket that trusts any host
// certificate, a frame reader and an inbox of received messages, so tests can send
// any message, in any order, or any bytes at all, and see what the host answers. It
// hands file chunks to `onChunk`, and can stop reading, as a peer that has fallen
// behind does, and go on again.

#include <functional>
#include <optional>
#include <string>

#include <QHostAddress>
#include <QSslSocket>
#include <QTest>
#include <nlohmann/json.hpp>

#include "MessageInbox.h"
#include "wire/Frame.h"
#include "wire/FrameReader.h"

namespace orvane::collab::test {

class RawParticipant {
public:
    // Connects from `from` (any loopback address) to the host on 127.0.0.1.
    explicit RawParticipant(quint16 port, const QHostAddress& from = QHostAddress::LocalHost)
    {
        socket_.setPeerVerifyMode(QSslSocket::VerifyNone);
        socket_.bind(from);
        QObject::connect(&socket_, &QSslSocket::readyRead, [this] { read(); });
        QObject::connect(&socket_, &QSslSocket::disconnected, [this] { closed_ = true; });
        socket_.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    }

    bool waitEncrypted()
    {
        return QTest::qWaitFor([&] { return socket_.isEncrypted(); }, 10'000);
    }

    void send(const nlohmann::json& message) { socket_.write(encodeMessage(message)); }
    void sendBytes(const QByteArray& bytes) { socket_.write(bytes); }
    void hello(const std::string& name, const std::string& password = {})
    {
        send({{"t", "hello"}, {"v", 1}, {"name", name}, {"password", password}});
    }

    std::optional<nlohmann::json> take(const std::string& type, int ms = 10'000) { return inbox_.take(type, ms); }
    bool receives(const std::string& type, int ms) { return inbox_.receives(type, ms); }
    // Received messages of any type not taken yet.
    std::size_t pending() const { return inbox_.size(); }
    bool waitClosed(int ms = 10'000)
    {
        return QTest::qWaitFor([&] { return closed_; }, ms);
    }
    bool closed() const { return closed_; }
    QSslSocket& socket() { return socket_; }

    // Reads nothing more, with little room for the TLS layer to read ahead, until
    // resumeReading().
    void stopReading()
    {
        paused_ = true;
        socket_.setReadBufferSize(64 * 1024);
    }
    void resumeReading()
    {
        paused_ = false;
        socket_.setReadBufferSize(0);
        read(); // what waited; reading also lets the socket notify again
    }

    std::function<void(const AssetChunk&)> onChunk;

private:
    void read()
    {
        if (paused_) {
            return;
        }
        reader_.append(socket_.readAll());
        while (auto frame = reader_.next()) {
            if (frame->kind == 0) {
                inbox_.add(std::move(frame->message));
            } else if (onChunk) {
                onChunk(frame->chunk);
            }
        }
    }

    QSslSocket socket_;
    FrameReader reader_;
    MessageInbox inbox_;
    bool closed_ = false;
    bool paused_ = false;
};

} // namespace orvane::collab::test
