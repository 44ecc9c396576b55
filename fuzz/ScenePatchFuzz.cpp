// Patch JSON from a peer, applied to a small scene: reading and applying must never
// crash, a patch that was read must write JSON that reads back to the same patch,
// and the scene must stay whole: its text reads back to the same text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include <orvane/core/JsonText.h>
#include <orvane/scene/CameraComponent.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/ScenePatch.h>
#include <orvane/scene/SceneSerializer.h>

#include "PatchInput.h"

namespace {

// Identifiers 1 to 5: roots 1 and 4, 2 under 1, 3 under 2, 5 under 4.
void fill(orvane::Scene& scene)
{
    using namespace orvane;
    const Entity one = scene.createEntity("One", Uuid(1));
    const Entity two = scene.createEntity("Two", Uuid(2), one);
    scene.createEntity("Three", Uuid(3), two);
    const Entity four = scene.createEntity("Four", Uuid(4));
    const Entity five = scene.createEntity("Five", Uuid(5), four);
    scene.registry().emplace<LightComponent>(two);
    scene.registry().emplace<CameraComponent>(five);
    scene.registry().emplace<MeshRendererComponent>(one);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvane;
    const auto patch = fuzz::patchFromInput(data, size);
    if (!patch) {
        return 0;
    }
    const auto sent = parseJson(writeJson(patch->toJson(), JsonLayout::Compact).value());
    if (!sent) {
        std::abort();
    }
    const auto received = ScenePatch::fromJson(*sent);
    if (!received || *received != *patch) {
        std::abort();
    }

    Scene scene("Fuzz");
    fill(scene);
    (void)patch->applyTo(scene);
    const std::string text = SceneSerializer::toString(scene);
    const auto again = SceneSerializer::fromString(text);
    if (!again || SceneSerializer::toString(**again) != text) {
        std::abort();
    }
    return 0;
}
