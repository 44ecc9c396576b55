/*
 * Refuses a destination that staysInside finds leading out of the project root, before anything is
 * copied, then picks the copier by the source file's kind; both copiers get the root as well as
 * the destination.
 */
#include "ProjectImport.h"

#include <orvane/assets/AssetFileImport.h>
#include <orvane/core/ProjectPath.h>
#include <orvane/project/Project.h>

namespace orvane::editor {

Result<std::filesystem::path> importIntoProject(const Project& project, const std::filesystem::path& file,
                                                const std::filesystem::path& destination)
{
    if (!staysInside(destination, project.rootDir())) {
        return makeError("cannot import into '{}': it leads outside the project folder", destination.string());
    }
    return isModelFile(file) ? importModelFile(file, project.rootDir(), destination)
                             : importFile(file, project.rootDir(), destination);
}

} // namespace orvane::editor
