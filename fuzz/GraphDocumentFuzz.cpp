// Visual-script text from outside: parsing gives an error or a graph, never an
// exception; an accepted graph then starts and runs a few steps, with contacts,
// within the runtime's limits, over an engine table that answers yes to every key,
// action and timeline question so that every event kind fires.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include <orvane/core/JsonText.h>
#include <orvane/script/EngineApi.h>
#include <orvane/script/Graph.h>
#include <orvane/script/GraphInstance.h>

namespace {

orvane::script::EngineApi fuzzEngineTable()
{
    orvane::script::EngineApi api{};
    api.version = orvane::script::kEngineApiVersion;
    api.find = [](void*, const char* name) { return name[0] == 'E' ? std::uint64_t{3} : orvane::script::kNoEntity; };
    api.name = [](void*, std::uint64_t) -> const char* { return "Fuzz"; };
    api.inputEdge = [](void*, int, int) { return 1; };
    api.input = [](void*, int, int, const char*) { return 1.0f; };
    api.timeline = [](void*, std::uint64_t, int, const char*, float*) { return 1; };
    return api;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvane;
    const auto document = parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!document) {
        return 0;
    }
    std::vector<std::string> warnings;
    const auto graph = visual::Graph::parse(*document, &warnings);
    if (!graph) {
        return 0;
    }
    static const script::EngineApi api = fuzzEngineTable();
    visual::GraphInstance instance(*graph, &api, 1);
    if (instance.start()) {
        for (int step = 0; step < 3 && instance.update(0.5f); ++step) {
            instance.collision(2);
        }
    }
    return 0;
}
