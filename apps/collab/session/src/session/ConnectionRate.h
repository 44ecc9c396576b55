#pragma once

// Bounds how fast one source (see SourceKey.h) may waste the host's connections: each
// connection that costs the host work and ends without joining is charged to its
// source's bucket of kBurst, which regains one each kRefill, and a source whose bucket
// is empty may not open another connection until it has regained one. What is charged
// is the caller's choice (the host: connections that began a TLS handshake and were
// not admitted); connections that are never charged, such as joiners that get in,
// never hold anyone back, so a handful of people coming in through one tunnel at once
// connect freely. A source whose bucket is full again is forgotten, and at most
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

    // Whether the source may open a connection now: its bucket is not empty.
    bool allows(const QString& source, Clock::time_point now);
    // Takes one connection from the source's bucket, past empty if need be: the
    // source then waits the longer.
    void charge(const QString& source, Clock::time_point now);

    std::size_t sourceCount() const { return buckets_.size(); }

private:
    struct Bucket {
        // When the bucket is full again: each charge moves it one refill later, and
        // it is empty while that lies more than kBurst - 1 refills ahead.
        Clock::time_point full;
    };

    void forgetFull(Clock::time_point now);

    std::map<QString, Bucket> buckets_;
};

} // namespace orvane::collab
