#pragma once

// Where the program lies and where its per-user folders are. These never fail:
// a folder that cannot be created is still returned, and its first use fails.

#include <filesystem>

#include <orvane/core/Export.h>

namespace orvane::paths {

// Folder of the running executable; the current folder when it cannot be found.
ORVANE_CORE_API std::filesystem::path executableDir();
// ORVANE_SHADER_DIR when set and not empty, else executableDir() / "shaders".
ORVANE_CORE_API std::filesystem::path shaderDir();
// $XDG_CONFIG_HOME/Orvane (default ~/.config/Orvane); created.
ORVANE_CORE_API std::filesystem::path userConfigDir();
// $XDG_CACHE_HOME/Orvane/Cache (default ~/.cache/Orvane/Cache); created.
ORVANE_CORE_API std::filesystem::path userCacheDir();
// $XDG_STATE_HOME/Orvane/Logs (default ~/.local/state/Orvane/Logs); created.
ORVANE_CORE_API std::filesystem::path userLogDir();
// ~/Documents/Orvane Projects when ~/Documents is a folder, else ~/Orvane Projects; not created.
ORVANE_CORE_API std::filesystem::path defaultProjectsDir();

} // namespace orvane::paths
