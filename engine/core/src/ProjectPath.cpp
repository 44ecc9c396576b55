#include <orvane/core/ProjectPath.h>

#include <algorithm>
#include <system_error>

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

bool staysInside(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    std::error_code error;
    const std::filesystem::path root = std::filesystem::weakly_canonical(folder.empty() ? "." : folder, error);
    if (error) {
        return false;
    }
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(file, error);
    if (error) {
        return false;
    }
    const auto mismatch = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    return mismatch.first == root.end();
}

} // namespace orvane
