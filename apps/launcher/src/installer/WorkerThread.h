#pragma once

// Runs one step of an installation on a thread of its own and hands its result to
// the installer's thread. The work gets only what its function object owns; the
// result travels through a holder shared by the worker and the completion, which
// reads it after the thread's finished signal. The holder's lock makes that order
// visible to the tools that check threads, since Qt's own event delivery is not
// built for them. The completion is bound to `context`: when the context is gone
// by then, the result is dropped. The thread deletes itself afterwards.

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include <QObject>
#include <QThread>

namespace orvane::launcher {

template <typename Outcome>
class WorkerResult {
public:
    void set(Outcome outcome)
    {
        const std::lock_guard lock(mutex_);
        outcome_ = std::move(outcome);
    }

    Outcome take()
    {
        const std::lock_guard lock(mutex_);
        return std::move(outcome_);
    }

private:
    std::mutex mutex_;
    Outcome outcome_;
};

template <typename Outcome>
void runWorker(QObject* context, std::function<Outcome()> work, std::function<void(Outcome)> done)
{
    auto result = std::make_shared<WorkerResult<Outcome>>();
    QThread* thread = QThread::create([result, work = std::move(work)] { result->set(work()); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, context, [result, done = std::move(done)] { done(result->take()); });
    thread->start(QThread::InheritPriority);
}

} // namespace orvane::launcher
