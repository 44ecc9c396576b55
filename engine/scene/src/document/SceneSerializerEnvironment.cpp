// The environment block of scene documents: one member per setting, keyed by the
// setting's name.

#include <orvane/scene/SceneSerializer.h>

#include <cmath>
#include <optional>
#include <span>

#include <nlohmann/json.hpp>

#include <orvane/core/JsonText.h>
#include <orvane/core/MathUtils.h>
#include <orvane/scene/EnvironmentSettings.h>

namespace orvane {
namespace {

using Json = nlohmann::json;
using Settings = EnvironmentSettings;

struct FloatSetting {
    const char* key;
    float Settings::*member;
};

struct ColourSetting {
    const char* key;
    glm::vec3 Settings::*member;
};

constexpr FloatSetting kFloatSettings[] = {
    {"ambientIntensity", &Settings::ambientIntensity},
    {"bloomIntensity", &Settings::bloomIntensity},
    {"contrast", &Settings::contrast},
    {"dofBlur", &Settings::dofBlur},
    {"exposure", &Settings::exposure},
    {"focusDistance", &Settings::focusDistance},
    {"focusRange", &Settings::focusRange},
    {"fogDensity", &Settings::fogDensity},
    {"fogHeightFalloff", &Settings::fogHeightFalloff},
    {"saturation", &Settings::saturation},
    {"skyIntensity", &Settings::skyIntensity},
    {"skyRotation", &Settings::skyRotation},
    {"sunShafts", &Settings::sunShafts},
    {"temperature", &Settings::temperature},
    {"tint", &Settings::tint},
    {"vignette", &Settings::vignette},
};

constexpr ColourSetting kColourSettings[] = {
    {"groundColor", &Settings::groundColor},
    {"skyHorizonColor", &Settings::skyHorizonColor},
    {"skyZenithColor", &Settings::skyZenithColor},
};

constexpr const char* kSkyTexture = "skyTexture";
constexpr const char* kVirtualShadowMaps = "virtualShadowMaps";

} // namespace

Json SceneSerializer::environmentToJson(const EnvironmentSettings& settings)
{
    Json block = Json::object();
    for (const FloatSetting& setting : kFloatSettings) {
        block[setting.key] = jsonFloat(settings.*setting.member);
    }
    for (const ColourSetting& setting : kColourSettings) {
        const glm::vec3& colour = settings.*setting.member;
        block[setting.key] = jsonFloats(std::span<const float>(&colour.x, 3));
    }
    block[kSkyTexture] = settings.skyTexture;
    block[kVirtualShadowMaps] = settings.virtualShadowMaps;
    return block;
}

void SceneSerializer::applyEnvironment(EnvironmentSettings& settings, const Json& environment)
{
    if (!environment.is_object()) {
        return;
    }
    for (const FloatSetting& setting : kFloatSettings) {
        if (const Json* value = jsonMember(environment, setting.key)) {
            // A number beyond float's range would be saved as null and lost.
            if (const std::optional<float> number = readJsonFloat(*value); number && std::isfinite(*number)) {
                settings.*setting.member = *number;
            }
        }
    }
    for (const ColourSetting& setting : kColourSettings) {
        if (const Json* value = jsonMember(environment, setting.key)) {
            glm::vec3 colour(0.0f);
            if (readJsonFloats(*value, std::span<float>(&colour.x, 3)) && isFinite(colour)) {
                settings.*setting.member = colour;
            }
        }
    }
    if (const Json* value = jsonMember(environment, kSkyTexture); value != nullptr && value->is_string()) {
        settings.skyTexture = value->get<std::string>();
    }
    if (const Json* value = jsonMember(environment, kVirtualShadowMaps); value != nullptr && value->is_boolean()) {
        settings.virtualShadowMaps = value->get<bool>();
    }
}

} // namespace orvane
