#pragma once

// A fake host's thread, as a real host has one of its own: a test that holds its own
// thread cannot hold the host's answers. The listener is made on that thread and
// listens on 127.0.0.1 before the constructor returns, so its port can be given out at
// once; `serve` then runs there until it returns. The destructor raises `stopping` and
// waits for the thread.

#include <atomic>
#include <functional>
#include <memory>

#include <QHostAddress>
#include <QTcpServer>
#include <QThread>

namespace orvane::collab::test {

template <typename Listener = QTcpServer>
class LoopbackHostThread {
public:
    using Serve = std::function<void(Listener& listener, const std::atomic<bool>& stopping)>;

    explicit LoopbackHostThread(Serve serve) : serve_(std::move(serve))
    {
        thread_.reset(QThread::create([this] { run(); }));
        thread_->start();
        listening_.wait(false);
    }
    ~LoopbackHostThread()
    {
        stopping_ = true;
        thread_->wait();
    }
    LoopbackHostThread(const LoopbackHostThread&) = delete;
    LoopbackHostThread& operator=(const LoopbackHostThread&) = delete;

    // 0 when no port could be had; the test then fails on connecting.
    quint16 port() const { return port_; }

private:
    void run()
    {
        Listener listener;
        if (listener.listen(QHostAddress::LocalHost, 0)) {
            port_ = listener.serverPort();
        }
        listening_ = true;
        listening_.notify_one();
        if (port_ != 0) {
            serve_(listener, stopping_);
        }
    }

    Serve serve_;
    std::atomic<bool> listening_{false};
    std::atomic<quint16> port_{0};
    std::atomic<bool> stopping_{false};
    std::unique_ptr<QThread> thread_;
};

} // namespace orvane::collab::test
