#pragma once

// A session host reduced to its wire, for client tests: a TLS server with the test
// identity on 127.0.0.1 and a UDP socket on the same port, an inbox of what the
// client sent over TLS and by datagram, and ways to send it any message, bytes or
// datagram, in any order, so that every reaction of the client can be provoked.

#include <memory>
#include <string>
#include <vector>

#include <QNetworkDatagram>
#include <QSslServer>
#include <QSslSocket>
#include <QTest>
#include <QUdpSocket>
#include <nlohmann/json.hpp>

#include <orvane/collab/Address.h>

#include "session/session/MessageInbox.h"
#include "session/session/SessionTestIdentity.h"
#include "wire/Datagram.h"
#include "wire/Frame.h"
#include "wire/FrameReader.h"

namespace orvane::collab::test {

class ScriptedHost {
public:
    ScriptedHost()
    {
        server_.setSslConfiguration(sessionTestTlsConfiguration());
        // The system picks a free TCP port; another program may hold the UDP port of
        // that number, and then another pair is tried.
        for (int attempt = 0; attempt < 5 && udp_.state() != QAbstractSocket::BoundState; ++attempt) {
            server_.close();
            server_.listen(QHostAddress::LocalHost, 0);
            udp_.bind(QHostAddress::LocalHost, server_.serverPort());
        }
        QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, [this] { accept(); });
        QObject::connect(&udp_, &QUdpSocket::readyRead, [this] { readDatagrams(); });
    }

    // The address a client joins with, the host's fingerprint pinned.
    Address address() const
    {
        return {QStringLiteral("127.0.0.1"), server_.serverPort(), sessionTestIdentity().fingerprint};
    }

    bool waitHello() { return inbox.receives("hello", 10'000); }
    void send(const nlohmann::json& message) { socket_->write(encodeMessage(message)); }
    void sendBytes(const QByteArray& bytes) { socket_->write(bytes); }
    void close() { socket_->disconnectFromHost(); }

    // A welcome that makes the client participant `id`, with "Bo" as participant 2.
    void welcome(int id, const QByteArray& key, bool udp = true, nlohmann::json extra = nlohmann::json::object())
    {
        id_ = id;
        key_ = key;
        nlohmann::json message = {
            {"t", "welcome"},
            {"v", 1},
            {"id", id},
            {"udpKey", key.toBase64().toStdString()},
            {"color", "#f2a03d"},
            {"session", "Jam"},
            {"project", "Platformer"},
            {"udp", udp},
            {"users",
             {{{"id", id}, {"name", "Ann"}, {"color", "#f2a03d"}}, {{"id", 2}, {"name", "Bo"}, {"color", "#4fb3ff"}}}},
            {"presence", nlohmann::json::array()},
            {"seq", 4},
            {"scene", {{"name", "Main"}}},
        };
        message.update(extra);
        send(message);
    }

    // A datagram sealed for the client, to where its last datagram came from.
    void sendDatagram(const nlohmann::json& message) { sendRawDatagram(sealDatagram(message, id_, key_)); }
    void sendRawDatagram(const QByteArray& bytes) { udp_.writeDatagram(bytes, clientUdpAddress_, clientUdpPort_); }
    bool knowsClientUdpPort() const { return clientUdpPort_ != 0; }

    MessageInbox inbox;     // TLS messages from the client
    MessageInbox datagrams; // opened datagrams from the client
    std::vector<AssetChunk> chunks;
    bool closed = false;

private:
    void accept()
    {
        while (server_.hasPendingConnections()) {
            socket_.reset(qobject_cast<QSslSocket*>(server_.nextPendingConnection()));
            reader_ = FrameReader();
            closed = false;
            QObject::connect(socket_.get(), &QSslSocket::readyRead, [this] { read(); });
            QObject::connect(socket_.get(), &QSslSocket::disconnected, [this] { closed = true; });
        }
    }
    void read()
    {
        reader_.append(socket_->readAll());
        while (auto frame = reader_.next()) {
            if (frame->kind == static_cast<std::uint8_t>(FrameKind::Chunk)) {
                chunks.push_back(frame->chunk);
            } else {
                inbox.add(std::move(frame->message));
            }
        }
    }
    void readDatagrams()
    {
        while (udp_.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = udp_.receiveDatagram(kMaxDatagramSize);
            if (auto message = openDatagram(datagram.data(), key_)) {
                clientUdpAddress_ = datagram.senderAddress();
                clientUdpPort_ = static_cast<quint16>(datagram.senderPort());
                datagrams.add(std::move(*message));
            }
        }
    }

    QSslServer server_;
    QUdpSocket udp_;
    std::unique_ptr<QSslSocket> socket_;
    FrameReader reader_;
    std::uint32_t id_ = 0;
    QByteArray key_;
    QHostAddress clientUdpAddress_;
    quint16 clientUdpPort_ = 0;
};

} // namespace orvane::collab::test
