#pragma once

// A participant on a thread of its own that changes the scene as fast as its client
// takes the changes, for tests that hold the test's thread as a busy window would: it
// joins as "Flo", then renames the scene again and again, each name `nameBytes`
// long, until it has sent what it was asked for, keeping at most 8 changes on their
// way to the host and back, so it goes at the host's pace and holds little itself.
// Its thread serves its own client's events, so the host never finds it behind.
// Waits give up after 10 s.

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <orvane/collab/Address.h>
#include <orvane/collab/CollabClient.h>
#include <orvane/scene/ScenePatch.h>

namespace orvane::collab::test {

class FloodingParticipant {
public:
    static constexpr int kEndless = INT_MAX;

    FloodingParticipant(Address address, std::size_t nameBytes) : address_(std::move(address)), nameBytes_(nameBytes)
    {
        thread_.reset(QThread::create([this] { run(); }));
        thread_->start();
    }
    ~FloodingParticipant()
    {
        stop_ = true;
        thread_->wait();
    }
    FloodingParticipant(const FloodingParticipant&) = delete;
    FloodingParticipant& operator=(const FloodingParticipant&) = delete;

    bool waitJoined()
    {
        std::unique_lock lock(mutex_);
        return joinedChanged_.wait_for(lock, std::chrono::seconds(10), [this] { return joined_; });
    }
    // From now on sends until `changes` were sent in all; kEndless floods until stopped.
    void send(int changes)
    {
        const std::lock_guard lock(sending_);
        wanted_ = changes;
    }
    // Once it returns, nothing more is sent and sent() counts every change handed to
    // the client: a change the participant's thread was sending meanwhile is counted.
    void stop()
    {
        const std::lock_guard lock(sending_);
        wanted_ = sent_.load();
    }
    int sent() const { return sent_; }
    // Own changes the host relayed back: it has sent them to everyone else as well.
    int relayed() const { return relayed_; }

private:
    void run()
    {
        CollabClient client;
        QObject::connect(&client, &CollabClient::joined, [this] {
            const std::lock_guard lock(mutex_);
            joined_ = true;
            joinedChanged_.notify_all();
        });
        QObject::connect(&client, &CollabClient::patchReceived,
                         [this, &client](const ScenePatch&, int from, unsigned long long) {
                             if (from == client.id()) {
                                 ++relayed_;
                             }
                         });
        client.connectTo(address_, QStringLiteral("Flo"), {});
        QEventLoop loop;
        QTimer pump;
        QObject::connect(&pump, &QTimer::timeout, [&] {
            if (stop_) {
                loop.quit();
                return;
            }
            const std::lock_guard lock(sending_);
            while (client.state() == CollabClient::Joined && sent_ < wanted_ && sent_ - relayed_ < 8) {
                ScenePatch patch;
                patch.name = std::to_string(sent_.load()) + std::string(nameBytes_, 'n');
                client.sendPatch(patch);
                ++sent_;
            }
        });
        pump.start(1);
        loop.exec();
    }

    Address address_;
    std::size_t nameBytes_;
    std::unique_ptr<QThread> thread_;
    std::mutex mutex_;
    std::condition_variable joinedChanged_;
    std::mutex sending_; // held while the participant's thread sends
    bool joined_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> wanted_{0};
    std::atomic<int> sent_{0};
    std::atomic<int> relayed_{0};
};

} // namespace orvane::collab::test
