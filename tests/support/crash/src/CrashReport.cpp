// Names the running test and prints the stack when a test program dies of a fatal
// signal: a crash on a CI machine otherwise leaves only "Segmentation fault" after
// the test's name. The signal is then raised again with its default action, so the
// program ends as it would have. orvane_tests() links it into every test program of a
// build without sanitizers (they report crashes themselves), as objects, so that
// this initialiser is not dropped from the link.

#include <array>
#include <csignal>
#include <cstring>

#include <execinfo.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

constexpr std::array kFatalSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kMostFrames = 64;

// Only async-signal-safe calls from here on, but for the test's name, which gtest
// keeps in its own objects.
void writeText(const char* text)
{
    if (text != nullptr) {
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, std::strlen(text));
    }
}

void reportAndDie(int signal)
{
    writeText("\n*** SIG");
    writeText(::sigabbrev_np(signal));
    if (const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info()) {
        writeText(" in ");
        writeText(test->test_suite_name());
        writeText(".");
        writeText(test->name());
    }
    writeText(", stack:\n");
    std::array<void*, kMostFrames> frames{};
    backtrace_symbols_fd(frames.data(), backtrace(frames.data(), kMostFrames), STDERR_FILENO);
    // The handler was reset on entry (SA_RESETHAND): this ends the program.
    ::raise(signal);
}

bool reportCrashes()
{
    // backtrace() loads its unwinder on first use, which is no business for a handler.
    std::array<void*, 1> warmUp{};
    backtrace(warmUp.data(), 1);
    // Its own stack, so that a stack overflow is reported too.
    static std::array<char, 64 * 1024> handlerStack{};
    stack_t alternate{};
    alternate.ss_sp = handlerStack.data();
    alternate.ss_size = handlerStack.size();
    ::sigaltstack(&alternate, nullptr);
    struct sigaction action {};
    action.sa_handler = reportAndDie;
    action.sa_flags = SA_RESETHAND | SA_ONSTACK | SA_NODEFER;
    ::sigemptyset(&action.sa_mask);
    for (const int signal : kFatalSignals) {
        ::sigaction(signal, &action, nullptr);
    }
    return true;
}

[[maybe_unused]] const bool kCrashesReported = reportCrashes();

} // namespace
} // namespace orvane::test
