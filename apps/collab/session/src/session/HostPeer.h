#pragma once

// The host's record of one accepted connection (see CollabServer.h).

#include <cstdint>
#include <deque>
#include <memory>

#include <QByteArray>
#include <QHostAddress>
#include <QSslSocket>
#include <QString>
#include <nlohmann/json.hpp>

#include <orvane/collab/CollabServer.h>

#include "assets/AssetReceiver.h"
#include "assets/AssetSender.h"
#include "session/OwnJoinCatchUp.h"
#include "wire/FrameReader.h"

namespace orvane::collab {

// Before admission only this much of a message is read.
inline constexpr std::uint32_t kHelloJsonLimit = 65'536;

struct CollabServer::Peer {
    Peer(QSslSocket* acceptedSocket, const QString& projectRoot)
        : socket(acceptedSocket),
          sender(std::make_unique<AssetSender>(*acceptedSocket, projectRoot)),
          receiver(std::make_unique<AssetReceiver>(projectRoot)),
          address(acceptedSocket->peerAddress())
    {
        reader.setJsonLimit(kHelloJsonLimit);
    }

    QSslSocket* socket; // deleted deferred by the host, not by the record
    FrameReader reader;
    std::unique_ptr<AssetSender> sender;
    std::unique_ptr<AssetReceiver> receiver;
    std::deque<QString> uploadsToAsk; // files to ask of it once fewer are under way
    bool ownJoin = false; // came through the hosting editor's own way in
    // Only for the own join: what is held back from it while it is behind.
    std::unique_ptr<OwnJoinCatchUp> catchUp;
    int id = 0; // 0 until admitted
    QString name;
    QString color;
    QByteArray udpKey;
    bool udpActive = false;
    QHostAddress udpAddress;
    std::uint16_t udpPort = 0;
    nlohmann::json presence = nlohmann::json::object();
    bool removed = false;
    QHostAddress address; // where the connection came from, for the per-address limits
    bool refusing = false; // a refusal is on its way, or held back; nothing more is read
    bool answered = false; // admitted, or its refusal written
    std::uint64_t lastDatagramNumber = 0; // the highest "n" of its datagrams so far
    std::uint64_t sentDatagrams = 0;      // the "n" of the host's last datagram to it
};

} // namespace orvane::collab
