#include <orvane/core/FileSystem.h>

#include <limits>
#include <system_error>

#include <orvane/core/ConfinedFolder.h>
#include <orvane/core/ProjectFolder.h>
#include <orvane/core/ProjectPath.h>

#include "platform/DurableFile.h"
#include "platform/RegularFile.h"
#include "ReplaceFailure.h"
#include "WholeFile.h"

namespace orvane::fs {
namespace {

constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

// Replaces `name` in the open folder and words a failure for the user, naming `file`
// (the path the caller gave).
Result<void> replaceIn(const ConfinedFolder& folder, const std::filesystem::path& name,
                       const std::filesystem::path& file, std::span<const std::uint8_t> data,
                       platform::NewFileRights rights)
{
    const platform::ReplaceOutcome replaced =
        platform::replaceInFolder(folder.handle(), name.string(), std::as_bytes(data), rights);
    if (replaced.done()) {
        return {};
    }
    return std::unexpected(replaceFailure(replaced, file));
}

// The folder that holds `file`, opened as the user named it (links followed).
Result<ConfinedFolder> openParent(const std::filesystem::path& file)
{
    const std::filesystem::path parent = file.parent_path();
    return ConfinedFolder::open(parent.empty() ? std::filesystem::path(".") : parent, {}, /*create=*/false);
}

template <typename Container>
Result<Container> readFileAt(const std::filesystem::path& file, std::uint64_t maxBytes)
{
    // Only regular files: a folder, FIFO, device or socket is refused like a missing
    // file, without blocking, since projects and their files come from other people.
    platform::RegularFile stream(file);
    return readWholeFile<Container>(stream, file, maxBytes);
}

} // namespace

Result<std::string> readTextFile(const std::filesystem::path& file)
{
    return readFileAt<std::string>(file, kNoLimit);
}

Result<std::vector<std::uint8_t>> readBinaryFile(const std::filesystem::path& file)
{
    return readFileAt<std::vector<std::uint8_t>>(file, kNoLimit);
}

Result<std::string> readTextFile(const std::filesystem::path& file, std::uint64_t maxBytes)
{
    return readFileAt<std::string>(file, maxBytes);
}

Result<std::vector<std::uint8_t>> readBinaryFile(const std::filesystem::path& file, std::uint64_t maxBytes)
{
    return readFileAt<std::vector<std::uint8_t>>(file, maxBytes);
}

Result<std::string> readProjectFile(const std::filesystem::path& projectRoot, const std::filesystem::path& file,
                                    std::uint64_t maxBytes)
{
    const Result<ProjectFolder> project = ProjectFolder::open(projectRoot);
    if (!project) {
        return makeError("cannot open '{}' for reading", file.string());
    }
    return project->read(file, maxBytes);
}

Result<void> writeFileAtomic(const std::filesystem::path& file, std::span<const std::uint8_t> data)
{
    const std::filesystem::path parent = file.parent_path();
    if (!parent.empty()) {
        std::error_code error;
        std::filesystem::create_directories(parent, error);
        if (error) {
            return makeError("cannot create directory '{}': {}", parent.string(), error.message());
        }
    }
    const Result<ConfinedFolder> folder = openParent(file);
    if (!folder) {
        return std::unexpected(folder.error());
    }
    return replaceIn(*folder, file.filename(), file, data, platform::NewFileRights::LikeTarget);
}

Result<void> writePrivateFileAtomic(const std::filesystem::path& file, std::span<const std::uint8_t> data)
{
    const Result<ConfinedFolder> folder = openParent(file);
    if (!folder) {
        return makeError("cannot write '{}'", file.string());
    }
    return replaceIn(*folder, file.filename(), file, data, platform::NewFileRights::OwnerOnly);
}

Result<void> writeTextFileAtomic(const std::filesystem::path& file, std::string_view text)
{
    return writeFileAtomic(file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Result<void> writeProjectFile(const std::filesystem::path& projectRoot, const std::filesystem::path& file,
                              std::string_view text, LinkAtFile link)
{
    Result<std::filesystem::path> target;
    if (link == LinkAtFile::Replace) {
        const Result<std::filesystem::path> folder = resolveInsideProject(projectRoot, file.parent_path());
        target = folder ? Result<std::filesystem::path>(*folder / file.filename())
                        : makeError("'{}' leads outside the project", file.string());
    } else {
        target = resolveInsideProject(projectRoot, file);
    }
    if (!target) {
        return std::unexpected(target.error());
    }
    // The check above looked at paths; the write goes through folders opened one by
    // one from the project's root without following links, so a folder swapped for a
    // link since then fails the open instead of carrying the file out of the project.
    std::error_code error;
    const std::filesystem::path root = std::filesystem::weakly_canonical(projectRoot, error);
    if (error) {
        return makeError("cannot open '{}': {}", projectRoot.string(), error.message());
    }
    const Result<ConfinedFolder> folder =
        ConfinedFolder::open(root, target->parent_path().lexically_relative(root), /*create=*/true);
    if (!folder) {
        return std::unexpected(folder.error());
    }
    return replaceIn(*folder, target->filename(), file,
                     std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                     platform::NewFileRights::LikeTarget);
}

} // namespace orvane::fs
