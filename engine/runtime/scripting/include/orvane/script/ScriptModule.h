#pragma once

// A set of native behaviour classes and the entry points that make and drive their
// instances: a loaded game library, or behaviours already in the process (tests,
// tools) wrapped with fromFunctions. The script runner creates, starts, updates,
// notifies and destroys instances only through these entry points and hands each
// instance the engine callback table (EngineApi.h).
//
// Entry points follow the game library's C interface: create returns an opaque
// instance (null on failure); start, update and collision return 0 on success;
// lastError gives the text of the latest failure (null counts as "?"). Instances go
// back only to the module that made them, each is destroyed exactly once, and all of
// them before the module goes away.
//
// A game library is never loaded from where it was built: load copies it to a name
// no load of any running process used ("<stem>-<process id>-<n><ext>") and loads the
// copy, so a rebuild can replace the built file while a game still runs the old one.
// Dropping the module unloads the library and deletes the copy.
//
// Trust: loading a library runs its initialisers before anything is checked, so load
// only the project's own build output. Files that come from elsewhere (a session peer,
// a download) must never be placed where the build writes its library.
//
// Immutable once made and shared (std::shared_ptr) between whoever made it and every
// running simulation that uses it; not copyable. Not thread-safe in use: behaviours
// run on the simulation's thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <orvane/core/Error.h>
#include <orvane/script/EngineApi.h>
#include <orvane/script/Export.h>

namespace orvane {

class ORVANE_SCRIPT_API ScriptModule {
public:
    using CreateFn = void* (*)(int index, const script::EngineApi* api, std::uint64_t entity);
    using StartFn = int (*)(void* instance);
    using UpdateFn = int (*)(void* instance, float dt);
    using DestroyFn = void (*)(void* instance);
    using CollisionFn = int (*)(void* instance, std::uint64_t other);
    using LastErrorFn = const char* (*)();

    struct EntryPoints {
        CreateFn create = nullptr;
        StartFn start = nullptr;
        UpdateFn update = nullptr;
        DestroyFn destroy = nullptr;
        CollisionFn collision = nullptr;
        LastErrorFn lastError = nullptr;
    };

    // A module over functions of this process; `names` are the class names, index =
    // class index handed to create. Fails with "behaviour entry points missing" when
    // any entry point is null.
    static Result<std::shared_ptr<ScriptModule>> fromFunctions(const EntryPoints& entryPoints,
                                                               std::vector<std::string> names);

    // Loads the built game library `library` through a fresh copy in `loadDirectory`
    // (created when missing; the copy is a new file that replaces nothing), checks its nine entry points and its scripting
    // interface version, reads its class names and logs "loaded <file> (<n>
    // behaviours)" (category "Script"). Copies in `loadDirectory` left by processes
    // that are no longer running are deleted first. Fails with:
    //   "game library <library> does not exist (build the scripts first)"
    //   "cannot copy <library> to <copy>: <reason>"
    //   "cannot load <library>: <reason>"
    //   "<library> is not a Orvane game library (entry points missing)"
    //   "<library> uses scripting ABI <n>, this editor 4 - rebuild the scripts"
    // and then leaves neither a loaded library nor a copy behind. A library that
    // claims a negative number of classes has none.
    static Result<std::shared_ptr<ScriptModule>> load(const std::filesystem::path& library,
                                                      const std::filesystem::path& loadDirectory);

    // Unloads a loaded library, then deletes its copy (a failure to delete is ignored).
    ~ScriptModule();
    ScriptModule(const ScriptModule&) = delete;
    ScriptModule& operator=(const ScriptModule&) = delete;

    const EntryPoints& entryPoints() const { return entry_; }
    const std::vector<std::string>& names() const { return names_; }
    // The loaded copy; empty for a module over functions of this process.
    const std::filesystem::path& loadedPath() const { return loadedPath_; }

    // Index of the first class whose name equals `name` exactly; -1 when none.
    int find(std::string_view name) const;

private:
    ScriptModule(const EntryPoints& entryPoints, std::vector<std::string> names);

    EntryPoints entry_;
    void* library_ = nullptr; // the platform's handle of the loaded copy
    std::filesystem::path loadedPath_;
    std::vector<std::string> names_;
};

} // namespace orvane
