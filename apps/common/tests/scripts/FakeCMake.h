#pragma once

// A fake "cmake" first on PATH for the script builder's tests: it records each call's
// arguments (one line per call) and its environment, marks a configured tree the way
// CMake does (obj/CMakeCache.txt), and per step ("configure" or "build") prints,
// sleeps or fails as the test asks.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/ScriptBuilder.h>
#include <orvane/core/Platform.h>
#include <orvane/test/Files.h>
#include <orvane/test/ScopedVariable.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/TestApplication.h>

namespace orvane::app {

// The test program's one application (the window kit's, shared with the theme's
// widget tests): processes, timers and watchers need it.
inline QCoreApplication& scriptTestApplication()
{
    return orvane::test::testApplication();
}

class FakeCMake {
public:
    FakeCMake() : path_("PATH", folder_.path().string() + ":" + platform::environmentVariable("PATH").value_or(""))
    {
        const std::filesystem::path script = folder_ / "cmake";
        test::writeFileBytes(script, R"sh(#!/bin/sh
dir=$(dirname "$0")
printf '%s\n' "$*" >> "$dir/calls.txt"
env > "$dir/environment.txt"
step=configure
[ "$1" = "--build" ] && step=build
previous=
for argument in "$@"; do
  if [ "$previous" = "-B" ]; then mkdir -p "$argument" && : > "$argument/CMakeCache.txt"; fi
  previous=$argument
done
[ -f "$dir/output-$step" ] && cat "$dir/output-$step"
[ -f "$dir/sleep-$step" ] && sleep "$(cat "$dir/sleep-$step")"
[ -f "$dir/fail-$step" ] && exit 1
exit 0
)sh");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }

    // What the step prints, how long it then sleeps, whether it fails.
    void print(const char* step, const std::string& text) const
    {
        test::writeFileBytes(folder_ / (std::string("output-") + step), text);
    }
    void sleep(const char* step, double seconds) const
    {
        test::writeFileBytes(folder_ / (std::string("sleep-") + step), std::to_string(seconds));
    }
    void fail(const char* step) const { test::writeFileBytes(folder_ / (std::string("fail-") + step), ""); }

    // The arguments of each call, space-separated, in order.
    QStringList calls() const
    {
        const QString text = QString::fromStdString(test::readFileBytes(folder_ / "calls.txt"));
        return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    std::string environment() const { return test::readFileBytes(folder_ / "environment.txt"); }

private:
    test::TempDir folder_;
    test::ScopedVariable path_;
};

// Runs the event loop until `done` is true or `timeoutMs` passed; whether it is done.
template <typename Done>
bool waitUntil(Done done, int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// Lets the event loop run for `ms` milliseconds.
inline void runEvents(int ms)
{
    waitUntil([] { return false; }, ms);
}

// The builder's signals, in order: "started" or "finished <ok>".
struct BuildSignals {
    explicit BuildSignals(ScriptBuilder& builder)
    {
        QObject::connect(&builder, &ScriptBuilder::buildStarted, [this] { events.push_back("started"); });
        QObject::connect(&builder, &ScriptBuilder::buildFinished, [this](bool ok, const QString& log) {
            events.push_back(ok ? "finished true" : "finished false");
            logs.push_back(log);
        });
    }
    int finished() const { return static_cast<int>(logs.size()); }

    std::vector<std::string> events;
    std::vector<QString> logs;
};

} // namespace orvane::app
