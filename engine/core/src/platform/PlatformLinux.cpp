/*
 * Wraps Linux calls for the process, its environment, local time and random bytes. The functions
 * keep no state here, but environment changes and the signal setting act on the whole process.
 */
#include <orvane/core/Platform.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

#include <signal.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

namespace orvane::platform {

std::filesystem::path executablePath()
{
    std::error_code error;
    // Without /proc the link cannot be read, and the result is an empty path.
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path{} : path;
}

void failWritesPastFileSizeLimit()
{
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the process.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

std::optional<std::string> environmentVariable(std::string_view name)
{
    // The view need not end in a zero byte, hence the copy. A variable set to nothing gives an
    // empty string, not nullopt.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

void setEnvironmentVariable(std::string_view name, std::string_view value)
{
    ::setenv(std::string(name).c_str(), std::string(value).c_str(), 1);
}

void unsetEnvironmentVariable(std::string_view name)
{
    ::unsetenv(std::string(name).c_str());
}

bool standardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

std::uint32_t currentThreadId()
{
    return static_cast<std::uint32_t>(::gettid());
}

std::optional<std::tm> localTime(std::int64_t secondsSince1970)
{
    const std::time_t seconds = static_cast<std::time_t>(secondsSince1970);
    std::tm result{};
    if (::localtime_r(&seconds, &result) == nullptr) {
        return std::nullopt;
    }
    return result;
}

bool secureRandomBytes(std::span<std::byte> buffer)
{
    std::size_t filled = 0;
    // getrandom may return fewer bytes than asked, so each round continues after those already
    // filled; an empty buffer succeeds at once.
    while (filled < buffer.size()) {
        const ssize_t got = ::getrandom(buffer.data() + filled, buffer.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

std::uint32_t currentProcessId()
{
    return static_cast<std::uint32_t>(::getpid());
}

bool processAlive(std::uint64_t processId)
{
    // kill(0, ...) and negative ids address process groups, not one process.
    if (processId == 0 || processId > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max())) {
        // Larger ids would change in the cast: 4294967295 would become -1, which addresses every
        // process this user may signal.
        return false;
    }
    // Signal 0 only checks; EPERM means the process exists but belongs to someone else.
    return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

} // namespace orvane::platform
