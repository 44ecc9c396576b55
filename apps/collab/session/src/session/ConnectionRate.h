#pragma once

// Bounds how fast one source (see SourceKey.h) may open connections to the host: a
// bucket of kBurst connections per source that regains one every kRefill, so a source
// that connects at once a few times, as a handful of people coming in through one
// tunnel do, is never held back, while one that keeps connecting gets one connection
// per kRefill. A source whose bucket is full again is forgotten, and at most
// kMaxSources are remembered (the fullest bucket goes first), so a flood of sources
// cannot grow the host's memory. Not thread-safe; the host's thread.

#include <chrono>
#include <cstddef>
#include <map>

#include <QString>

#include <orvane/collab/Export.h>

namespace orvane::collab {

class ORVANE_COLLAB_API ConnectionRate {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int kBurst = 8;
    static constexpr std::chrono::milliseconds kRefill{500};
    static constexpr std::size_t kMaxSources = 1024;

    // Takes one connection from the source's bucket; false when it is empty.
    bool take(const QString& source, Clock::time_point now);

    std::size_t sourceCount() const { return buckets_.size(); }

private:
    struct Bucket {
        // When the bucket is full again: each connection moves it one refill later,
        // and none is left while it lies kBurst refills ahead.
        Clock::time_point full;
    };

    std::map<QString, Bucket> buckets_;
};

} // namespace orvane::collab
