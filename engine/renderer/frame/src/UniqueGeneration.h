#pragma once

// Numbers that no other call in the process returns. The framebuffer cache and the
// transient pool stamp their state with one whenever it changes, so a hint or plan
// taken from one of them matches neither another one nor an older state of its own.

#include <atomic>
#include <cstdint>

namespace orvane::render {

inline std::uint64_t newUniqueGeneration()
{
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

} // namespace orvane::render
