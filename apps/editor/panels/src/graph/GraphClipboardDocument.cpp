/*
 * Turns a clipping, the copied part of a graph, into JSON and back. clippingDocument() builds the
 * JSON, while readClipping() takes text of unknown origin: it checks size and nesting, parses,
 * finds the top-left corner and then collects nodes, links and comments. Small helpers replace
 * missing or wrongly typed members with defaults, so one malformed entry does not fail the whole
 * read. A refusal tells the caller whether the text was no graph or went beyond the bounds.
 */
#include "graph/GraphClipboardDocument.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include <orvane/core/JsonText.h>

namespace orvane::editor::graphdoc {

namespace {

using nlohmann::json;

// Positions beyond this are clamped so offsets and scene coordinates stay finite.
constexpr double kClippingCoordinateLimit = 1e7;

// The result is finite as long as the fallback is: 5e9 becomes 1e7, and a missing or non-numeric
// member gives the fallback. readClipping() relies on this when it tests the corner for infinity.
double clippedNumber(const json& entry, const char* key, double fallback)
{
    const json* value = jsonMember(entry, key);
    if (value == nullptr || !value->is_number()) {
        return fallback;
    }
    const double number = value->get<double>();
    return std::isfinite(number) ? std::clamp(number, -kClippingCoordinateLimit, kClippingCoordinateLimit) : fallback;
}

std::string clippedText(const json& entry, const char* key)
{
    const json* value = jsonMember(entry, key);
    return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

// A member that must be an array; anything else reads as empty.
const json& clippedArray(const json& doc, const char* key)
{
    // Static because a reference to it is returned and must outlive the call.
    static const json empty = json::array();
    const json* value = jsonMember(doc, key);
    return value != nullptr && value->is_array() ? *value : empty;
}

} // namespace

// The flag in a refusal decides what paste() does: false shows the reason to the user, true stays
// silent.
std::expected<Clipping, ClippingRefusal> readClipping(std::string_view text)
{
    // Checked before parsing, so neither the parser nor any copy of its result goes
    // deeper than a saved graph may.
    if (text.size() > kMaxGraphTextBytes) {
        return std::unexpected(ClippingRefusal{
            false, fmt::format("the text is too large ({} bytes, at most {})", text.size(), kMaxGraphTextBytes)});
    }
    if (!jsonTextNestingWithin(text)) {
        return std::unexpected(
            ClippingRefusal{false, fmt::format("the text nests deeper than {} levels", kMaxJsonDepth)});
    }
    const Result<json> doc = parseJson(text);
    // Only the presence of the marker member is required; its value is not looked at.
    if (!doc || !doc->is_object() || !doc->contains("orvaneGraph")) {
        return std::unexpected(ClippingRefusal{true, "no graph"});
    }
    Clipping clipping;
    clipping.left = std::numeric_limits<double>::infinity();
    clipping.top = clipping.left;
    for (const char* key : {"nodes", "comments"}) {
        for (const json& entry : clippedArray(*doc, key)) {
            if (entry.is_object()) {
                clipping.left = std::min(clipping.left, clippedNumber(entry, "x", 0.0));
                clipping.top = std::min(clipping.top, clippedNumber(entry, "y", 0.0));
            }
        }
    }
    // Still infinite only if neither array held an object, since each object brings the corner
    // down to a finite number.
    if (!std::isfinite(clipping.left)) {
        return std::unexpected(ClippingRefusal{true, "no graph"});
    }
    for (const json& entry : clippedArray(*doc, "nodes")) {
        const visual::NodeDef* def = entry.is_object() ? visual::findNode(clippedText(entry, "type")) : nullptr;
        // A node of unknown type is skipped alone. Its links are still read below and dropped in
        // pasteClipping(), where its id has no new counterpart.
        if (def == nullptr) {
            continue;
        }
        const json* inputs = jsonMember(entry, "inputs");
        clipping.nodes.push_back(Node{readId(entry, "id"), def, clippedNumber(entry, "x", 0.0),
                                      clippedNumber(entry, "y", 0.0),
                                      inputs != nullptr && inputs->is_object() ? *inputs : json::object()});
    }
    for (const json& entry : clippedArray(*doc, "links")) {
        if (entry.is_object()) {
            clipping.links.push_back(Link{readId(entry, "from"), clippedText(entry, "fromPin"), readId(entry, "to"),
                                          clippedText(entry, "toPin")});
        }
    }
    for (const json& entry : clippedArray(*doc, "comments")) {
        if (!entry.is_object()) {
            continue;
        }
        Comment comment;
        comment.x = clippedNumber(entry, "x", 0.0);
        comment.y = clippedNumber(entry, "y", 0.0);
        // A missing size keeps the default that Comment starts with; pasteClipping() enforces the
        // minimum.
        comment.w = clippedNumber(entry, "w", comment.w);
        comment.h = clippedNumber(entry, "h", comment.h);
        comment.text = clippedText(entry, "text");
        comment.rgb = parseColor(clippedText(entry, "color"));
        clipping.comments.push_back(std::move(comment));
    }
    if (clipping.nodes.empty() && clipping.comments.empty()) {
        return std::unexpected(ClippingRefusal{true, "no graph"}); // only nodes of unknown types
    }
    return clipping;
}

// The corner is not written, because readClipping() works it out again from the entries. A node's
// type goes out as its definition's id, which the reader looks up to find the definition again.
json clippingDocument(const Clipping& clipping)
{
    json nodes = json::array();
    for (const Node& node : clipping.nodes) {
        nodes.push_back({{"id", node.id},
                         {"type", std::string(node.def->id)},
                         {"x", node.x},
                         {"y", node.y},
                         {"inputs", node.inputs}});
    }
    json links = json::array();
    for (const Link& link : clipping.links) {
        links.push_back({{"from", link.from}, {"fromPin", link.fromPin}, {"to", link.to}, {"toPin", link.toPin}});
    }
    json comments = json::array();
    for (const Comment& comment : clipping.comments) {
        comments.push_back({{"x", comment.x},
                            {"y", comment.y},
                            {"w", comment.w},
                            {"h", comment.h},
                            {"text", comment.text},
                            {"color", colorName(comment.rgb)}});
    }
    return {{"orvaneGraph", 1},
            {"nodes", std::move(nodes)},
            {"links", std::move(links)},
            {"comments", std::move(comments)}};
}

} // namespace orvane::editor::graphdoc
