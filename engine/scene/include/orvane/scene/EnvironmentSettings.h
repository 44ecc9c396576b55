#pragma once

// The look of a scene's world and camera image: sky, ambient light, fog, post
// effects, colour grading and the virtual-shadow-map switch. A plain record that
// the scene owns by value; member names are also the keys of the scene files'
// "environment" object. What the numbers do to the image is the renderer's choice.

#include <string>

#include <glm/vec3.hpp>

namespace orvane {

struct EnvironmentSettings {
    glm::vec3 skyZenithColor{0.07f, 0.2f, 0.56f};
    glm::vec3 skyHorizonColor{0.56f, 0.67f, 0.82f};
    glm::vec3 groundColor{0.16f, 0.14f, 0.12f};
    float ambientIntensity = 0.5f;
    float exposure = 0.9f;
    float fogDensity = 0.008f;
    float fogHeightFalloff = 0.12f;
    float bloomIntensity = 0.05f;
    float vignette = 0.35f;
    std::string skyTexture; // path of the sky image; empty for none
    float skyIntensity = 1.0f;
    float skyRotation = 0.0f;
    float contrast = 1.0f;
    float saturation = 1.0f;
    float temperature = 0.0f;
    float tint = 0.0f;
    float dofBlur = 0.0f;
    float focusDistance = 10.0f;
    float focusRange = 6.0f;
    float sunShafts = 0.0f;
    bool virtualShadowMaps = true;

    // Member by member, exactly (a NaN setting never equals itself).
    bool operator==(const EnvironmentSettings&) const = default;
};

} // namespace orvane
