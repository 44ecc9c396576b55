#include <orvane/shell/Entry.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QCoreApplication>

#include <orvane/appcommon/Preferences.h>
#include <orvane/cli/CommandLine.h>
#include <orvane/core/Log.h>
#include <orvane/core/LogSinks.h>
#include <orvane/core/Paths.h>
#include <orvane/core/Platform.h>

#include "BuildIdentity.h"
#include "ExitCodes.h"
#include "Headless.h"
#include "StandardOutput.h"
#include "Windowed.h"

namespace orvane::app {
namespace {

constexpr std::string_view kSessionPasswordVariable = "ORVANE_SESSION_PASSWORD";

// A session password may come from the environment, which keeps it off the command
// line where other users of the machine can read it. The variable leaves the
// environment as soon as it is read, so no child of this process (compilers, games,
// tools) inherits the secret. A password on the command line wins.
void takeSessionPassword(AppOptions& options)
{
    std::optional<std::string> value = platform::environmentVariable(kSessionPasswordVariable);
    if (!value) {
        return;
    }
    platform::unsetEnvironmentVariable(kSessionPasswordVariable);
    if (options.password.empty()) {
        options.password = std::move(*value);
    }
}

void setupLogging(const AppOptions& options)
{
    Logger& logger = Logger::instance();
    if (options.logLevel) {
        logger.setMinLevel(*options.logLevel);
    }
    logger.addSink(std::make_shared<ConsoleLogSink>());
    logger.addSink(std::make_shared<FileLogSink>((paths::userLogDir() / "orvane.log").string()));
}

int runHeadlessApplication(int& argc, char** argv, AppOptions options)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(kQtIdentity);
    QCoreApplication::setOrganizationName(kQtIdentity);
    Preferences::load().applyTo(options);
    return runHeadless(options);
}

} // namespace

int runOrvane(int argc, char** argv, Flavor flavor)
{
    // First of all: a save past the file-size limit must fail with its reason and
    // leave the program, with the user's unsaved work, running.
    platform::failWritesPastFileSizeLimit();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    Result<AppOptions> parsed = parseCommandLine(args);
    if (!parsed) {
        std::fprintf(stderr, "error: %s\n\n%s", parsed.error().message.c_str(), usageText().c_str());
        return kExitUsage;
    }
    AppOptions options = std::move(*parsed);

    // Help is answered only after a successful parse, so a broken command line
    // is an error even with --help.
    if (options.help) {
        printResult("{}", usageText());
        return kExitSuccess;
    }
    if (flavor == Flavor::Hub && options.mode != AppOptions::Mode::Hub) {
        std::fputs("error: orvane-hub only opens the Hub; projects run in orvane-editor\n", stderr);
        return kExitUsage;
    }
    takeSessionPassword(options);
    if (options.version) {
        // Before logging is set up: answering --version leaves no log file behind.
        printResult("{} {} ({})\n", kProductName, kProductVersion, kBuildType);
        return kExitSuccess;
    }

    setupLogging(options);
    log::info("App", "{} {} ({})", kProductName, kProductVersion, kBuildType);
    try {
        if (options.mode == AppOptions::Mode::Headless) {
            return runHeadlessApplication(argc, argv, std::move(options));
        }
        return runWindowed(argc, argv, std::move(options), flavor);
    } catch (const std::exception& e) {
        log::fatal("App", "unhandled exception: {}", e.what());
        Logger::instance().flush();
        return kExitFailure;
    }
}

} // namespace orvane::app
