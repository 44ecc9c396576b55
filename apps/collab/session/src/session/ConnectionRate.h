#pragma once

// Bounds how fast one source (see SourceKey.h) may make the host work on connections
// that do not join: each handshake the host starts is charged to its source's bucket
// of kBurst, which regains one each kRefill, and a source whose bucket is empty waits
// until it has regained one. The charge of a connection that joins is given back, so
// the bucket counts only what costs the host or guesses the password (handshakes that
// end without a hello, wrong passwords), and a handful of people coming in through
// one tunnel at once connect freely. A source whose bucket is full again is forgotten,
// and at most kMaxSources are remembered (the fullest bucket goes first), so a flood
// of sources cannot grow the host's memory. Not thread-safe; the host's thread.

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

    // Whether the source may start a handshake now: its bucket is not empty.
    bool allows(const QString& source, Clock::time_point now);
    // When allows() turns true for the source; `now` or earlier when it is already.
    Clock::time_point allowedFrom(const QString& source, Clock::time_point now);
    // Takes one from the source's bucket, past empty if need be: the source then
    // waits the longer.
    void charge(const QString& source, Clock::time_point now);
    // Gives back one charge of the source's, as far as its bucket has not refilled.
    void refund(const QString& source, Clock::time_point now);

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
