/*
 * Runs a CollabServer on a SessionThread and gives the owner blocking calls to start it, open its
 * own join, read its scene and end it. The server is made, used and destroyed inside
 * thread_->call(), so it needs no lock. Results come back through locals captured by reference,
 * which holds because call() returns only after the work ran.
 */
#include <orvane/collab/SessionHost.h>

#include "session/SessionThread.h"

namespace orvane::collab {

SessionHost::SessionHost(QObject* parent) : QObject(parent), thread_(std::make_unique<SessionThread>("session host")) {}

SessionHost::~SessionHost()
{
    // Destroyed on the thread it lives on, while that thread's event loop still runs.
    thread_->call([this] { server_.reset(); });
}

std::expected<void, Error> SessionHost::start(const CollabServer::Options& options, const nlohmann::json& scene)
{
    if (server_) {
        return makeError("the session host has started already");
    }
    std::expected<void, Error> started;
    thread_->call([&] {
        auto server = std::make_unique<CollabServer>();
        started = server->start(options, scene);
        if (!started) {
            return;
        }
        port_ = server->port();
        // On the host's thread, where the count changes.
        connect(server.get(), &CollabServer::clientsChanged, server.get(), [this, host = server.get()] {
            clientCount_.store(host->clientCount());
            emit clientsChanged();
        });
        connect(server.get(), &CollabServer::ownChangeHandled, server.get(), [this, host = server.get()] {
            const std::lock_guard lock(ownChangesMutex_);
            // Written under the mutex waitForOwnChanges() tests with, so no change slips in
            // between its test and its sleep.
            ownChanges_ = host->ownChanges();
            ownChangeHandled_.notify_all();
        });
        // Only a server that started is kept; after a failure server_ stays null and start() can
        // be called again.
        server_ = std::move(server);
    });
    if (started) {
        fingerprint_ = options.fingerprint;
    }
    return started;
}

std::expected<CollabServer::OwnJoin, Error> SessionHost::openOwnJoin()
{
    std::expected<CollabServer::OwnJoin, Error> opened = makeError("the session is not running");
    thread_->call([&] {
        if (server_) {
            opened = server_->openOwnJoin();
        }
    });
    return opened;
}

bool SessionHost::waitForOwnChanges(std::uint64_t count, std::chrono::milliseconds bound)
{
    std::unique_lock lock(ownChangesMutex_);
    // A count already reached returns at once. Waiting on the session thread itself would block
    // the handler that raises the count.
    return ownChangeHandled_.wait_for(lock, bound, [&] { return ownChanges_ >= count; });
}

std::optional<SessionHost::HostScene> SessionHost::scene(unsigned long long known)
{
    std::optional<HostScene> scene;
    thread_->call([&] {
        // With known at 7, a server at sequence 7 gives nothing and one at 8 gives its document.
        if (server_ && server_->sequence() > known) {
            scene = HostScene{server_->document(), server_->sequence()};
        }
    });
    return scene;
}

std::optional<SessionHost::HostScene> SessionHost::end(unsigned long long known)
{
    std::optional<HostScene> scene;
    thread_->call([&] {
        if (server_ && server_->sequence() > known) {
            scene = HostScene{server_->document(), server_->sequence()};
        }
        // Copy and reset share one call, so no change can fall between them.
        server_.reset();
    });
    clientCount_.store(0);
    return scene;
}

} // namespace orvane::collab
