#pragma once

// Dropping records from the world's maps: each picked record first takes its objects
// out of the Bullet world, then leaves the map.

namespace orvane::physics {

// Erases every record for which drop(entity, record) is true, after
// release(entity, record) has run for it.
template <typename Map, typename Drop, typename Release>
void dropRecords(Map& records, Drop drop, Release release)
{
    for (auto it = records.begin(); it != records.end();) {
        if (drop(it->first, it->second)) {
            release(it->first, it->second);
            it = records.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace orvane::physics
