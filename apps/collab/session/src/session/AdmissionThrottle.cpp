/*
 * Each wrong password first clears out expired counts, then raises its source's count and turns
 * that into a delay.
 */
#include "session/AdmissionThrottle.h"

#include <algorithm>

#include "session/SourceKey.h"

namespace orvane::collab {

std::chrono::milliseconds AdmissionThrottle::wrongPassword(const QHostAddress& address, Clock::time_point now)
{
    forgetExpired(now);
    const QString key = sourceKey(address);
    // A source already counted needs no new place, so it pushes nobody out.
    if (!counts_.contains(key) && counts_.size() >= kMaxAddresses) {
        counts_.erase(std::min_element(counts_.begin(), counts_.end(),
                                       [](const auto& a, const auto& b) { return a.second.last < b.second.last; }));
    }
    Count& count = counts_[key];
    count.wrong = std::min(count.wrong + 1, kFreeAttempts + 16); // far past the cap; keeps the shift small
    count.last = now;
    if (count.wrong <= kFreeAttempts) {
        return std::chrono::milliseconds(0);
    }
    // The 6th wrong password shifts by 0 and waits 1 s, the 10th by 4 for 16 s; the 11th would
    // wait 32 s and is cut to 30 s.
    return std::min(kFirstDelay * (std::int64_t{1} << (count.wrong - kFreeAttempts - 1)), kLongestDelay);
}

void AdmissionThrottle::admitted(const QHostAddress& address)
{
    counts_.erase(sourceKey(address));
}

void AdmissionThrottle::forgetExpired(Clock::time_point now)
{
    std::erase_if(counts_, [&](const auto& entry) { return now - entry.second.last >= kExpiry; });
}

} // namespace orvane::collab
