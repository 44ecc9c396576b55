// Scene-document text from outside: reading must give an error or a scene, never
// crash, and a scene that was read must write text that reads back to the same
// text, and must be rebuilt exactly by the patch from an empty scene to it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <orvane/core/Logger.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneIndex.h>
#include <orvane/scene/ScenePatch.h>
#include <orvane/scene/SceneSerializer.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvane;
    // Warnings about bad fields are expected by the thousand; keep the run quiet.
    Logger::instance().setMinLevel(LogLevel::Fatal);

    const auto scene = SceneSerializer::fromString(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!scene) {
        return 0;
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
