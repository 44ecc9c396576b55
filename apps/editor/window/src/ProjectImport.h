#pragma once

// Copying a file from outside into a folder of the project, as the window's imports
// and asset pickers do. A project from elsewhere may bring a linked folder on the
// way ("Content/Models" pointing at some folder of the user's): where the folder
// really leads is checked first for a clear message, and the import itself writes
// through folders opened from the project root without following links, so it
// never writes outside the project.

#include <filesystem>

#include <orvane/core/Error.h>

namespace orvane {
class Project;
}

namespace orvane::editor {

// The copy in `destination` (a model with the files it needs, any other file alone).
// Errors: "cannot import into '<folder>': it leads outside the project folder", or
// the import's own.
Result<std::filesystem::path> importIntoProject(const Project& project, const std::filesystem::path& file,
                                                const std::filesystem::path& destination);

} // namespace orvane::editor
