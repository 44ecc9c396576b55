// Visual-script text from outside, read and written by the graph editor's document
// code: no exception or crash; whatever it read it can write, what it writes reads
// back to the very same bytes, and the game runtime reads it without a single warning.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include <orvane/core/JsonText.h>
#include <orvane/script/Graph.h>

#include "graph/GraphDocument.h"

namespace {

std::string editorRoundTrip(const nlohmann::json& document)
{
    using namespace orvane::editor;
    auto text = graphdoc::fileText(graphdoc::write(graphdoc::read(document)));
    if (!text) {
        __builtin_trap(); // the editor could not save a file it read
    }
    return std::move(*text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvane;
    const auto document = parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!document) {
        return 0;
    }
    const std::string first = editorRoundTrip(*document);
    const auto written = parseJson(first);
    if (!written) {
        __builtin_trap(); // the editor wrote something that is not JSON
    }
    if (editorRoundTrip(*written) != first) {
        __builtin_trap(); // reading back what was written changed it
    }
    std::vector<std::string> warnings;
    if (!visual::Graph::parse(*written, &warnings) || !warnings.empty()) {
        __builtin_trap(); // the runtime would not run the file as the editor shows it
    }
    return 0;
}
