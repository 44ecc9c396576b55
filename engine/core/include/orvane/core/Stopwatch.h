#pragma once

// Elapsed time on the steady clock since construction, for timing loads and frames
// in log lines. Cannot fail. A stopwatch is only read after construction, so one
// object may be read from several threads at once.

#include <chrono>

namespace orvane {

class Stopwatch {
public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}

    double elapsedMs() const { return elapsedSeconds() * 1000.0; }

    double elapsedSeconds() const
    {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_);
        return static_cast<double>(elapsed.count()) / 1e9;
    }

private:
    std::chrono::steady_clock::time_point start_;
};

} // namespace orvane
