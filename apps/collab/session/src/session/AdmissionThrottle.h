#pragma once

// Slows down password guessing at a session host. Per source (an IPv4 address or an
// IPv6 /64 prefix, see SourceKey.h) it counts consecutive wrong passwords; from the
// sixth on, each refusal waits before it is sent, 1 s for the sixth and doubling
// with each further one up to 30 s. A right password resets the source; a count left
// alone for 10 minutes expires. At most kMaxAddresses sources are remembered (the
// longest idle is forgotten first), so a flood of sources cannot grow the host's
// memory. Not thread-safe; the host's thread.

#include <chrono>
#include <cstddef>
#include <map>

#include <QHostAddress>
#include <QString>

#include <orvane/collab/Export.h>

namespace orvane::collab {

class ORVANE_COLLAB_API AdmissionThrottle {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int kFreeAttempts = 5;
    static constexpr std::chrono::milliseconds kFirstDelay{1000};
    static constexpr std::chrono::milliseconds kLongestDelay{30'000};
    static constexpr std::chrono::minutes kExpiry{10};
    static constexpr std::size_t kMaxAddresses = 1024;

    // Counts a wrong password from the address; the time to wait before refusing.
    std::chrono::milliseconds wrongPassword(const QHostAddress& address, Clock::time_point now);
    // Forgets the address's count.
    void admitted(const QHostAddress& address);

    std::size_t addressCount() const { return counts_.size(); }

private:
    struct Count {
        int wrong = 0;
        Clock::time_point last;
    };

    void forgetExpired(Clock::time_point now);

    std::map<QString, Count> counts_; // by sourceKey
};

} // namespace orvane::collab
