#include "session/ConnectionRate.h"

#include <algorithm>

namespace orvane::collab {

bool ConnectionRate::take(const QString& source, Clock::time_point now)
{
    std::erase_if(buckets_, [&](const auto& entry) { return entry.second.full <= now; });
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
    const Clock::time_point next = std::max(full, now) + kRefill;
    if (next - now > kBurst * kRefill) {
        return false;
    }
    full = next;
    return true;
}

} // namespace orvane::collab
