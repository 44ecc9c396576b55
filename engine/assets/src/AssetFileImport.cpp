#include <orvane/assets/AssetFileImport.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include <orvane/assets/GltfImport.h>
#include <orvane/core/ConfinedFolder.h>
#include <orvane/core/FileReader.h>
#include <orvane/core/ProjectPath.h>

namespace orvane {
namespace {

namespace stdfs = std::filesystem;

// Pieces a copy reads and writes at a time.
constexpr std::size_t kCopyChunk = std::size_t(1) << 20;

bool isRegularFile(const stdfs::path& file)
{
    std::error_code error;
    return stdfs::is_regular_file(file, error);
}

// Any entry, a dangling symbolic link included; one whose status cannot be read counts as absent.
bool entryExists(const stdfs::path& path)
{
    std::error_code error;
    return stdfs::exists(stdfs::symlink_status(path, error));
}

// The folder a path's file lies in, "." for a bare file name.
stdfs::path folderOf(const stdfs::path& file)
{
    stdfs::path folder = file.parent_path();
    return folder.empty() ? stdfs::path(".") : folder;
}

bool sameFolder(const stdfs::path& a, const stdfs::path& b)
{
    std::error_code error;
    return stdfs::equivalent(a, b, error) && !error;
}

// "<stem><extension>" if free, else "<stem>_1<extension>", "<stem>_2<extension>", ...
stdfs::path freeName(const stdfs::path& folder, const std::string& stem, const std::string& extension)
{
    stdfs::path candidate = folder / (stem + extension);
    for (std::uint64_t counter = 1; entryExists(candidate); ++counter) {
        candidate = folder / fmt::format("{}_{}{}", stem, counter, extension);
    }
    return candidate;
}

stdfs::path freeFileName(const stdfs::path& folder, const stdfs::path& source)
{
    const stdfs::path name = source.filename();
    return freeName(folder, name.stem().string(), name.extension().string());
}

// Why a source cannot be copied before anything is opened: missing, or not a file.
std::string unreadableReason(const stdfs::path& source)
{
    return entryExists(source) ? "not a regular file"
                               : std::make_error_code(std::errc::no_such_file_or_directory).message();
}

// The folders of the project that imports write into. Every folder is opened from the
// project's root without following links, so a folder that is a link (say Content
// pointing at the user's home), or is swapped for one during the import, fails the
// copy instead of carrying it out of the project; a link at a file's name is never
// written through, since copies are new files that replace nothing.
class ProjectFolders {
public:
    explicit ProjectFolders(const stdfs::path& projectRoot)
    {
        std::error_code error;
        root_ = stdfs::weakly_canonical(projectRoot, error);
        if (error) {
            root_ = projectRoot;
        }
    }

    // The folder below the root, missing folders created (and remembered, so that a
    // failed import removes them again). A folder reached through a link to another
    // folder of the project is opened where it leads. Errors: "'<folder>' leads
    // outside the project", and ConfinedFolder::open's ("'<path>' is a link or not a
    // folder" for a file on the way or a link swapped in meanwhile).
    Result<fs::ConfinedFolder> open(const stdfs::path& folder)
    {
        const Result<stdfs::path> resolved = resolveInsideProject(root_, folder);
        if (!resolved) {
            return std::unexpected(resolved.error());
        }
        const stdfs::path relative = resolved->lexically_relative(root_);
        std::vector<stdfs::path> missing;
        for (stdfs::path at = relative; !at.empty() && at != "." && !entryExists(root_ / at); at = at.parent_path()) {
            missing.push_back(at);
        }
        Result<fs::ConfinedFolder> opened = fs::ConfinedFolder::open(root_, relative, /*create=*/true);
        folders_.insert(folders_.end(), missing.rbegin(), missing.rend());
        return opened;
    }

