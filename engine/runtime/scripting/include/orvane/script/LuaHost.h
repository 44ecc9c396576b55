#pragma once

// Runs the Lua behaviours of one running scene in one sandboxed Lua state. Scripts
// come with other people's projects and through live collaboration, so the state is
// a boundary: scripts reach the engine only through the prelude's API (Behaviour,
// vec3, timers ...) over the engine callback table, and nothing of the process.
//
// The sandbox:
// - Libraries: base, table, string, math, utf8, coroutine and what is harmless of
//   os (clock, date, difftime, time). No io, package or debug; no dofile, loadfile,
//   collectgarbage or string.dump; require loads project modules only, from
//   "Scripts/" below the project folder.
// - Text only: every chunk (class files, modules, run, the global load whatever mode
//   it is asked for) is refused when it is compiled bytecode.
// - A deadline per call into Lua (budget(), 5 s by default), and inside a step
//   (beginStep ... endStep) one deadline for all the step's calls together, so a
//   step's Lua time stays bounded however many instances run. Past it, the running
//   call fails with "the script ran for too long (an endless loop?)"; code within
//   its time runs without a hook (a watchdog thread hooks it once the deadline
//   passed); pcall, xpcall,
//   coroutines and load readers cannot swallow that error, since it is raised again
//   at the next instruction of any thread until the call has returned. The next call
//   starts afresh. The library functions whose work can run long inside C (pattern
//   matching, table.concat, table.move, table.sort) check the deadline as they go.
// - Memory: the state holds at most kLuaMemoryLimit bytes; an allocation past it
//   fails with "not enough memory" and the state stays usable.
// - No finalizers: setmetatable refuses a metatable with a __gc field (Lua runs them
//   with the deadline off). The prelude's shared metatables are protected.
// - Files: class files and modules are read as the windows read a project's files:
//   regular files only (a FIFO is refused at once, never waited on), at most
//   kMaxFileBytes, and through links only when they lead to a place inside the
//   project.
//
// Failure texts (they become the instance's error(), which the runner logs):
// "Lua is not available", "'<file>' must be a path inside the project",
// "<file> not found", "<file> cannot be read: <reason>", "<file> failed to load (fix
// it and save)", Lua's own messages with a traceback, "require: invalid module name
// '<name>'", "require: <path> not found", "require: <path> cannot be read: <reason>",
// "unknown <kind> '<name>'".
//
// Not thread-safe (but for setDeadline): one host per running scene, used on the
// simulation's thread. Its instances must be destroyed before it. Each host has a
// watchdog thread of its own that sleeps until the running call's deadline.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <orvane/script/EngineApi.h>
#include <orvane/script/Export.h>

namespace orvane {

class LuaInstance;

class ORVANE_SCRIPT_API LuaHost {
public:
    // The most memory one host's state may hold.
    static constexpr std::size_t kLuaMemoryLimit = std::size_t{256} << 20;
    static constexpr std::chrono::milliseconds kDefaultBudget{5000};
    // The largest class file or module read.
    static constexpr std::uint64_t kMaxFileBytes = std::uint64_t{4} << 20;

    // Builds the state and runs the prelude over `api`. When either fails the failure
    // is logged through api->log (level 2) and every create fails with "Lua is not
    // available" (so it does without an api). `api` must outlive the host. Files
    // resolve below `projectRoot` (the working folder when it is empty).
    LuaHost(const script::EngineApi* api, std::filesystem::path projectRoot);
    ~LuaHost();
    LuaHost(const LuaHost&) = delete;
    LuaHost& operator=(const LuaHost&) = delete;

    // An instance of the class in the project file `className` bound to `entity`
    // (kNoEntity for none); null with `error` set on failure. A class file is read
    // once; a failed one is not read again until changedFiles reports it.
    std::unique_ptr<LuaInstance> create(const std::string& className, std::uint64_t entity, std::string& error);

    // Class files whose modification time changed since they were loaded. Those
    // classes are forgotten, and so are all loaded project modules.
    std::vector<std::string> changedFiles();

    // Runs a chunk of Lua text (chunk name "=chunk") under the deadline; false with
    // `error` set on a load or run error.
    bool run(const std::string& code, std::string& error);

    // True once the current time is past the running call's deadline; after a failed
    // call, whether it ran out of time.
    bool overDeadline() const;

    // From beginStep to endStep every call shares one deadline, `budget` from
    // beginStep; calling beginStep again starts a fresh one (after the instances
    // that used the last one up were disabled). Outside a step each call gets its own.
    void beginStep();
    void endStep();

    // Moves the running call's deadline (an editor stopping a game that hangs). The
    // one call that may come from another thread; the next call arms its own.
    void setDeadline(std::chrono::steady_clock::time_point when);
    bool ready() const;

    // The time one call into Lua may take.
    void setBudget(std::chrono::milliseconds budget);
    std::chrono::milliseconds budget() const;

    const script::EngineApi* api() const;
    const std::filesystem::path& projectRoot() const;

    struct Impl;

private:
    friend class LuaInstance;
    std::unique_ptr<Impl> impl_;
};

// One behaviour object of a Lua class, bound to an entity. Each call returns true on
// success and false with error() set; a method the object lacks counts as success.
class ORVANE_SCRIPT_API LuaInstance {
public:
    ~LuaInstance();
    LuaInstance(const LuaInstance&) = delete;
    LuaInstance& operator=(const LuaInstance&) = delete;

    // start(self).
    bool start();
    // _tick(self, dt) (the prelude's timers), then update(self, dt).
    bool update(float dt);
    // onCollision(self, other); other is nil for kNoEntity.
    bool collision(std::uint64_t other);

    const std::string& error() const { return error_; }
    const std::string& className() const { return className_; }

private:
    friend class LuaHost;
    LuaInstance(LuaHost& host, int ref, std::string className);

    LuaHost* host_;
    int ref_;
    std::string className_;
    std::string error_;
};

} // namespace orvane
