// "Empty": the sun and a camera.

#include "templates/BuildingBlocks.h"
#include "templates/TemplateRecipes.h"

namespace orvane::templates {

void buildEmptyScene(Scene& scene)
{
    addSun(scene);
    addCamera(scene, {0.0f, 2.0f, 6.0f}, {-12.0f, 0.0f, 0.0f});
}

} // namespace orvane::templates
