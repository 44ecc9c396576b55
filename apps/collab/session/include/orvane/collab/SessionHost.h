#pragma once

// A session host (CollabServer) on a thread of its own: accepting, TLS handshakes and
// every participant's messages go on while the window's thread draws or waits for a
// frame, so a busy host drops no joiner and no participant. start() makes the server
// there and waits for its answer; the port, fingerprint and count of participants
// are copies the window's thread reads at any time. clientsChanged is emitted from
// the host's thread: connect to it with the receiver's own thread as context.
// The window's thread may take the host's scene as the host has it (scene), or end
// hosting and take the scene it ended with (end): no participant's change can come
// between the two, so whatever a participant saw echoed is in it. Before that it may
// wait for the host to handle the changes its own join sent (waitForOwnChanges),
// which does not depend on the window reading what the host sends it.
// Destruction stops the server on its thread and joins the thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>

#include <QByteArray>
#include <QObject>
#include <nlohmann/json.hpp>

#include <orvane/collab/CollabServer.h>
#include <orvane/collab/Export.h>
#include <orvane/collab/Fwd.h>
#include <orvane/core/Error.h>

namespace orvane::collab {

class ORVANE_COLLAB_API SessionHost : public QObject {
    Q_OBJECT

public:
    // The host's authoritative scene document and its sequence number.
    struct HostScene {
        nlohmann::json document;
        unsigned long long sequence = 0;
    };

    explicit SessionHost(QObject* parent = nullptr);
    ~SessionHost() override;
    SessionHost(const SessionHost&) = delete;
    SessionHost& operator=(const SessionHost&) = delete;

    // CollabServer::start on the host's thread, with its errors; once only.
    std::expected<void, Error> start(const CollabServer::Options& options, const nlohmann::json& scene);
    // CollabServer::openOwnJoin on the host's thread, with its errors.
    std::expected<CollabServer::OwnJoin, Error> openOwnJoin();
    // Waits, at most `bound`, until the host has handled `count` changes from its own
    // join; true once it has.
    bool waitForOwnChanges(std::uint64_t count, std::chrono::milliseconds bound);
    // The scene as the host has it now, when its sequence number is past `known`;
    // nothing otherwise, before start and after end.
    std::optional<HostScene> scene(unsigned long long known);
    // Stops hosting, cutting every connection, and hands back the scene as the host
    // had it last, when its sequence number was past `known`; nothing otherwise and
    // when it was not hosting.
    std::optional<HostScene> end(unsigned long long known);

    unsigned short port() const { return port_; } // 0 until started
    const QByteArray& fingerprint() const { return fingerprint_; }
    int clientCount() const { return clientCount_.load(); } // admitted participants

signals:
    // After a participant was admitted and after one was removed.
    void clientsChanged();

private:
    friend struct SessionHostTesting;

    std::unique_ptr<SessionThread> thread_;
    std::unique_ptr<CollabServer> server_; // lives on thread_
    unsigned short port_ = 0;
    QByteArray fingerprint_;
    std::atomic<int> clientCount_{0};
    std::mutex ownChangesMutex_;
    std::condition_variable ownChangeHandled_;
    std::uint64_t ownChanges_ = 0; // a copy, under the mutex
};

} // namespace orvane::collab
