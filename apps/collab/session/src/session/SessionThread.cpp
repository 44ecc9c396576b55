#include "session/SessionThread.h"

#include <QObject>
#include <QThread>

namespace orvane::collab {

SessionThread::SessionThread(const char* name)
    : thread_(std::make_unique<QThread>()),
      context_(std::make_unique<QObject>())
{
    thread_->setObjectName(QString::fromLatin1(name));
    context_->moveToThread(thread_.get());
    thread_->start();
}

SessionThread::~SessionThread()
{
    thread_->quit();
    thread_->wait();
    // The thread has ended: nothing else touches the context now.
    context_.reset();
}

void SessionThread::call(const std::function<void()>& work)
{
    if (QThread::currentThread() == thread_.get()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(
        context_.get(), [&work] { work(); }, Qt::BlockingQueuedConnection);
}

void SessionThread::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(context_.get(), std::move(work), Qt::QueuedConnection);
}

} // namespace orvane::collab
