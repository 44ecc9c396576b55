#pragma once

// Waiting in tests for what the installer reports through the event loop, and
// download bodies whose bytes show a lost or repeated chunk.

#include <chrono>

#include <QByteArray>
#include <QEventLoop>
#include <QTimer>

namespace orvane::launcher {

// Runs the event loop until `done` holds or the limit passes.
template <typename Done>
void runUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    if (done()) {
        return;
    }
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    poll.start(5);
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
}

// Bytes that differ from one position to the next.
inline QByteArray patterned(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xff);
    }
    return bytes;
}

} // namespace orvane::launcher
