#pragma once

// The engine's only window onto the operating system. Everything that differs
// between platforms is declared here and implemented in src/platform/; no other
// code includes a platform header.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <orvane/core/Error.h>
#include <orvane/core/Export.h>

namespace orvane::platform {

// Full path of the running executable (not of a library); empty when unknown.
ORVANE_CORE_API std::filesystem::path executablePath();

// The variable's value (UTF-8) when it is set, even when empty; nullopt when unset.
ORVANE_CORE_API std::optional<std::string> environmentVariable(std::string_view name);
ORVANE_CORE_API void setEnvironmentVariable(std::string_view name, std::string_view value);
ORVANE_CORE_API void unsetEnvironmentVariable(std::string_view name);

// Whether standard error is a terminal (not a file, a pipe or closed).
ORVANE_CORE_API bool standardErrorIsTerminal();

// Operating-system id of the calling thread.
ORVANE_CORE_API std::uint32_t currentThreadId();

// Seconds since 1970 as local calendar time; nullopt when the conversion fails.
ORVANE_CORE_API std::optional<std::tm> localTime(std::int64_t secondsSince1970);

// Fills the buffer from the system's cryptographic random source; false on failure.
ORVANE_CORE_API bool secureRandomBytes(std::span<std::byte> buffer);

// Makes a write past the process's file-size limit (ulimit -f) fail like a full disk,
// with its reason ("File too large"), instead of ending the process with everything
// the user had not saved: the system's signal for it is ignored from now on, in the
// whole process and the programs it starts. Every program calls it as it starts.
ORVANE_CORE_API void failWritesPastFileSizeLimit();

// Operating-system id of the calling process.
ORVANE_CORE_API std::uint32_t currentProcessId();

// Whether a process with this id exists (also one of another user). Id 0 and ids the
// system cannot hold are never alive. An id may be reused once its process has ended.
ORVANE_CORE_API bool processAlive(std::uint64_t processId);

// A shared library loaded into the process; null means none.
using LibraryHandle = void*;

// Loads a shared library and binds all of its symbols at once, keeping them out of
// the global scope (another library loaded later never binds to them). Loading runs
// the library's initialisers: only for code this program built or trusts. The error
// is the system's text.
ORVANE_CORE_API Result<LibraryHandle> openLibrary(const std::filesystem::path& file);

// The address of an exported symbol of the library; null when it has none.
ORVANE_CORE_API void* librarySymbol(LibraryHandle library, const char* name);

// Drops one load of the library; the system unloads it with its last load.
ORVANE_CORE_API void closeLibrary(LibraryHandle library);

} // namespace orvane::platform
