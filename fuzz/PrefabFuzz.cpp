// Prefab text from outside: checking must give an error or a document, never crash;
// instantiating an accepted document either fails and leaves the scene exactly as
// it was, or adds entities whose subtree saves as a prefab that instantiates again
// to the same shape.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include <orvane/core/Logger.h>
#include <orvane/scene/Prefab.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>

namespace {

// The subtree's records without identifiers: what a second instantiation must repeat.
nlohmann::json shapeOf(const nlohmann::json& prefab)
{
    nlohmann::json shape = prefab["entities"];
    for (nlohmann::json& record : shape) {
        record.erase("uuid");
        record.erase("parent");
    }
    return shape;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvane;
    Logger::instance().setMinLevel(LogLevel::Fatal);

    const auto document = prefabFromString(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.oprefab");
    if (!document) {
        return 0;
    }
    Scene scene("Fuzz");
    const Entity anchor = scene.createEntity("Anchor");
    const std::string before = SceneSerializer::toString(scene);
    const auto root = instantiatePrefab(scene, *document, anchor);
    if (!root) {
        if (SceneSerializer::toString(scene) != before) {
            std::abort();
        }
        return 0;
    }
    const nlohmann::json saved = prefabToJson(scene, *root);
    const auto again = instantiatePrefab(scene, saved, nullEntity);
    if (!again || shapeOf(prefabToJson(scene, *again)) != shapeOf(saved)) {
        std::abort();
    }
    return 0;
}
