/*
 * Keeps one time per source, when its bucket is full again, so refilling needs no timer or stored
 * count. Queries and charges first drop the buckets already full. A source without an entry
 * therefore counts as full and may start at once.
 */
#include "session/ConnectionRate.h"

#include <algorithm>

namespace orvane::collab {

bool ConnectionRate::allows(const QString& source, Clock::time_point now)
{
    return allowedFrom(source, now) <= now;
}

ConnectionRate::Clock::time_point ConnectionRate::allowedFrom(const QString& source, Clock::time_point now)
{
    forgetFull(now);
    const auto found = buckets_.find(source);
    // Eight charges at time t put full at t + 4 s, so the next start is allowed from t + 0.5 s.
    return found == buckets_.end() ? now : found->second.full - (kBurst - 1) * kRefill;
}

void ConnectionRate::charge(const QString& source, Clock::time_point now)
{
    forgetFull(now);
    auto found = buckets_.find(source);
    if (found == buckets_.end()) {
        if (buckets_.size() >= kMaxSources) {
            buckets_.erase(std::min_element(buckets_.begin(), buckets_.end(), [](const auto& a, const auto& b) {
                return a.second.full < b.second.full;
            }));
        }
        found = buckets_.emplace(source, Bucket{now}).first;
    }
    Clock::time_point& full = found->second.full;
    full = std::max(full, now) + kRefill;
}

void ConnectionRate::refund(const QString& source, Clock::time_point now)
{
    if (const auto found = buckets_.find(source); found != buckets_.end()) {
        found->second.full -= kRefill;
    }
    // Runs last, since the step back may leave full at or before now.
    forgetFull(now);
}

void ConnectionRate::forgetFull(Clock::time_point now)
{
    std::erase_if(buckets_, [&](const auto& entry) { return entry.second.full <= now; });
}

} // namespace orvane::collab
