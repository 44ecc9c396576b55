// The editor's start as a user sees it against rendering the same scene once: the
// whole `orvane-editor --editor <showcase>` process with a UI snapshot as soon as its
// event loop runs and quitting after it (start, the window, its viewport's first
// frame, a PNG of the window, exit), against the whole `orvane-editor --headless
// --render` process of the same scene at the viewport's size (start, one frame, a
// PNG, exit). The size comes from the swapchain line of a first, untimed editor start
// that also warms the caches both keep between runs. Needs an X display
// (xvfb-run -a bench_editor_start).
//
// Prints per run both process times; the summary gives editor start / headless render.
//
// Both sides run on a private D-Bus session bus of their own (dbus-run-session) when
// none is there and the tool is installed: on a desktop a session bus always runs,
// while without one Qt's accessibility bridge in the editor tries to start a bus
// when its window shows and waits for that to fail, a wait no desktop user has.
// --no-session-bus keeps the environment as it is; the output says which was used.
//
// bench_editor_start [runs] [--no-session-bus]   (default 5 runs)

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "RatioSummary.h"

namespace {

using StartClock = std::chrono::steady_clock;

struct ProcessRun {
    double ms = 0.0;
    QString output;
};

// The editor window's first frame shows in its log as the viewport's swapchain.
const QRegularExpression& swapchainLine()
{
    static const QRegularExpression line(QStringLiteral("swapchain ([0-9]+)x([0-9]+)"));
    return line;
}

enum class Run { Whole, WithSnapshot, UntilSwapchain };

// UntilSwapchain: the editor window, ended once its viewport's swapchain is logged.
std::optional<ProcessRun> runProgram(const QStringList& arguments, const std::filesystem::path& scratch, Run how)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString home = QString::fromStdString(scratch.string());
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/config");
    environment.insert("XDG_DATA_HOME", home + "/data");
    environment.insert("XDG_STATE_HOME", home + "/state");
    environment.insert("XDG_CACHE_HOME", home + "/cache");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("ORVANE_NO_UPDATE_CHECK", "1");
    if (how == Run::WithSnapshot) {
        environment.insert("ORVANE_UI_SNAPSHOT", home + "/shot");
        environment.insert("ORVANE_UI_SNAPSHOT_DELAY_MS", "1");
        environment.insert("ORVANE_UI_SNAPSHOT_QUIT", "1");
    }
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    const StartClock::time_point start = StartClock::now();
    process.start(QStringLiteral(ORVANE_EDITOR_EXE), arguments);
    if (how == Run::UntilSwapchain) {
        QString output;
        while (!swapchainLine().match(output).hasMatch() && process.waitForReadyRead(600000)) {
            output += QString::fromUtf8(process.readAll());
        }
        ProcessRun result{std::chrono::duration<double, std::milli>(StartClock::now() - start).count(), output};
        process.kill();
        process.waitForFinished();
        if (!swapchainLine().match(output).hasMatch()) {
            std::fprintf(stderr, "orvane-editor %s showed no frame:\n%s\n", qPrintable(arguments.join(' ')),
                         qPrintable(output));
            return std::nullopt;
        }
        return result;
    }
    const bool finished = process.waitForFinished(600000);
    ProcessRun result{std::chrono::duration<double, std::milli>(StartClock::now() - start).count(),
                      QString::fromUtf8(process.readAll())};
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "orvane-editor %s failed:\n%s\n", qPrintable(arguments.join(' ')),
                     qPrintable(result.output));
        return std::nullopt;
    }
    return result;
}

// Marks the program started again under dbus-run-session.
constexpr std::string_view kOnPrivateBus = "--on-private-session-bus";

int run(int runs, const char* sessionBus)
{
    if (std::getenv("DISPLAY") == nullptr) {
        std::fputs("bench_editor_start needs an X display (run it under xvfb-run -a)\n", stderr);
        return 1;
    }
    std::printf("session bus: %s\n", sessionBus);
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("orvane-bench-editor-start-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch);
    const QString project = QString::fromStdString((scratch / "Show").string());
    const QString image = QString::fromStdString((scratch / "show.png").string());
    if (!runProgram({"--headless", "--create", project, "--template", "showcase"}, scratch, Run::Whole)) {
        return 1;
    }
    // One start before timing: it fills the caches and tells the viewport's size.
    const std::optional<ProcessRun> first = runProgram({"--editor", project}, scratch, Run::UntilSwapchain);
    if (!first) {
        return 1;
    }
    const QRegularExpressionMatch size = swapchainLine().match(first->output);
    if (!size.hasMatch()) {
        std::fputs("the editor logged no swapchain size\n", stderr);
        return 1;
    }
    const QStringList render{"--headless", "--project",      project,    "--render",      image,
                             "--width",    size.captured(1), "--height", size.captured(2)};
    if (!runProgram(render, scratch, Run::Whole)) {
        return 1;
    }

    bool failed = false;
    const auto timed = [&](const QStringList& arguments, Run how) {
        const std::optional<ProcessRun> result = runProgram(arguments, scratch, how);
        failed = failed || !result;
        return result ? result->ms : 1.0;
    };
    const orvane::bench::TurnTimes times = orvane::bench::timeInTurns(
        "editor start / headless render (" + size.captured(1).toStdString() + "x" + size.captured(2).toStdString() +
            ")",
        runs,
        [&] {
            return timed({"--editor", project}, Run::WithSnapshot);
        },
        [&] { return timed(render, Run::Whole); });
    std::filesystem::remove_all(scratch);
    if (failed) {
        return 1;
    }
    for (std::size_t i = 0; i < times.ours.size(); ++i) {
        std::printf("run %zu: editor start %.0f ms, headless render %.0f ms\n", i + 1, times.ours[i], times.peer[i]);
    }
    orvane::bench::printRatioSummary(stdout, "bench_editor_start (min/median ratio)", {times.line});
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    bool sessionBusWanted = true;
    bool onPrivateBus = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--no-session-bus") {
            sessionBusWanted = false;
        } else if (argument == kOnPrivateBus) {
            onPrivateBus = true;
        } else {
            runs = std::max(1, std::atoi(argv[i]));
        }
    }
    if (onPrivateBus) {
        return run(runs, "private (dbus-run-session)");
    }
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) {
        return run(runs, "the one already running");
    }
    const QString busRunner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    if (!sessionBusWanted || busRunner.isEmpty()) {
        return run(runs, sessionBusWanted ? "none (dbus-run-session is not installed)" : "none (--no-session-bus)");
    }
    const std::string runner = busRunner.toStdString();
    const std::string runCount = std::to_string(runs);
    std::vector<char*> again{const_cast<char*>(runner.c_str()),
                             const_cast<char*>("--"),
                             argv[0],
                             const_cast<char*>(runCount.c_str()),
                             const_cast<char*>(kOnPrivateBus.data()),
                             nullptr};
    ::execv(runner.c_str(), again.data());
    std::fprintf(stderr, "could not start %s; running without a session bus\n", runner.c_str());
    return run(runs, "none (dbus-run-session failed)");
}
