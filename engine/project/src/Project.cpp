// Project names, standard locations and project-relative paths.

#include <orvane/project/Project.h>

#include "LexicalPaths.h"

namespace orvane {
namespace {

constexpr std::size_t kMaxNameBytes = 64;

// Classified as the C locale does, so no byte of 0x80 or above qualifies.
bool isNameByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
           c == '_';
}

} // namespace

bool Project::isValidName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxNameBytes) {
        return false;
    }
    // A '.' is refused anywhere by the byte rule below, in front too.
    if (name.front() == ' ' || name.back() == ' ') {
        return false;
    }
    for (const char c : name) {
        if (!isNameByte(c)) {
            return false;
        }
    }
    return true;
}

std::filesystem::path Project::contentDir() const
{
    return rootDir_ / "Content";
}

std::filesystem::path Project::scenesDir() const
{
    return rootDir_ / "Content" / "Scenes";
}

std::filesystem::path Project::savedDir() const
{
    return rootDir_ / "Saved";
}

std::filesystem::path Project::thumbnailPath() const
{
    return rootDir_ / "Saved" / "Thumbnail.png";
}

std::filesystem::path Project::descriptorPath() const
{
    return rootDir_ / (name_ + ".orvane");
}

std::filesystem::path Project::defaultScenePath() const
{
    return rootDir_ / std::filesystem::path(defaultScene_);
}

bool Project::defaultSceneInProject() const
{
    const std::string relative = relativePath(defaultScenePath());
    return !relative.empty() && relative != ".." && !relative.starts_with("../");
}

std::string Project::relativePath(const std::filesystem::path& p) const
{
    return project::absoluteNormal(p).lexically_relative(rootDir_).generic_string();
}

} // namespace orvane
