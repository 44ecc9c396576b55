#pragma once

// An enumerator named like a window-system macro: fine alone, broken after X11.

namespace orvane::fixother {

enum class Outcome { Success, Failure };

} // namespace orvane::fixother
