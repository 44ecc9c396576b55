/*
 * Runs work on a thread with its own event loop, handed over through a TaskQueue that lives there.
 * call() sleeps until its work has run, while post() returns once it is queued.
 */
#include "session/SessionThread.h"

#include <QThread>

#include "session/TaskQueue.h"

namespace orvane::collab {

// Tells its end under a lock, once its event loop returned: what the thread did is
// then ordered before what its owner does after waiting for that.
class SessionThread::Thread : public QThread {
public:
    void waitForEnd()
    {
        std::unique_lock lock(mutex_);
        ended_.wait(lock, [this] { return end_; });
    }

protected:
    void run() override
    {
        exec();
        const std::lock_guard lock(mutex_);
        end_ = true;
        ended_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool end_ = false;
};

SessionThread::SessionThread(const char* name)
    : thread_(std::make_unique<Thread>()),
      tasks_(std::make_unique<TaskQueue>())
{
    thread_->setObjectName(QString::fromLatin1(name));
    tasks_->moveToThread(thread_.get());
    thread_->start();
}

SessionThread::~SessionThread()
{
    thread_->quit();
    thread_->waitForEnd();
    thread_->wait();
    // The queue goes last, when no loop can be running its work; whatever is still queued is
    // dropped unrun.
    tasks_.reset();
}

void SessionThread::call(const std::function<void()>& work)
{
    // Waiting here would block the loop that has to run the work, so it runs directly, ahead of
    // anything queued.
    if (QThread::currentThread() == thread_.get()) {
        work();
        return;
    }
    std::mutex mutex;
    std::condition_variable ran;
    bool done = false;
    tasks_->push([&] {
        work();
        const std::lock_guard lock(mutex);
        done = true;
        // Notified under the lock, so the caller cannot return and destroy these stack objects
        // while they are still in use.
        ran.notify_all();
    });
    std::unique_lock lock(mutex);
    ran.wait(lock, [&] { return done; });
}

void SessionThread::post(std::function<void()> work)
{
    tasks_->push(std::move(work));
}

} // namespace orvane::collab
