// Scene-document text from outside: reading must give an error or a scene, never
// crash, the same error or scene as reading the text's whole document, and a scene
// that was read must write text that reads back to the same text, and must be
// rebuilt exactly by the patch from an empty scene to it. The
// same text as a peer's whole document is indexed and compared with an empty
// scene: that must never crash, and a document that reads as a scene must index.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include <orvane/core/JsonText.h>
#include <orvane/core/Logger.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneIndex.h>
#include <orvane/scene/ScenePatch.h>
#include <orvane/scene/SceneSerializer.h>

namespace {

// The scene's document without identifiers, which a read draws anew where the text
// gives none or one twice.
nlohmann::json withoutIdentifiers(const orvane::Scene& scene)
{
    nlohmann::json document = orvane::SceneSerializer::toJson(scene);
    for (nlohmann::json& record : document["entities"]) {
        record.erase("uuid");
        record.erase("parent");
    }
    return document;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvane;
    // Warnings about bad fields are expected by the thousand; keep the run quiet.
    Logger::instance().setMinLevel(LogLevel::Fatal);

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    Result<SceneIndex> index = makeError("not valid JSON");
    Result<std::unique_ptr<Scene>> whole = makeError("scene file is not valid JSON");
    if (const auto document = parseJson(input)) {
        index = SceneIndex::fromDocument(*document);
        if (index) {
            static_cast<void>(ScenePatch::between(SceneIndex{}, *index));
        }
        whole = SceneSerializer::fromJson(*document);
    }

    const auto scene = SceneSerializer::fromString(input);
    if (scene.has_value() != whole.has_value() || (!scene && scene.error().message != whole.error().message)) {
        std::abort();
    }
    if (!scene) {
        return 0;
    }
    if (!index) {
        std::abort();
    }
    if (withoutIdentifiers(**scene) != withoutIdentifiers(**whole)) {
        std::abort();
    }
    const std::string text = SceneSerializer::toString(**scene);
    const auto again = SceneSerializer::fromString(text);
    if (!again || SceneSerializer::toString(**again) != text) {
        std::abort();
    }

    Scene rebuilt("Untitled");
    const ScenePatch patch = ScenePatch::between(SceneIndex::fromScene(rebuilt), SceneIndex::fromScene(**scene));
    if (!patch.applyTo(rebuilt) || SceneSerializer::toString(rebuilt) != text) {
        std::abort();
    }
    return 0;
}
