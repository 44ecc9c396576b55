#pragma once

// Resident memory of the benchmark's own process, from /proc/self/status: the
// current size, and the peak since the last reset (a reset first hands freed heap
// pages back, so the peak shows what the next piece of work needs, not what earlier
// work left mapped). Linux only; -1 when the figure cannot be read.

#include <cstdint>
#include <fstream>
#include <string>

#include <malloc.h>

namespace orvane::bench {

// Kilobytes of "Key:   value kB" in /proc/self/status ("VmRSS:", "VmHWM:").
inline std::int64_t statusKilobytes(const char* key)
{
    std::ifstream status("/proc/self/status");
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

// Returns freed heap pages to the system, then starts a new peak of resident memory
// at the current size and returns that size in kilobytes.
inline std::int64_t resetPeakResident()
{
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return statusKilobytes("VmRSS:");
}

} // namespace orvane::bench
