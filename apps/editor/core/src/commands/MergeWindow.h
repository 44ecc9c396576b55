#pragma once

// How far apart two edits of one field, or of the environment under one label, may
// come and still be one undo step: dragging a slider or scrubbing a value is one step
// as long as no pause between two edits is longer.

#include <chrono>

namespace orvane::editor {

inline constexpr std::chrono::milliseconds kMergeWindow{1000};

} // namespace orvane::editor
