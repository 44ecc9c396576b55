#pragma once

// Which event nodes of a kind fire, and what they write to their outputs before
// their exec output runs. The runtime passes these when it fires an event.

#include <cstdint>

namespace orvane::visual {

class GraphInstance;

bool updateEventFires(GraphInstance& instance, int node);
bool everyEventFires(GraphInstance& instance, int node);
bool keyEventFires(GraphInstance& instance, int node);
bool actionEventFires(GraphInstance& instance, int node);
bool timelineEventFires(GraphInstance& instance, int node);
bool collisionEventFires(GraphInstance& instance, int node, std::uint64_t other);

} // namespace orvane::visual
