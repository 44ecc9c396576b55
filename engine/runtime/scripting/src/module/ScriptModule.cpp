/*
 * Owns a behaviour library, or plain functions standing in for one, together with the class names
 * it offers. A class is known by its position in the name list, which find looks up. Destroying
 * the module unloads the library and then deletes its copy on disk.
 */
#include <orvane/script/ScriptModule.h>

#include <system_error>
#include <utility>

#include <orvane/core/Platform.h>

namespace orvane {

ScriptModule::ScriptModule(const EntryPoints& entryPoints, std::vector<std::string> names)
    : entry_(entryPoints),
      names_(std::move(names))
{
}

ScriptModule::~ScriptModule()
{
    // Unloaded first: the copy is still mapped while the library is loaded.
    platform::closeLibrary(library_);
    if (!loadedPath_.empty()) {
        // A copy that cannot be deleted stays for a later load to clear once this process has
        // ended.
        std::error_code ignored;
        std::filesystem::remove(loadedPath_, ignored);
    }
}

Result<std::shared_ptr<ScriptModule>> ScriptModule::fromFunctions(const EntryPoints& entryPoints,
                                                                  std::vector<std::string> names)
{
    if (entryPoints.create == nullptr || entryPoints.start == nullptr || entryPoints.update == nullptr ||
        entryPoints.destroy == nullptr || entryPoints.collision == nullptr || entryPoints.lastError == nullptr) {
        return makeError("behaviour entry points missing");
    }
    return std::shared_ptr<ScriptModule>(new ScriptModule(entryPoints, std::move(names)));
}

int ScriptModule::find(std::string_view name) const
{
    // With duplicate names the lowest position wins.
    for (std::size_t index = 0; index < names_.size(); ++index) {
        if (names_[index] == name) {
            return static_cast<int>(index);
        }
    }
    return -1;
}

} // namespace orvane
