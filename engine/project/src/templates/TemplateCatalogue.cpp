// The table of project templates: catalogue rows, scene builders and script files.

#include <orvane/project/ProjectTemplate.h>

#include <array>
#include <cstddef>

#include <orvane/scene/Scene.h>

#include "templates/TemplateRecipes.h"

namespace orvane {
namespace {

// clang-format off
constexpr std::array<ProjectTemplateInfo, 5> kCatalogue{{
    {ProjectTemplate::Empty, "empty", "Empty",
     "A blank scene with a sun light and a camera."},
    {ProjectTemplate::Basic, "basic", "Basic Scene",
     "Ground plane, primitives and lighting - a starting point for prototyping."},
    {ProjectTemplate::Showcase, "showcase", "Material Showcase",
     "A grid of spheres sweeping metallic and roughness to inspect PBR shading."},
    {ProjectTemplate::Physics, "physics", "Physics Playground",
     "Rigid bodies on Bullet Physics: a tower of crates, rolling balls and a spinning paddle. Press Play."},
    {ProjectTemplate::Platformer, "platformer", "Platformer",
     "A small game: run and jump with WASD and Space, collect the coins. C++ scripts included."},
}};
// clang-format on

struct Recipe {
    // Called without a null check, so a row in kRecipes needs a builder.
    void (*build)(Scene&);
    templates::ScriptFiles (*scripts)(); // null: no script files
};

// Indexed like kCatalogue.
constexpr std::array<Recipe, kCatalogue.size()> kRecipes{{
    {templates::buildEmptyScene, nullptr},
    {templates::buildBasicScene, nullptr},
    {templates::buildShowcaseScene, nullptr},
    {templates::buildPhysicsScene, nullptr},
    {templates::buildPlatformerScene, templates::platformerScripts},
}};

// Compares each row's value with its position at compile time, so swapping two rows fails the
// build. It looks at kCatalogue; kRecipes has to be kept in the same order by hand.
constexpr bool catalogueInEnumerationOrder()
{
    for (std::size_t i = 0; i < kCatalogue.size(); ++i) {
        if (static_cast<std::size_t>(kCatalogue[i].value) != i) {
            return false;
        }
    }
    return true;
}
static_assert(catalogueInEnumerationOrder(), "the catalogue is indexed by the template's value");

// Gives null for a value outside the table; a negative one turns into a huge index in the cast and
// is refused too. The pointer leads into a static table and stays valid for the whole run.
const Recipe* recipeOf(ProjectTemplate templ)
{
    const auto index = static_cast<std::size_t>(templ);
    return index < kRecipes.size() ? &kRecipes[index] : nullptr;
}

} // namespace

std::span<const ProjectTemplateInfo> projectTemplates()
{
    return kCatalogue;
}

// Matches the id exactly, case included, and gives null when no row has it.
const ProjectTemplateInfo* findProjectTemplate(std::string_view id)
{
    for (const ProjectTemplateInfo& info : kCatalogue) {
        if (id == info.id) {
            return &info;
        }
    }
    return nullptr;
}

// A value outside the table still yields a scene, an empty one named "Main", instead of null.
std::unique_ptr<Scene> createTemplateScene(ProjectTemplate templ)
{
    auto scene = std::make_unique<Scene>("Main");
    if (const Recipe* recipe = recipeOf(templ)) {
        recipe->build(*scene);
    }
    // The builders set local transforms, so the world transforms are computed once the whole
    // hierarchy stands.
    scene->updateWorldTransforms();
    return scene;
}

// An empty list stands both for a value outside the table and for a template without script files.
std::vector<std::pair<std::string, std::string>> templateScripts(ProjectTemplate templ)
{
    const Recipe* recipe = recipeOf(templ);
    return recipe != nullptr && recipe->scripts != nullptr ? recipe->scripts() : templates::ScriptFiles{};
}

} // namespace orvane
