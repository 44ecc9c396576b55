// Text from the clipboard, read as the graph editor's paste reads it and pasted into
// an empty graph as the paste places it: no exception or crash; what a paste makes
// can always be saved, and the saved text reads back to the very same bytes; and a
// copy of what was pasted reads back as the same clipping.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "graph/GraphClipboardDocument.h"
#include "graph/GraphDocument.h"

namespace {

using namespace orvane::editor;

// The paste's placement: fresh ids from 1, the links among the pasted nodes under the
// editor's linking rules, everything 40 units right and down.
graphdoc::Document pasted(const graphdoc::Clipping& clipping)
{
    graphdoc::Document doc;
    std::int64_t nextId = 1;
    std::unordered_map<int, int> newIds;
    for (graphdoc::Node node : clipping.nodes) {
        const int id = graphdoc::allocateId(nextId, doc.nodes);
        newIds[node.id] = id;
        node.id = id;
        node.x += 40.0;
        node.y += 40.0;
        graphdoc::fillDefaultLiterals(*node.def, node.inputs);
        doc.nodes.emplace(id, std::move(node));
    }
    for (const graphdoc::Link& copied : clipping.links) {
        const auto from = newIds.find(copied.from);
        const auto to = newIds.find(copied.to);
        if (from == newIds.end() || to == newIds.end()) {
            continue;
        }
        const graphdoc::Link link{from->second, copied.fromPin, to->second, copied.toPin};
        const graphdoc::LinkPlan plan =
            graphdoc::planLink(doc.links, link, doc.nodes.at(link.from).def, doc.nodes.at(link.to).def);
        if (plan.outcome != graphdoc::LinkOutcome::Added) {
            continue;
        }
        for (auto index = plan.replaced.rbegin(); index != plan.replaced.rend(); ++index) {
            doc.links.erase(doc.links.begin() + static_cast<std::ptrdiff_t>(*index));
        }
        doc.links.push_back(link);
    }
    for (graphdoc::Comment comment : clipping.comments) {
        comment.x += 40.0;
        comment.y += 40.0;
        doc.comments.push_back(std::move(comment));
    }
    return doc;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto clipping = graphdoc::readClipping(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!clipping) {
        return 0;
    }
    const auto saved = graphdoc::fileText(graphdoc::write(pasted(*clipping)));
    if (!saved) {
        __builtin_trap(); // the editor holds a graph it cannot save
    }
    const auto reread = graphdoc::parseText(*saved);
    if (!reread || graphdoc::fileText(graphdoc::write(graphdoc::read(*reread))) != *saved) {
        __builtin_trap(); // the saved graph does not read back as saved
    }
    const auto copied = graphdoc::compactText(graphdoc::clippingDocument(*clipping));
    if (!copied) {
        __builtin_trap(); // the pasted nodes could not be copied again
    }
    const auto again = graphdoc::readClipping(*copied);
    if (!again || graphdoc::compactText(graphdoc::clippingDocument(*again)) != *copied) {
        __builtin_trap(); // a copy of the paste reads back as something else
    }
    return 0;
}
