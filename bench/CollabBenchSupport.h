#pragma once

// What the session benchmarks share: a thread with an event loop to host on, the
// CPU time of the calling thread, percentiles, ending a failed run, and the host
// identity every run uses (made once, after checking that TLS is there).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <QObject>
#include <QSslSocket>
#include <QString>
#include <QThread>

#include <orvane/collab/HostIdentity.h>

#include "ThreadCpuTime.h"

namespace orvane::bench {

// A thread with a running event loop and an object living on it to run work there.
struct WorkerThread {
    WorkerThread()
    {
        context.moveToThread(&thread);
        thread.start();
    }
    ~WorkerThread()
    {
        thread.quit();
        thread.wait();
    }
    // Runs the function on the thread and waits for it.
    void run(const std::function<void()>& work)
    {
        QMetaObject::invokeMethod(&context, work, Qt::BlockingQueuedConnection);
    }
    QThread thread;
    QObject context;
};

// The value at that fraction of sorted values; 0 for none.
inline double percentile(const std::vector<double>& sorted, double fraction)
{
    if (sorted.empty()) {
        return 0.0;
    }
    return sorted[static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1))];
}

[[noreturn]] inline void failRun(const std::string& why)
{
    std::fprintf(stderr, "FAILED: %s\n", why.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

// A new host identity; ends the program when TLS or the identity is not available.
inline collab::HostIdentity benchHostIdentity(const QString& name)
{
    if (!QSslSocket::supportsSsl()) {
        failRun("TLS is not available");
    }
    auto identity = collab::createHostIdentity(name);
    if (!identity) {
        failRun(identity.error().message);
    }
    return std::move(*identity);
}

// One "--name=N" option of a session benchmark and where its value goes.
struct IntFlag {
    const char* prefix;
    int* value;
};

// Reads every argument as one of the flags; false, after saying which, for an
// unknown option or a value outside 1..maximum.
inline bool parseIntFlags(int argc, char** argv, std::initializer_list<IntFlag> flags, int maximum)
{
    for (int i = 1; i < argc; ++i) {
        bool known = false;
        for (const IntFlag& flag : flags) {
            const std::size_t length = std::strlen(flag.prefix);
            if (std::strncmp(argv[i], flag.prefix, length) == 0) {
                *flag.value = std::atoi(argv[i] + length);
                known = *flag.value > 0 && *flag.value <= maximum;
            }
        }
        if (!known) {
            std::fprintf(stderr, "unknown or invalid option %s\n", argv[i]);
            return false;
        }
    }
    return true;
}

} // namespace orvane::bench
