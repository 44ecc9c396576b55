#pragma once

// The user's lasting choice of GPU, Vulkan validation, vertical sync and projects
// folder, kept in the application's default Qt settings under "preferences/". Every
// flavour of the program names organisation and application "Orvane", so they all
// share one store. The command line always wins: applyTo only fills what it left
// open.
//
// load never fails: missing or out-of-range values read as the defaults. A plain
// value; load and save touch the settings store, which Qt guards across threads.

#include <cstdint>
#include <optional>

#include <QString>

#include <orvane/appcommon/Export.h>
#include <orvane/cli/AppOptions.h>

namespace orvane::app {

struct ORVANE_APPCOMMON_API Preferences {
    // Values of `validation`.
    static constexpr int kValidationDefault = 0; // the renderer's own choice (off)
    static constexpr int kValidationOn = 1;
    static constexpr int kValidationOff = 2;

    std::optional<std::uint32_t> gpu; // device index; unset chooses automatically
    int validation = kValidationDefault;
    bool vsync = true;
    QString projectsDirectory; // empty: the default projects folder

    static Preferences load();
    // Writes all four keys; an unset GPU as -1.
    void save() const;
    // Fills the GPU, validation and vertical-sync options the command line left unset.
    // Validation stays unset for kValidationDefault.
    void applyTo(AppOptions& options) const;
    // projectsDirectory, or the core's default projects folder when it is empty.
    QString effectiveProjectsDirectory() const;
};

} // namespace orvane::app
