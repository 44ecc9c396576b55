#include <orvane/assets/AssetFileImport.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include <orvane/assets/GltfImport.h>
#include <orvane/core/ProjectPath.h>

#include "gltf/GltfUri.h"

namespace orvane {
namespace {

namespace stdfs = std::filesystem;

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

Result<void> createFolder(const stdfs::path& folder)
{
    std::error_code error;
    stdfs::create_directories(folder, error);
    if (error) {
        return makeError("cannot create '{}': {}", folder.string(), error.message());
    }
    return {};
}

// Copies without ever replacing: the copy fails when the target exists, also when it
// appeared after the free name was chosen.
std::error_code copyNew(const stdfs::path& from, const stdfs::path& to)
{
    std::error_code error;
    stdfs::copy_file(from, to, stdfs::copy_options::none, error);
    return error;
}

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

// What one model import has created so far, removed again when it fails: a model
// without its buffers would be left in the project, broken.
class Created {
public:
    // Creates the folder and its missing ancestors, remembering those it made.
    Result<void> folder(const stdfs::path& folder)
    {
        std::vector<stdfs::path> missing;
        for (stdfs::path at = folder; !at.empty() && !entryExists(at); at = at.parent_path()) {
            missing.push_back(at);
            if (at == at.parent_path()) {
                break;
            }
        }
        auto created = createFolder(folder);
        folders_.insert(folders_.end(), missing.rbegin(), missing.rend());
        return created;
    }

    void file(stdfs::path file) { files_.push_back(std::move(file)); }

    // Removes the files, then the folders deepest first; a folder that something else
    // has filled meanwhile stays.
    void undo()
    {
        std::error_code ignored;
        for (const stdfs::path& file : files_) {
            stdfs::remove(file, ignored);
        }
        for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
            stdfs::remove(*folder, ignored);
        }
        files_.clear();
        folders_.clear();
    }

private:
    std::vector<stdfs::path> files_;
    std::vector<stdfs::path> folders_; // ancestors before descendants
};

bool sameBytes(const stdfs::path& a, const stdfs::path& b)
{
    std::error_code error;
    const std::uintmax_t size = stdfs::file_size(a, error);
    if (error || stdfs::file_size(b, error) != size || error) {
        return false;
    }
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    if (!first || !second) {
        return false;
    }
    std::vector<char> bufferA(64 * 1024);
    std::vector<char> bufferB(bufferA.size());
    for (std::uintmax_t left = size; left > 0;) {
        const auto chunk = static_cast<std::streamsize>(std::min<std::uintmax_t>(left, bufferA.size()));
        if (!first.read(bufferA.data(), chunk) || !second.read(bufferB.data(), chunk) ||
            !std::equal(bufferA.begin(), bufferA.begin() + chunk, bufferB.begin())) {
            return false;
        }
        left -= static_cast<std::uintmax_t>(chunk);
    }
    return true;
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

Result<stdfs::path> importFile(const stdfs::path& source, const stdfs::path& destinationFolder)
{
    if (!isRegularFile(source)) {
        return makeError("'{}' is not a file", source.string());
    }
    if (auto created = createFolder(destinationFolder); !created) {
        return std::unexpected(created.error());
    }
    if (sameFolder(folderOf(source), destinationFolder)) {
        return source;
    }
    const stdfs::path target = freeFileName(destinationFolder, source);
    if (const std::error_code error = copyNew(source, target)) {
        return makeError("cannot copy '{}': {}", source.string(), error.message());
    }
    return target;
}

Result<stdfs::path> importModelFile(const stdfs::path& source, const stdfs::path& destinationFolder)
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
    Created created;
    const auto failed = [&created](std::unexpected<Error> error) {
        created.undo();
        return error;
    };
    if (auto made = created.folder(destinationFolder); !made) {
        return failed(std::unexpected(made.error()));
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
            if (auto made = created.folder(folder); !made) {
                return failed(std::unexpected(made.error()));
            }
        }
        model = freeFileName(folder, source);
        if (const std::error_code error = copyNew(source, model)) {
            return failed(makeError("cannot copy '{}': {}", source.string(), error.message()));
        }
        created.file(model);
    }

    for (const stdfs::path& file : files) {
        const stdfs::path from = modelFolder / file;
        const stdfs::path to = folder / file;
        if (entryExists(to)) {
            continue;
        }
        // A folder of the destination that is a link (say textures -> the user's
        // home) would carry the copy, and the folders made for it, out of the project.
        if (!staysInside(to, folder)) {
            return failed(makeError("cannot copy dependency '{}': '{}' leads outside '{}'", from.string(), to.string(),
                                    folder.string()));
        }
        static_cast<void>(created.folder(to.parent_path())); // the copy reports a folder it cannot use
        if (const std::error_code error = copyNew(from, to)) {
            return failed(makeError("cannot copy dependency '{}': {}", from.string(), error.message()));
        }
        created.file(to);
    }
    return model;
}

} // namespace orvane
