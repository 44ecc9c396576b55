/*
 * Loads shared libraries, looks up their symbols and unloads them through the system's dynamic
 * loader.
 */
#include <orvane/core/Platform.h>

#include <dlfcn.h>

namespace orvane::platform {

Result<LibraryHandle> openLibrary(const std::filesystem::path& file)
{
    ::dlerror(); // a stale message must not be taken for this call's
    // RTLD_NOW makes an unresolved function fail here rather than at its first call; RTLD_LOCAL
    // keeps the symbols from libraries loaded later.
    LibraryHandle library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* text = ::dlerror();
        return makeError("{}", text != nullptr ? text : "unknown error");
    }
    return library;
}

void* librarySymbol(LibraryHandle library, const char* name)
{
    return library != nullptr && name != nullptr ? ::dlsym(library, name) : nullptr;
}

void closeLibrary(LibraryHandle library)
{
    if (library != nullptr) {
        ::dlclose(library);
    }
}

} // namespace orvane::platform
