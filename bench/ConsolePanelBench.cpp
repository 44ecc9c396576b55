// Measures the log console, offscreen:
//   - messages logged from 4 threads through the process-wide logger, the log bridge
//     and the console, timed from the first log call until the console has taken the
//     last announcement, against a plain threaded log view: 4 threads format the same
//     lines (time, category, text) into a locked list, and the main thread, between
//     event-loop turns, takes what arrived and appends it with one appendPlainText
//     (no more than the view's 5000-line limit of it), as the console batches what
//     arrived between turns into one edit;
//   - the rebuild after a filter change over a full history of 5000 entries against
//     setPlainText of the same text.
// Goal: the live console at most 3 times its peer.
//
// Usage: bench_console_panel [runs per comparison, default 5]

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QPlainTextEdit>
#include <QStringList>

#include <orvane/appcommon/LogBridge.h>
#include <orvane/core/Logger.h>

#include "RatioSummary.h"
#include "WidgetBench.h"
#include "tools/ConsolePanel.h"

namespace orvane::bench {
namespace {

constexpr int kMessageCounts[] = {20'000, 100'000};
constexpr int kLogThreads = 4;
constexpr int kViewLines = 5000;

std::string messageText(int thread, int index)
{
    return "worker " + std::to_string(thread) + " finished job " + std::to_string(index);
}

// The lines as the console writes them, made ahead of the timing.
QStringList consoleLines(int count)
{
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz "));
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        lines.append(time + QStringLiteral("[Jobs] ") +
                     QString::fromStdString(messageText(i % kLogThreads, i / kLogThreads)));
    }
    return lines;
}

double liveConsole(int count)
{
    app::LogBridge bridge;
    editor::ConsolePanel panel(bridge);
    panel.resize(600, 400);
    panel.show();
    int taken = 0;
    QObject::connect(&bridge, &app::LogBridge::messageLogged, [&] { ++taken; });
    const auto sink = std::make_shared<app::QtLogSink>(bridge);
    Logger::instance().addSink(sink);

    std::vector<std::thread> workers;
    const double elapsed = millisecondsOf([&] {
        for (int t = 0; t < kLogThreads; ++t) {
            workers.emplace_back([t, count] {
                for (int i = 0; i < count / kLogThreads; ++i) {
                    Logger::instance().log(LogLevel::Info, "Jobs", messageText(t, i));
                }
            });
        }
        while (taken < count) {
            QCoreApplication::processEvents();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); // the last lines written
    });
    for (auto& worker : workers) {
        worker.join();
    }
    Logger::instance().removeSink(sink);
    return elapsed;
}

double batchedAppend(int count)
{
    QPlainTextEdit view;
    view.setMaximumBlockCount(kViewLines);
    view.resize(600, 400);
    view.show();
    std::mutex lock;
    QStringList arrived;
    int taken = 0;
    std::vector<std::thread> workers;
    const double elapsed = millisecondsOf([&] {
        for (int t = 0; t < kLogThreads; ++t) {
            workers.emplace_back([&, t] {
                for (int i = 0; i < count / kLogThreads; ++i) {
                    QString line = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz ")) +
                                   QStringLiteral("[Jobs] ") + QString::fromStdString(messageText(t, i));
                    const std::lock_guard guard(lock);
                    arrived.append(std::move(line));
                }
            });
        }
        while (taken < count) {
            QStringList batch;
            {
                const std::lock_guard guard(lock);
                batch.swap(arrived);
            }
            taken += static_cast<int>(batch.size());
            if (batch.size() > kViewLines) {
                batch.remove(0, batch.size() - kViewLines);
            }
            if (!batch.isEmpty()) {
                view.appendPlainText(batch.join(QLatin1Char('\n')));
            }
            QCoreApplication::processEvents();
        }
    });
    for (auto& worker : workers) {
        worker.join();
    }
    return elapsed;
}

} // namespace
} // namespace orvane::bench

int main(int argc, char** argv)
{
    using namespace orvane;
    using namespace orvane::bench;
    preferOffscreenPlatform();
    QApplication application(argc, argv);
    app::registerLogEntryType();
    const int runs = runsArgument(argc, argv, 5);

    std::vector<RatioLine> lines;
    for (const int count : kMessageCounts) {
        TurnTimes live = timeInTurns(
            std::to_string(count) + " messages, 4 threads: console / batched appendPlainText", runs,
            [&] { return liveConsole(count); }, [&] { return batchedAppend(count); });
        std::printf("%d messages: console %.1f ms, batched appendPlainText %.1f ms (medians)\n", count,
                    medianOf(live.ours), medianOf(live.peer));
        lines.push_back(std::move(live.line));
    }

    // A full history, then the level box switched between two levels that both show it.
    app::LogBridge bridge;
    {
        const auto sink = std::make_shared<app::QtLogSink>(bridge);
        Logger::instance().addSink(sink);
        for (int i = 0; i < kViewLines; ++i) {
            Logger::instance().log(LogLevel::Info, "Jobs", messageText(i % kLogThreads, i / kLogThreads));
        }
        Logger::instance().removeSink(sink);
    }
    editor::ConsolePanel panel(bridge);
    panel.resize(600, 400);
    panel.show();
    QCoreApplication::processEvents();
    auto* levels = panel.findChild<QComboBox*>(QStringLiteral("level"));
    const QString text = consoleLines(kViewLines).join(QLatin1Char('\n'));
    QPlainTextEdit plain;
    plain.setMaximumBlockCount(kViewLines);
    plain.resize(600, 400);
    plain.show();
    int level = 0;
    TurnTimes rebuild = timeInTurns(
        "rebuild of 5000 entries / setPlainText", runs,
        [&] {
            return millisecondsOf([&] {
                levels->setCurrentIndex(level++ % 2);
                QCoreApplication::processEvents();
            });
        },
        [&] {
            return millisecondsOf([&] {
                plain.setPlainText(text);
                QCoreApplication::processEvents();
            });
        });
    std::printf("rebuild of 5000 entries: console %.1f ms, setPlainText %.1f ms (medians)\n", medianOf(rebuild.ours),
                medianOf(rebuild.peer));
    lines.push_back(std::move(rebuild.line));

    printRatioSummary(stdout, "console time / peer time per run (below 1: ours is faster):", lines);
    return 0;
}