    // Copies the regular file `source` (links followed: it is the user's choice) to
    // the new file `name` of `folder`. Errors: the reader's, the writer's, "'<file>'
    // already exists" for a name taken meanwhile.
    Result<void> copyNew(const stdfs::path& source, const fs::ConfinedFolder& folder, const std::string& name)
    {
        Result<fs::FileReader> reader = fs::FileReader::open(source);
        if (!reader) {
            return std::unexpected(reader.error());
        }
        Result<fs::PendingReplacement> copy = folder.beginReplace(name);
        if (!copy) {
            return std::unexpected(copy.error());
        }
        std::vector<char> buffer(kCopyChunk);
        for (std::uint64_t offset = 0;;) {
            const Result<std::size_t> read = reader->read(offset, buffer);
            if (!read) {
                return std::unexpected(read.error());
            }
            if (*read == 0) {
                break;
            }
            if (auto written = copy->write(std::as_bytes(std::span(buffer.data(), *read))); !written) {
                return written;
            }
            offset += *read;
        }
        if (auto committed = copy->commitNew(); !committed) {
            return committed;
        }
        files_.push_back({folder.path().lexically_relative(root_), name});
        return {};
    }

    // Removes the files copied and then the folders made, deepest first; a folder that
    // something else has filled meanwhile stays.
    void undo()
    {
        for (const Made& file : files_) {
            if (auto folder = fs::ConfinedFolder::open(root_, file.folder, /*create=*/false)) {
                static_cast<void>(folder->remove(file.name));
            }
        }
        for (auto made = folders_.rbegin(); made != folders_.rend(); ++made) {
            if (auto parent = fs::ConfinedFolder::open(root_, made->parent_path(), /*create=*/false)) {
                static_cast<void>(parent->remove(made->filename().string()));
            }
        }
        files_.clear();
        folders_.clear();
    }

private:
    struct Made {
        stdfs::path folder; // relative to the root
        std::string name;
    };

