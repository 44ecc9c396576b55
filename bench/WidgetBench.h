#pragma once

// What the widget benchmarks share: the offscreen platform (unless the caller chose
// one), a settings and data home of their own, the runs argument, and a stopwatch for
// one piece of work in milliseconds.

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QtGlobal>

namespace orvane::bench {

// Call before the QApplication is made.
inline void preferOffscreenPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    }
}

// Settings, recent projects and saved layouts go below `home` (a temporary folder),
// never to the user's own. Call before the QApplication is made.
inline void useBenchHome(const QString& home)
{
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toLocal8Bit());
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, home + QStringLiteral("/config"));
    }
}

// The first argument as the number of runs per comparison (at least 1), else `fallback`.
inline int runsArgument(int argc, char** argv, int fallback)
{
    return argc > 1 ? std::max(1, std::atoi(argv[1])) : fallback;
}

template <class Work>
double millisecondsOf(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace orvane::bench
