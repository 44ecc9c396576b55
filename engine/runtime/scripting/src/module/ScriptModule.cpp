#include <orvane/script/ScriptModule.h>

#include <utility>

namespace orvane {

ScriptModule::ScriptModule(const EntryPoints& entryPoints, std::vector<std::string> names)
    : entry_(entryPoints), names_(std::move(names))
{
}

ScriptModule::~ScriptModule() = default;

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
    for (std::size_t index = 0; index < names_.size(); ++index) {
        if (names_[index] == name) {
            return static_cast<int>(index);
        }
    }
    return -1;
}

} // namespace orvane
