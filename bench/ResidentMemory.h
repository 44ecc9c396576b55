#pragma once

// Resident memory of the benchmark's own process, from /proc/self/status: the
// current size, and the peak since the last reset (a reset first hands freed heap
// pages back, so the peak shows what the next piece of work needs, not what earlier
// work left mapped). The same of a child process the benchmark started, from
// /proc/<pid>/status, whose freed heap pages stay where its allocator keeps them.
// Linux only; -1 when the figure cannot be read.

#include <cstdint>
#include <fstream>
#include <string>

#include <malloc.h>
#include <unistd.h>

namespace orvane::bench {

// Kilobytes of "Key:   value kB" in the status of process `pid` ("VmRSS:", "VmHWM:").
inline std::int64_t statusKilobytesOf(std::int64_t pid, const char* key)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string name;
    while (status >> name) {
        std::int64_t value = 0;
        if (name == key && status >> value) {
            return value;
        }
        status.ignore(1 << 16, '\n');
    }
    return -1;
}

// Starts a new peak of the resident memory of process `pid` at its current size and
// returns that size in kilobytes.
inline std::int64_t resetPeakResidentOf(std::int64_t pid)
{
    std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
    return statusKilobytesOf(pid, "VmRSS:");
}

// The same of this process.
inline std::int64_t statusKilobytes(const char* key)
{
    return statusKilobytesOf(::getpid(), key);
}

// Returns freed heap pages to the system, then starts a new peak of resident memory
// at the current size and returns that size in kilobytes.
inline std::int64_t resetPeakResident()
{
    ::malloc_trim(0);
    return resetPeakResidentOf(::getpid());
}

} // namespace orvane::bench
