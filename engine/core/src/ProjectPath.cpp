/*
 * Maps asset references to paths and checks that files stay inside a folder. resolveProjectPath()
 * works on the text alone and never touches the disk, so it cannot notice links. staysInside() and
 * resolveInsideProject() follow links on disk and compare the real locations.
 */
#include <orvane/core/ProjectPath.h>

#include <algorithm>
#include <optional>
#include <system_error>

namespace orvane {

Result<std::filesystem::path> resolveProjectPath(const std::filesystem::path& projectRoot, std::string_view reference,
                                                 std::string_view label)
{
    if (reference.empty()) {
        return makeError("asset reference '{}' is empty", label);
    }
    // Normalising first brings any escape to the front: "a/../../b" becomes "../b" and is refused,
    // while "a/../b" becomes "b" and passes. The result is never empty here, so reading its first
    // component is valid.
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

namespace {

// `file` with every link on its way followed, when it lies inside `folder`.
std::optional<std::filesystem::path> resolvedInside(const std::filesystem::path& file,
                                                    const std::filesystem::path& folder)
{
    std::error_code error;
    // The weak form accepts paths whose last parts do not exist yet, so a file about to be created
    // can be checked. An empty folder means the current one.
    const std::filesystem::path root = std::filesystem::weakly_canonical(folder.empty() ? "." : folder, error);
    if (error) {
        return std::nullopt;
    }
    std::filesystem::path resolved = std::filesystem::weakly_canonical(file, error);
    if (error) {
        return std::nullopt;
    }
    // Compares whole components, so /work/game2 is not inside /work/game although the text begins
    // alike. The folder itself counts as inside.
    const auto mismatch = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    if (mismatch.first != root.end()) {
        return std::nullopt;
    }
    return resolved;
}

} // namespace

bool staysInside(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    // A path that cannot be resolved counts as outside.
    return resolvedInside(file, folder).has_value();
}

Result<std::filesystem::path> resolveInsideProject(const std::filesystem::path& projectRoot,
                                                   const std::filesystem::path& file)
{
    if (auto resolved = resolvedInside(file, projectRoot)) {
        // The caller gets the path with links followed, not the one it passed in.
        return std::move(*resolved);
    }
    return makeError("'{}' leads outside the project", file.string());
}

} // namespace orvane
