/*
 * Reads files on the condition that they lie below one project root. open() resolves the root to
 * its real path once, and each read() checks against that stored path.
 */
#include <orvane/core/ProjectFolder.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/RegularFile.h"
#include "WholeFile.h"

namespace orvane::fs {

ProjectFolder::ProjectFolder(std::string realRoot) : realRoot_(std::move(realRoot)) {}

Result<ProjectFolder> ProjectFolder::open(const std::filesystem::path& root)
{
    std::string real = platform::realPathOf(root);
    if (real.empty()) {
        return makeError("cannot open '{}': {}", root.string(), std::strerror(errno));
    }
    return ProjectFolder(std::move(real));
}

Result<std::string> ProjectFolder::read(const std::filesystem::path& file, std::uint64_t maxBytes) const
{
    bool outside = false;
    platform::RegularFile stream = platform::RegularFile::openBelow(file, realRoot_, outside);
    // This flag is tested first so that leaving the project gets its own message. The stream is
    // passed on untested, along with the size limit.
    if (outside) {
        return makeError("'{}' leads outside the project", file.string());
    }
    return readWholeFile<std::string>(stream, file, maxBytes);
}

} // namespace orvane::fs
