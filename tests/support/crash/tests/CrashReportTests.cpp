/*
 * Crashes child processes on purpose and matches the report they leave on stderr.
 */
#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

TEST(CrashReport, NamesTheTestAndPrintsTheStackThenDiesOfTheSignal)
{
    // KilledBySignal holds only because the handler raises the signal again instead of exiting.
    EXPECT_EXIT(std::raise(SIGSEGV), testing::KilledBySignal(SIGSEGV),
                "SIGSEGV in CrashReport\\.NamesTheTestAndPrintsTheStackThenDiesOfTheSignal, stack:.*"
                "orvane_test_crash_report_tests\\(");
    EXPECT_EXIT(std::abort(), testing::KilledBySignal(SIGABRT), "SIGABRT in CrashReport\\.");
}

} // namespace
} // namespace orvane::test
