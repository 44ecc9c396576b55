// The entry's early answers (help, version, errors, the hub's refusal), its logging
// and its handling of the session password, seen from outside the programs.

#include <orvane/shell/Entry.h>

#include <array>
#include <filesystem>

#include <gtest/gtest.h>

#include <orvane/cli/CommandLine.h>
#include <orvane/core/Platform.h>
#include <orvane/test/Files.h>
#include <orvane/test/ScopedVariable.h>

#include "ProgramRun.h"

namespace orvane::app {
namespace {

using test::contains;
using test::ProgramRun;

constexpr const char* kVersionLine = "Orvane Engine 0.1.0-beta.3 (Release)\n";
constexpr const char* kHubRefusal = "error: orvane-hub only opens the Hub; projects run in orvane-editor\n";

TEST(Entry, VersionAnswersBeforeLoggingSoNoLogFileIsMade)
{
    const ProgramRun run;
    for (const char* program : {test::kEditorProgram, test::kHubProgram}) {
        SCOPED_TRACE(program);
        const auto result = run.run(program, {"--version"});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, kVersionLine);
        EXPECT_EQ(result.err, "");
    }
    EXPECT_FALSE(std::filesystem::exists(run.logFile()));
}

TEST(Entry, HelpAndCommandLineErrors)
{
    struct Case {
        QStringList args;
        int exitCode;
        std::string out;
        std::string err;
    };
    const std::string usage = usageText();
    const Case cases[] = {
        {{"--help"}, 0, usage, ""},
        {{"--help", "--version"}, 0, usage, ""},
        {{"--frobnicate"}, 2, "", "error: unknown argument '--frobnicate' (see --help)\n\n" + usage},
        // Help is looked at only after a successful parse.
        {{"--help", "--play"}, 2, "", "error: --play requires --project <path>\n\n" + usage},
    };
    const ProgramRun run;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const auto result = run.editor(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
    EXPECT_FALSE(std::filesystem::exists(run.logFile()));
}

TEST(Entry, TheHubRefusesEveryModeButTheHubEvenForVersion)
{
    const ProgramRun run;
    const QStringList refused[] = {
        {"--headless"},
        {"--project", "P"},
        {"--editor", "P"},
        {"--version", "--play", "--project", "P"},
        {"--join", "127.0.0.1:7777"},
    };
    for (const QStringList& args : refused) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const auto result = run.run(test::kHubProgram, args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, kHubRefusal);
    }
}

TEST(Entry, LogsTheEngineLineToTheConsoleAndTheLogFileUnlessTheLevelHidesIt)
{
    const ProgramRun run;
    const auto shown = run.editor({"--headless", "--create", "Logged"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_TRUE(contains(shown.err, "[info] [App] Orvane Engine 0.1.0-beta.3 (Release)")) << shown.err;
    // Standard error is a pipe here, not a terminal: no colour codes in a captured log.
    EXPECT_FALSE(contains(shown.err, "\x1b")) << shown.err;
    EXPECT_TRUE(contains(test::readFileBytes(run.logFile()), "[info] [App] Orvane Engine 0.1.0-beta.3 (Release)\n"));

    const ProgramRun quiet;
    const auto hidden = quiet.editor({"--headless", "--create", "Quiet", "--log-level", "warn"});
    ASSERT_EQ(hidden.exitCode, 0) << hidden.err;
    EXPECT_FALSE(contains(hidden.err, "[App]")) << hidden.err;
    EXPECT_FALSE(contains(test::readFileBytes(quiet.logFile()), "[App]"));
}

// Qt would abort on its own; the entry names the problem and the way around it, for
// every windowed mode of both programs.
TEST(Entry, WindowedModesWithoutADisplaySaySoInsteadOfAborting)
{
    struct Case {
        const char* program;
        QStringList args;
    };
    const Case cases[] = {
        {test::kHubProgram, {}},
        {test::kEditorProgram, {}},
        {test::kEditorProgram, {"--editor", "P"}},
        {test::kEditorProgram, {"--editor", "P", "--host", "7400"}},
        {test::kEditorProgram, {"--project", "P", "--play"}},
        {test::kEditorProgram, {"--join", "127.0.0.1:7400"}},
    };
    ProgramRun run;
    run.unset("QT_QPA_PLATFORM");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const auto result = run.run(c.program, c.args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(
            contains(result.err, "error: no display: windowed modes need an X11 or Wayland display (use --headless)\n"))
            << result.err;
    }
}

// In this process: the entry must take the variable out of its own environment, so
// that no child it starts later sees it.
TEST(Entry, TheSessionPasswordLeavesTheEnvironmentOnceRead)
{
    const test::ScopedVariable password("ORVANE_SESSION_PASSWORD", "hunter2");
    std::array<char*, 2> argv{const_cast<char*>("orvane-editor"), const_cast<char*>("--version")};
    ASSERT_EQ(runOrvane(static_cast<int>(argv.size()), argv.data(), Flavor::Editor), 0);
    EXPECT_FALSE(platform::environmentVariable("ORVANE_SESSION_PASSWORD").has_value());

    QProcess child;
    child.start("/bin/sh", {"-c", "printf %s \"${ORVANE_SESSION_PASSWORD-absent}\""});
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.readAllStandardOutput().toStdString(), "absent");
}

} // namespace
} // namespace orvane::app
