// "Material Showcase": two rows of spheres, dielectric and metal, sweeping roughness.

#include <algorithm>

#include <fmt/format.h>

#include "templates/BuildingBlocks.h"
#include "templates/TemplateRecipes.h"

namespace orvane::templates {

void buildShowcaseScene(Scene& scene)
{
    addSun(scene);
    addCamera(scene, {0.0f, 3.2f, 9.5f}, {-14.0f, 0.0f, 0.0f});
    addGround(scene, 1000.0f);

    constexpr int kRows = 2;
    // The 5.0 and 2.5 below are kColumns - 1 and half of that, so a change here must change them
    // too. With two rows, metallic is exactly 0 or 1.
    constexpr int kColumns = 6;
    constexpr float kSpacing = 1.25f;
    constexpr glm::vec3 kRowColors[kRows] = {{0.75f, 0.12f, 0.1f}, {0.95f, 0.8f, 0.45f}};

    const Entity grid = addEntity(scene, "Material Grid");
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const float metallic = static_cast<float>(row);
            // A perfectly smooth surface shows nothing useful, so the sweep starts at 0.05.
            const float roughness = std::max(0.05f, static_cast<float>(column) / 5.0f);
            // x runs from -3.125 to 3.125, centred on 0, and the rows sit at y 0.5 and 1.75.
            const glm::vec3 position{(static_cast<float>(column) - 2.5f) * kSpacing,
                                     static_cast<float>(row) * kSpacing + 0.5f, 0.0f};
            // The name rounds roughness to one decimal, so the first column's 0.05 is labelled
            // R0.1, followed by R0.2, R0.4 and so on to R1.0.
            addMeshEntity(
                scene, fmt::format("Sphere M{:.0f} R{:.1f}", metallic, roughness),
                {.mesh = MeshPrimitive::Sphere, .color = kRowColors[row], .metallic = metallic, .roughness = roughness},
                {.position = position}, grid);
        }
    }
}

} // namespace orvane::templates
