#pragma once

// The five built-in project templates: their catalogue (identifier, title and
// description), the starter scene each one builds and the source files each one
// adds to a new project's "Scripts" folder. The catalogue and the files are
// constants; every scene is new and owned by the caller, with fresh identifiers.
// Nothing here fails: a value outside the enumeration builds the empty scene
// "Main" and has no files. Thread-safe.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <orvane/project/Export.h>
#include <orvane/scene/Fwd.h>

namespace orvane {

enum class ProjectTemplate : std::int32_t {
    Empty = 0,
    Basic = 1,
    Showcase = 2,
    Physics = 3,
    Platformer = 4,
};

// One row of the catalogue; the texts are constants that live as long as the program.
struct ProjectTemplateInfo {
    ProjectTemplate value;
    const char* id;
    const char* title;
    const char* description;
};

// The five rows in enumeration order.
ORVANE_PROJECT_API std::span<const ProjectTemplateInfo> projectTemplates();

// The row whose id equals `id` exactly (case-sensitive), or null.
ORVANE_PROJECT_API const ProjectTemplateInfo* findProjectTemplate(std::string_view id);

// A new scene named "Main" holding the template's entities, world transforms
// computed. Include <orvane/scene/Scene.h> to use it.
ORVANE_PROJECT_API std::unique_ptr<Scene> createTemplateScene(ProjectTemplate templ);

// The files the template adds under "Scripts", as (file name, content) pairs.
ORVANE_PROJECT_API std::vector<std::pair<std::string, std::string>> templateScripts(ProjectTemplate templ);

} // namespace orvane
