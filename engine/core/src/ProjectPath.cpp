#include <orvane/core/ProjectPath.h>

namespace orvane {

Result<std::filesystem::path> resolveProjectPath(const std::filesystem::path& projectRoot, std::string_view reference,
                                                 std::string_view label)
{
    if (reference.empty()) {
        return makeError("asset reference '{}' is empty", label);
    }
    const std::filesystem::path normal = std::filesystem::path(reference).lexically_normal();
    if (normal.has_root_name() || normal.has_root_directory() || *normal.begin() == "..") {
        return makeError("asset reference '{}' must be relative to the project", label);
    }
    if (projectRoot.empty()) {
        return makeError("no project root set to resolve '{}'", label);
    }
    return (projectRoot / normal).lexically_normal();
}

Result<std::filesystem::path> resolveProjectPath(const std::filesystem::path& projectRoot, std::string_view reference)
{
    return resolveProjectPath(projectRoot, reference, reference);
}

} // namespace orvane
