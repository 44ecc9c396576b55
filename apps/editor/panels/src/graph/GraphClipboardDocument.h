#pragma once

// The graph clipboard's document, read from the clipboard's text without a scene: an
// object marked "orvaneGraph" with "nodes", "links" and "comments" entries in the
// ".ograph" forms, positions exact. The clipboard holds any program's text, so it is
// parsed under the graph text bounds (size and nesting) and read defensively: a
// member of the wrong type counts as absent, entries that are not objects and nodes
// of unknown types are skipped, positions and sizes are clamped to the canvas's
// reach. Nothing here throws. Plain functions; any thread.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include <orvane/core/Error.h>
#include <orvane/panels/Export.h>

#include "graph/GraphDocument.h"

namespace orvane::editor::graphdoc {

inline constexpr const char* kClipboardMime = "application/x-orvane-graph";

// What a paste inserts: nodes and links under the ids they had where they were
// copied (links are made only between pasted nodes), and comment frames.
struct Clipping {
    std::vector<Node> nodes;
    std::vector<Link> links;
    std::vector<Comment> comments;
    double left = 0.0; // the smallest x and y of any node or comment
    double top = 0.0;
};

struct ClippingRefusal {
    // True for text that holds no clipboard document at all (not JSON, no marker,
    // nothing known to paste), false when one was refused by the bounds.
    bool notAGraph = true;
    std::string reason;
};

ORVANE_PANELS_API std::expected<Clipping, ClippingRefusal> readClipping(std::string_view text);

// The clipboard document of `clipping`, which readClipping reads back the same.
ORVANE_PANELS_API nlohmann::json clippingDocument(const Clipping& clipping);

} // namespace orvane::editor::graphdoc
