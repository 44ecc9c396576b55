#pragma once

// Queries: an event query marks a point of the queue (IDevice::setEventQuery) that
// the CPU can poll or wait for; a timer query measures the GPU time between its
// begin and end in a command list (ICommandList::beginTimerQuery/endTimerQuery),
// read with IDevice::getTimerQueryTime after the submission completed. A timer query
// is used again only after resetTimerQuery. The device functions on queries are
// thread-safe; one query is used by one thread at a time.

#include <orvane/gpu/RefCountPtr.h>

namespace orvane::gpu {

class IEventQuery : public IResource {};

class ITimerQuery : public IResource {};

using EventQueryHandle = RefCountPtr<IEventQuery>;
using TimerQueryHandle = RefCountPtr<ITimerQuery>;

} // namespace orvane::gpu
