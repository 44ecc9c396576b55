#pragma once

// The earliest a timer may fire, for tests that check that a wait lasted its length.
// Qt's default (coarse) timers may fire up to 5 % early so that timers due at about
// the same time wake the process once, and those of 20 s or more keep whole seconds
// only; a test that bounds elapsed time from below compares with this, never with the
// interval itself.

#include <chrono>

namespace orvane::test {

constexpr std::chrono::milliseconds earliestFiring(std::chrono::milliseconds interval)
{
    return interval - interval / 20;
}

static_assert(earliestFiring(std::chrono::milliseconds(400)) == std::chrono::milliseconds(380));

} // namespace orvane::test
