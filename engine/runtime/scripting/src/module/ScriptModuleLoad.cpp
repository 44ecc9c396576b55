#include <orvane/script/ScriptModule.h>

#include <atomic>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include <orvane/assets/AssetFileImport.h>
#include <orvane/core/Log.h>
#include <orvane/core/Platform.h>

namespace orvane {
namespace {

// Numbers the loads of this process; the first load takes 1.
std::atomic<std::uint32_t> gModuleLoadCounter{0};

// The process id in a copy's name "<stem>-<pid>-<n><ext>", or nothing when `name` is
// not exactly such a name. A process id too large for any process comes back as 0.
std::optional<std::uint64_t> copyOwner(std::string_view name, std::string_view stem, std::string_view extension)
{
    if (name.size() <= stem.size() + extension.size() + 1 || !name.starts_with(stem) || !name.ends_with(extension) ||
        name[stem.size()] != '-') {
        return std::nullopt;
    }
    const std::string_view middle = name.substr(stem.size() + 1, name.size() - stem.size() - 1 - extension.size());
    const std::size_t dash = middle.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == middle.size()) {
        return std::nullopt;
    }
    const auto digitsOnly = [](std::string_view text) {
        return text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    const std::string_view pid = middle.substr(0, dash);
    if (!digitsOnly(pid) || !digitsOnly(middle.substr(dash + 1))) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(pid.data(), pid.data() + pid.size(), value);
    return error == std::errc{} && end == pid.data() + pid.size() ? value : 0;
}

// Copies of this library left by processes that ended without unloading them (a
// crash, a kill). Copies of running processes, this one's among them, stay.
void removeStaleCopies(const std::filesystem::path& library, const std::filesystem::path& loadDirectory)
{
    const std::string stem = library.stem().string();
    const std::string extension = library.extension().string();
    std::error_code error;
    for (std::filesystem::directory_iterator it(loadDirectory, error), end; !error && it != end; it.increment(error)) {
        const std::optional<std::uint64_t> owner = copyOwner(it->path().filename().string(), stem, extension);
        std::error_code statusError;
        if (owner && !platform::processAlive(*owner) && !it->is_directory(statusError)) {
            std::error_code ignored;
            std::filesystem::remove(it->path(), ignored);
        }
    }
}

template <typename Function>
bool resolveEntryPoint(platform::LibraryHandle library, const char* name, Function& out)
{
    void* address = platform::librarySymbol(library, name);
    out = reinterpret_cast<Function>(address);
    return address != nullptr;
}

} // namespace

Result<std::shared_ptr<ScriptModule>> ScriptModule::load(const std::filesystem::path& library,
                                                         const std::filesystem::path& loadDirectory)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(library, error)) {
        return makeError("game library {} does not exist (build the scripts first)", library.string());
    }
    // A failure here shows as the copy's failure below.
    std::filesystem::create_directories(loadDirectory, error);
    removeStaleCopies(library, loadDirectory);

    const std::uint32_t number = gModuleLoadCounter.fetch_add(1) + 1;
    const std::filesystem::path copy =
        loadDirectory / fmt::format("{}-{}-{}{}", library.stem().string(), platform::currentProcessId(), number,
                                    library.extension().string());
    // A process never hands out a number twice, so a regular file at this name is a
    // copy left by an ended process that had this process's id (ids come round again,
    // in containers at once): it goes. Anything else there is refused below.
    if (std::filesystem::symlink_status(copy, error).type() == std::filesystem::file_type::regular) {
        std::filesystem::remove(copy, error);
    }
    // A new file of the folder, written by the shared replace routine: a link or file
    // found at the name is never written through or replaced, and a copy that breaks
    // off half-way leaves nothing.
    if (auto copied = copyNewFile(library, loadDirectory, copy); !copied) {
        return makeError("cannot copy {} to {}: {}", library.string(), copy.string(), copied.error().message);
    }

    // From here on, dropping the module unloads the library and deletes the copy.
    std::shared_ptr<ScriptModule> module(new ScriptModule(EntryPoints{}, {}));
    module->loadedPath_ = copy;
    auto opened = platform::openLibrary(copy);
    if (!opened) {
        return makeError("cannot load {}: {}", library.string(), opened.error().message);
    }
    module->library_ = *opened;

    using AbiFn = int (*)();
    using CountFn = int (*)();
    using NameFn = const char* (*)(int index);
    AbiFn abi = nullptr;
    CountFn count = nullptr;
    NameFn name = nullptr;
    EntryPoints& entry = module->entry_;
    const platform::LibraryHandle handle = module->library_;
    const bool complete = resolveEntryPoint(handle, "orvane_script_abi", abi) &
                          resolveEntryPoint(handle, "orvane_script_count", count) &
                          resolveEntryPoint(handle, "orvane_script_name", name) &
                          resolveEntryPoint(handle, "orvane_script_create", entry.create) &
                          resolveEntryPoint(handle, "orvane_script_start", entry.start) &
                          resolveEntryPoint(handle, "orvane_script_update", entry.update) &
                          resolveEntryPoint(handle, "orvane_script_destroy", entry.destroy) &
                          resolveEntryPoint(handle, "orvane_script_collision", entry.collision) &
                          resolveEntryPoint(handle, "orvane_script_last_error", entry.lastError);
    if (!complete) {
        return makeError("{} is not a Orvane game library (entry points missing)", library.string());
    }
    const int version = abi();
    if (version != static_cast<int>(script::kEngineApiVersion)) {
        return makeError("{} uses scripting ABI {}, this editor {} - rebuild the scripts", library.string(), version,
                         script::kEngineApiVersion);
    }
    const int classes = count();
    for (int index = 0; index < classes; ++index) {
        const char* className = name(index);
        module->names_.emplace_back(className != nullptr ? className : "");
    }
    log::info("Script", "loaded {} ({} behaviours)", library.filename().string(), module->names_.size());
    return module;
}

} // namespace orvane