    stdfs::path root_;
    std::vector<Made> files_;
    std::vector<stdfs::path> folders_; // relative to the root, ancestors first
};

// The model's references that may be copied, lexically normalised and relative to the
// model's folder. Absolute and climbing references name files that are not the
// model's to bring along; a reference that reaches outside through a symbolic link
// would copy some other file of the user's into the project.
std::vector<stdfs::path> copyableReferences(const std::vector<stdfs::path>& references, const stdfs::path& modelFolder)
{
    std::vector<stdfs::path> copyable;
    for (const stdfs::path& reference : references) {
        stdfs::path normal = reference.lexically_normal();
        if (normal.has_root_name() || normal.has_root_directory() || (!normal.empty() && *normal.begin() == "..")) {
            continue;
        }
        if (!staysInside(modelFolder / normal, modelFolder)) {
            continue;
        }
        copyable.push_back(std::move(normal));
    }
    return copyable;
}

// Whether the two files hold the same bytes, read as regular files only (a FIFO
// planted in the project never blocks the comparison).
bool sameBytes(const stdfs::path& a, const stdfs::path& b)
{
    Result<fs::FileReader> first = fs::FileReader::open(a);
    Result<fs::FileReader> second = fs::FileReader::open(b);
    if (!first || !second) {
        return false;
    }
    std::vector<char> bufferA(64 * 1024);
    std::vector<char> bufferB(bufferA.size());
    for (std::uint64_t offset = 0;;) {
        const Result<std::size_t> readA = first->read(offset, bufferA);
        const Result<std::size_t> readB = second->read(offset, bufferB);
        if (!readA || !readB || *readA != *readB ||
            !std::equal(bufferA.begin(), bufferA.begin() + static_cast<std::ptrdiff_t>(*readA), bufferB.begin())) {
            return false;
        }
        if (*readA == 0) {
            return true;
        }
        offset += *readA;
    }
}

// A referenced file that the destination already holds with other content: the
// copied model would silently load that file instead of its own.
bool takenByOtherFile(const stdfs::path& from, const stdfs::path& to)
{
    return entryExists(to) && isRegularFile(from) && !sameBytes(from, to);
}

} // namespace

bool isModelFile(const stdfs::path& file)
{
    std::string extension = file.filename().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return extension == ".gltf" || extension == ".glb";
}

Result<void> copyNewFile(const stdfs::path& source, const stdfs::path& projectRoot, const stdfs::path& target)
{
    ProjectFolders project(projectRoot);
    const Result<fs::ConfinedFolder> folder = project.open(target.parent_path());
    if (!folder) {
        return std::unexpected(folder.error());
    }
    return project.copyNew(source, *folder, target.filename().string());
}

Result<stdfs::path> importFile(const stdfs::path& source, const stdfs::path& projectRoot,
                               const stdfs::path& destinationFolder)
{
    if (!isRegularFile(source)) {
        return makeError("'{}' is not a file", source.string());
    }
    ProjectFolders project(projectRoot);
    const Result<fs::ConfinedFolder> folder = project.open(destinationFolder);
    if (!folder) {
        return std::unexpected(folder.error());
    }
    if (sameFolder(folderOf(source), destinationFolder)) {
        return source;
    }
    const stdfs::path target = freeFileName(destinationFolder, source);
    if (auto copied = project.copyNew(source, *folder, target.filename().string()); !copied) {
        return makeError("cannot copy '{}': {}", source.string(), copied.error().message);
    }
    return target;
}

Result<stdfs::path> importModelFile(const stdfs::path& source, const stdfs::path& projectRoot,
                                    const stdfs::path& destinationFolder)
{
    if (!isRegularFile(source)) {
        return makeError("'{}' is not a file", source.string());
    }
    if (!isModelFile(source)) {
        return makeError("'{}' is not a glTF model (.gltf/.glb)", source.filename().string());
    }
    auto references = gltfDependencies(source);
    if (!references) {
        return std::unexpected(references.error());
    }
    ProjectFolders project(projectRoot);
    const auto failed = [&project](Error error) {
        project.undo();
        return std::unexpected(std::move(error));
    };
    Result<fs::ConfinedFolder> destination = project.open(destinationFolder);
    if (!destination) {
        return failed(destination.error());
    }

    const stdfs::path modelFolder = source.parent_path();
    const std::vector<stdfs::path> files = copyableReferences(*references, folderOf(source));
    stdfs::path folder = destinationFolder;
    stdfs::path model = destinationFolder / source.filename();
    if (!sameFolder(folderOf(source), destinationFolder)) {
        const bool clash = std::any_of(files.begin(), files.end(), [&](const stdfs::path& file) {
            return takenByOtherFile(modelFolder / file, destinationFolder / file);
        });
        if (clash) {
            folder = freeName(destinationFolder, source.stem().string(), "");
            destination = project.open(folder);
            if (!destination) {
                return failed(destination.error());
            }
        }
        model = freeFileName(folder, source);
        if (auto copied = project.copyNew(source, *destination, model.filename().string()); !copied) {
            return failed(makeError("cannot copy '{}': {}", source.string(), copied.error().message).error());
        }
    }

    for (const stdfs::path& file : files) {
        const stdfs::path from = modelFolder / file;
        const stdfs::path to = folder / file;
        if (entryExists(to)) {
            continue;
        }
        if (!isRegularFile(from)) {
            return failed(makeError("cannot copy dependency '{}': {}", from.string(), unreadableReason(from)).error());
        }
        const Result<fs::ConfinedFolder> target = project.open(to.parent_path());
        Result<void> copied = target ? project.copyNew(from, *target, to.filename().string())
                                     : Result<void>(std::unexpected(target.error()));
        if (!copied) {
            return failed(makeError("cannot copy dependency '{}': {}", from.string(), copied.error().message).error());
        }
    }
    return model;
}

} // namespace orvane
