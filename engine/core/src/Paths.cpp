/*
 * Works out where the program finds its shaders and keeps its settings, cache, logs and projects.
 * Environment variables come first, then folders under the home folder or beside the executable.
 * The lookups report no errors: a failed step leads to a fallback or is ignored, so callers learn
 * of an unusable folder when they use it.
 */
#include <orvane/core/Paths.h>

#include <optional>
#include <string>
#include <system_error>

#include <orvane/core/Platform.h>

namespace orvane::paths {
namespace {

// A variable set to an empty string counts as unset, so the fallbacks apply to both cases.
std::optional<std::string> nonEmptyVariable(std::string_view name)
{
    auto value = platform::environmentVariable(name);
    if (!value || value->empty()) {
        return std::nullopt;
    }
    return value;
}

std::filesystem::path currentFolder()
{
    std::error_code error;
    // The overload with an error code returns an empty path on failure instead of throwing.
    return std::filesystem::current_path(error);
}

std::filesystem::path homeDir()
{
    if (auto home = nonEmptyVariable("HOME")) {
        return *home;
    }
    return currentFolder();
}

// An XDG base folder: the variable when it holds an absolute path (relative values
// are invalid and ignored), else the fallback under the home folder.
std::filesystem::path xdgBase(std::string_view variable, const std::filesystem::path& fallbackUnderHome)
{
    if (auto value = nonEmptyVariable(variable)) {
        std::filesystem::path base(*value);
        if (base.is_absolute()) {
            return base;
        }
    }
    return homeDir() / fallbackUnderHome;
}

std::filesystem::path created(std::filesystem::path folder)
{
    std::error_code ignored;
    // Existing folders are fine, and a failure still returns the path.
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

} // namespace

std::filesystem::path executableDir()
{
    const std::filesystem::path executable = platform::executablePath();
    if (executable.empty()) {
        return currentFolder();
    }
    return executable.parent_path();
}

std::filesystem::path shaderDir()
{
    if (auto folder = nonEmptyVariable("ORVANE_SHADER_DIR")) {
        // The override is taken as given, without a check that the folder exists.
        return *folder;
    }
    return executableDir() / "shaders";
}

std::filesystem::path userConfigDir()
{
    // With XDG_CONFIG_HOME set to /cfg this is /cfg/Orvane; unset or relative, it is
    // .config/Orvane under the home folder.
    return created(xdgBase("XDG_CONFIG_HOME", ".config") / "Orvane");
}

std::filesystem::path userCacheDir()
{
    return created(xdgBase("XDG_CACHE_HOME", ".cache") / "Orvane" / "Cache");
}

std::filesystem::path userLogDir()
{
    return created(xdgBase("XDG_STATE_HOME", std::filesystem::path(".local") / "state") / "Orvane" / "Logs");
}

std::filesystem::path defaultProjectsDir()
{
    const std::filesystem::path home = homeDir();
    std::error_code error;
    // A missing or unreadable Documents folder simply tests false. Unlike the user folders above,
    // the result is not created here.
    if (std::filesystem::is_directory(home / "Documents", error)) {
        return home / "Documents" / "Orvane Projects";
    }
    return home / "Orvane Projects";
}

} // namespace orvane::paths
