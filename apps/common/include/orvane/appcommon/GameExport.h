#pragma once

// Exporting a project as a game that runs on its own: a copy of an editor install's
// runtime for one platform ("bin", and "lib", "plugins" and the licence files where
// present), the project's content as "Game" (without "Saved", ".git", the
// descriptor's lock file at the top and anything in "Scripts" but Lua files and
// folders) and a start script beside them that runs the player in play mode on
// "Game": "run.sh", or "<name>.bat" for a Windows platform. C++ behaviours are
// built for the host only: a host export ships the project's built game library, an
// export for another platform ships none and says so in a warning. What is neither
// a file, a folder nor a link (pipes, sockets, devices) is left out, and a warning
// names each entry and its kind.
//
// The project is outside input. The game name must pass the project-name rule before
// anything is written, so it can neither leave the output folder as a file name nor
// change the start script; copies take each relative path from the walk itself and
// copy links as links, so nothing is written outside the output folder. A refused
// request writes nothing; a failure later leaves the partial export in place.
//
// exportGame blocks on the caller's thread; these functions share no state.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <orvane/appcommon/Export.h>
#include <orvane/core/Error.h>

namespace orvane::app {

// One platform an editor install can export for.
struct ExportTarget {
    std::string platform;
    // Holds "bin" with the player executable, optionally "lib", "plugins" and licences.
    std::filesystem::path runtimeDir;
};

struct GameExport {
    std::filesystem::path project; // the project folder
    std::string name;              // the game's (project's) name, UTF-8
    std::filesystem::path outputDir; // missing or empty
    std::filesystem::path runtimeDir; // empty: the running install's, for `platform`
    std::string platform;             // empty: the host platform
    std::vector<std::string>* warnings = nullptr; // appended to when set; not owned
};

// The platform this program was built for: "linux-x64".
ORVANE_APPCOMMON_API std::string hostPlatform();

// "bin/orvane-editor.exe" for a Windows platform (a name of seven or more characters
// starting "windows"), else "bin/orvane-editor"; relative to a runtime folder.
ORVANE_APPCOMMON_API std::filesystem::path playerExecutable(std::string_view platform);

// The host ({hostPlatform(), the install root}) first, then every folder under
// "<root>/platforms" that holds its player executable, by name in byte order. An
// empty `editorRoot` means the install of the running program (the parent of its
// executable's folder). A missing or unreadable "platforms" folder lists the host only.
ORVANE_APPCOMMON_API std::vector<ExportTarget> exportTargets(const std::filesystem::path& editorRoot);

// Writes the game folder and returns the path of its start script, or an error whose
// message says why not.
ORVANE_APPCOMMON_API Result<std::filesystem::path> exportGame(const GameExport& request);

} // namespace orvane::app
