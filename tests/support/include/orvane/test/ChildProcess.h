#pragma once

// Runs a piece of a test in a forked child that changes what the test process must
// not change for itself (its rights, its view of the file systems), so the change
// ends with the child:
//
//   const int failed = test::runInChild([&] {
//       if (!test::hideProc()) {
//           return test::kChildCannotSetUp;
//       }
//       return save() ? 0 : 1;
//   });
//   if (failed == test::kChildCannotSetUp) {
//       GTEST_SKIP() << "this machine lets no process hide /proc";
//   }
//
// The body's return value is the child's exit code; GoogleTest's checks do not
// reach the parent from there. Linux only; call it while the test runs no threads
// of its own.

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvane::test {

// A child's exit code telling that the machine refused what the child needed.
inline constexpr int kChildCannotSetUp = 77;

// The exit code of `body` run in a forked child; -1 when the child did not exit.
inline int runInChild(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        int code = 1;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// In a child: gives up root's power to read, write and search whatever the modes
// forbid, so a file of mode 0000 cannot be opened even by root (CI runs as root).
// False when the system refuses.
inline bool dropAccessOverride()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    for (const unsigned capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        const unsigned bit = 1u << (capability % 32);
        data[capability / 32].effective &= ~bit;
        data[capability / 32].permitted &= ~bit;
        data[capability / 32].inheritable &= ~bit;
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

namespace detail {

inline bool writeSystemFile(const char* path, std::string_view text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && written;
}

} // namespace detail

// In a child: enters a user namespace of its own (with `more`, further namespaces
// such as CLONE_NEWNS) that knows only this user's and group's ids, as a container
// does: files of other users read as owned by the overflow id. False when the
// machine refuses.
inline bool enterOwnUserNamespace(int more = 0)
{
    const uid_t user = ::geteuid();
    const gid_t group = ::getegid();
    if (::unshare(CLONE_NEWUSER | more) != 0) {
        return false;
    }
    const std::string users = std::to_string(user) + " " + std::to_string(user) + " 1";
    const std::string groups = std::to_string(group) + " " + std::to_string(group) + " 1";
    return detail::writeSystemFile("/proc/self/setgroups", "deny") &&
           detail::writeSystemFile("/proc/self/uid_map", users) &&
           detail::writeSystemFile("/proc/self/gid_map", groups);
}

// In a child: lays an empty file system over /proc in a mount namespace of its own
// (entered as root, else within a user namespace of its own that keeps this user's
// ids), as a process in a container or sandbox without /proc runs. Mounts made in the
// child never reach the rest of the machine. False when the machine refuses.
inline bool hideProc()
{
    if (::unshare(CLONE_NEWNS) != 0 && !enterOwnUserNamespace(CLONE_NEWNS)) {
        return false;
    }
    // Private first: a mount made in a namespace whose mounts are shared would be
    // seen by every process of the machine.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", "/proc", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=16k") != 0) {
        return false;
    }
    return ::access("/proc/self/fd", F_OK) != 0;
}

} // namespace orvane::test
