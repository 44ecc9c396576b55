/*
 * Keeps the user's choices in QSettings and lends them to an AppOptions that leaves them open.
 * load() starts from a default Preferences and takes over the stored values, while save() writes
 * all four keys back. applyTo() fills gaps only, so an option that is already set wins over the
 * stored preference.
 */
#include <orvane/appcommon/Preferences.h>

#include <QSettings>
#include <QVariant>

#include <orvane/appcommon/PathText.h>
#include <orvane/core/Paths.h>

namespace orvane::app {
namespace {

constexpr auto kGpuKey = "preferences/gpu";
constexpr auto kValidationKey = "preferences/validation";
constexpr auto kVsyncKey = "preferences/vsync";
constexpr auto kProjectsDirectoryKey = "preferences/projectsDirectory";
// Stands in the settings for "no GPU chosen": save() writes it for an empty gpu, and load() leaves
// gpu empty for any negative number.
constexpr int kAutomaticGpu = -1;

} // namespace

Preferences Preferences::load()
{
    const QSettings settings;
    Preferences preferences;
    const int gpu = settings.value(kGpuKey, kAutomaticGpu).toInt();
    if (gpu >= 0) {
        preferences.gpu = static_cast<std::uint32_t>(gpu);
    }
    const int validation = settings.value(kValidationKey, kValidationDefault).toInt();
    // Any other stored number is dropped, and the validation a new Preferences starts with stays.
    if (validation == kValidationOn || validation == kValidationOff) {
        preferences.validation = validation;
    }
    preferences.vsync = settings.value(kVsyncKey, true).toBool();
    preferences.projectsDirectory = settings.value(kProjectsDirectoryKey).toString();
    return preferences;
}

void Preferences::save() const
{
    QSettings settings;
    settings.setValue(kGpuKey, gpu ? static_cast<int>(*gpu) : kAutomaticGpu);
    settings.setValue(kValidationKey, validation);
    settings.setValue(kVsyncKey, vsync);
    settings.setValue(kProjectsDirectoryKey, projectsDirectory);
}

void Preferences::applyTo(AppOptions& options) const
{
    if (!options.gpu) {
        options.gpu = gpu;
    }
    // The default leaves the option unset instead of turning it off, so its reader still decides.
    if (!options.validation && validation != kValidationDefault) {
        options.validation = validation == kValidationOn;
    }
    if (!options.vsync) {
        options.vsync = vsync;
    }
}

QString Preferences::effectiveProjectsDirectory() const
{
    if (!projectsDirectory.isEmpty()) {
        return projectsDirectory;
    }
    return toQString(paths::defaultProjectsDir());
}

} // namespace orvane::app
