#pragma once

// Reaches the host's hello deadline, its TLS handshake limits, its limits of unsent
// bytes (a slow reader's, its own window's), its digest period and how long an upload
// may stay silent, so that tests need neither wait 10 s, 15 s or 3 s nor send 96 MiB;
// counts the connections still in their TLS handshake, what it read of them, and those
// held for a refusal; counts wrong passwords of an address, charges its connection
// rate or gives it back, and tells which sources it holds handshakes against; fixes the kernel's send
// buffer of a participant; tells what waits unsent for a participant, whether the
// host's own window is behind, and how many scene digests were computed and on which
// thread.

#include <algorithm>
#include <chrono>
#include <thread>

#include <QHostAddress>

#include <orvane/collab/CollabServer.h>

#include "session/AdmissionThrottle.h"
#include "session/HostPeer.h"
#include "session/SceneDigestWorker.h"
#include "session/SourceKey.h"
#include "session/TlsListener.h"
#include "wire/UnsentBytes.h"

namespace orvane::collab {

struct CollabServerTesting {
    static void setHelloDeadline(CollabServer& server, std::chrono::milliseconds deadline)
    {
        server.helloDeadline_ = deadline;
    }
    // From each connection's next check on; the host must be running.
    static void setHandshakeLimits(CollabServer& server, TlsListener::Limits limits)
    {
        server.tcpServer_->setLimits(limits);
    }
    static TlsListener::Counts handshakes(const CollabServer& server) { return server.tcpServer_->handshakes(); }
    // What the host has read of connections whose handshakes have yet to start.
    static qint64 bytesBeforeHandshakes(const CollabServer& server)
    {
        qint64 bytes = 0;
        for (const auto& handshake : server.tcpServer_->handshakes_) {
            bytes += handshake.socket->bytesAvailable();
        }
        return bytes;
    }
    // As if `count` handshakes from the address had been wasted just now.
    static void chargeRate(CollabServer& server, const QHostAddress& address, int count)
    {
        for (int i = 0; i < count; ++i) {
            server.tcpServer_->rate_.charge(sourceKey(address), ConnectionRate::Clock::now());
        }
    }
    // Gives back `count` charges of the address, as if that many of its connections
    // had joined; waiting handshakes start as the rate then allows.
    static void refundRate(CollabServer& server, const QHostAddress& address, int count)
    {
        for (int i = 0; i < count; ++i) {
            server.tcpServer_->refund(address);
        }
    }
    // Sources whose handshakes the host still holds against them.
    static std::size_t sourcesCharged(CollabServer& server) { return server.tcpServer_->rate_.sourceCount(); }
    static void setMaxUnsentBytes(CollabServer& server, qint64 bytes) { server.maxUnsentBytes_ = bytes; }
    static void setOwnJoinBacklog(CollabServer& server, qint64 bytes) { server.ownJoinBacklog_ = bytes; }
    // What waits unsent for the admitted participant, encrypted bytes included; -1
    // when there is none of that id.
    static qint64 unsentTo(CollabServer& server, int id)
    {
        const CollabServer::Peer* peer = server.findPeer(id);
        return peer != nullptr ? unsentBytes(*peer->socket) : -1;
    }
    // Fixes the kernel's send buffer of the admitted participant's connection at this
    // size: no longer grown by the kernel, it takes in little of what its peer leaves
    // unread.
    static void setSendBuffer(CollabServer& server, int id, int bytes)
    {
        server.findPeer(id)->socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, bytes);
    }
    static bool ownJoinBehind(const CollabServer& server)
    {
        return std::any_of(server.peers_.begin(), server.peers_.end(),
                           [](const auto& peer) { return peer->catchUp && peer->catchUp->behind(); });
    }
    // Connections whose wrong password waits for its held-back refusal.
    static int heldRefusals(const CollabServer& server)
    {
        return static_cast<int>(std::count_if(server.peers_.begin(), server.peers_.end(),
                                              [](const auto& peer) { return peer->refusing && !peer->answered; }));
    }
    // As if `count` wrong passwords had come from the address just now.
    static void countWrongPasswords(CollabServer& server, const QHostAddress& address, int count)
    {
        for (int i = 0; i < count; ++i) {
            server.throttle_->wrongPassword(address, AdmissionThrottle::Clock::now());
        }
    }
    static void setDigestInterval(CollabServer& server, int ms) { server.digestTimer_.setInterval(ms); }
    static void setUploadSilence(CollabServer& server, std::chrono::milliseconds silence)
    {
        server.uploadSilence_ = silence;
        server.uploadTimer_.setInterval(silence / 3);
    }
    // The host must be running.
    static int digestsComputed(const CollabServer& server) { return server.digests_->computed(); }
    static std::thread::id digestThread(const CollabServer& server) { return server.digests_->threadId(); }
};

} // namespace orvane::collab
