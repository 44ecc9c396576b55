#pragma once

// The members of the template family: each template's file fills an empty scene
// named "Main" with its entities, and a template with script files names them.
// TemplateCatalogue.cpp lists them all in one table.

#include <string>
#include <utility>
#include <vector>

#include <orvane/scene/Fwd.h>

namespace orvane::templates {

using ScriptFiles = std::vector<std::pair<std::string, std::string>>;

void buildEmptyScene(Scene& scene);
void buildBasicScene(Scene& scene);
void buildShowcaseScene(Scene& scene);
void buildPhysicsScene(Scene& scene);
void buildPlatformerScene(Scene& scene);

// "Game.cpp": the platformer's C++ behaviours.
ScriptFiles platformerScripts();

} // namespace orvane::templates
