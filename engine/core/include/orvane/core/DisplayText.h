#pragma once

// Text from files and peers (entity and scene names, paths, labels) as a window shows
// it. A panel shows a few hundred characters at most, while a name in a scene file
// may hold megabytes whose layout alone would stall the window: displayText keeps the
// first kDisplayTextLimit code points and marks a cut with "…". The stored text is
// never changed; a field that edits shown text must commit only what the user changed
// (an unchanged cut text is no new value). Cuts fall between code points: a byte that
// does not continue a UTF-8 sequence starts one, so malformed text is cut without
// splitting a well-formed character. Pure functions; thread-safe.

#include <cstddef>
#include <string>
#include <string_view>

#include <orvane/core/Export.h>

namespace orvane {

inline constexpr std::size_t kDisplayTextLimit = 256;

// `text` when it has at most `limit` code points, else its first `limit` code points
// followed by "…".
ORVANE_CORE_API std::string displayText(std::string_view text, std::size_t limit = kDisplayTextLimit);

} // namespace orvane
