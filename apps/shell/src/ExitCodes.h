#pragma once

// The process exit codes the entry and the headless run answer with.

namespace orvane::app {

inline constexpr int kExitSuccess = 0;
// A failed headless action, an escaped exception, a mode this build cannot open.
inline constexpr int kExitFailure = 1;
// A command-line error, a refused mode, no Vulkan for the device report, an unknown template.
inline constexpr int kExitUsage = 2;
// A headless render on a GPU or driver the renderer cannot run on.
inline constexpr int kExitUnsupportedHardware = 3;

} // namespace orvane::app
