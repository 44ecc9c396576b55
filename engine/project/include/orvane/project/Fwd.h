#pragma once

// Names the project library's main types without defining them, for headers that
// only pass them by pointer or reference (the application context, hub and editor
// windows). Include the type's own header where its members are used. Declarations
// only: nothing to fail, nothing shared.

#include <cstdint>

namespace orvane {

class Project;
class ProjectRegistry;
struct RecentProject;
enum class ProjectTemplate : std::int32_t;
struct ProjectTemplateInfo;

} // namespace orvane
