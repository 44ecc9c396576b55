#pragma once

// Bringing files from anywhere on disk into a project folder: a plain copy under
// a name that overwrites nothing ("rock.png", then "rock_1.png", "rock_2.png"),
// and glTF models together with the external buffers and images they name, so
// that the copy still finds them. Bytes are copied unchanged and a model's
// references are never rewritten.
//
// The destination lies in a project: every folder written into is opened from the
// project's root without following links (a link to another folder of the project
// is opened where it leads), so a folder that leads out of the project, or is
// swapped for a link during the import, fails it and nothing lands outside.
//
// Nothing is overwritten: an entry of any kind at a name counts as taken, and a
// copy is a new file that fails rather than replace one that appeared meanwhile. A
// model import that fails removes the files it copied and the folders it created,
// within folders opened the same way, so no model is left without its buffers; files
// that were there before stay. Sources are read as regular files only. Nothing is
// logged; the caller reports the error. Returned paths are built from the
// destination folder as passed in.
//
// Stateless and safe from any thread; two imports into one folder at the same
// moment may pick the same free name, and the later copy then fails.

#include <filesystem>

#include <orvane/assets/Export.h>
#include <orvane/core/Error.h>

namespace orvane {

// True when the file name's extension is ".gltf" or ".glb", ASCII case ignored.
// The file need not exist.
ORVANE_ASSETS_API bool isModelFile(const std::filesystem::path& file);

// Copies the regular file `source` (links followed) to the new file `target` of the
// project at `projectRoot`, whose folders are opened as for an import; never replaces
// anything at `target`. Errors: the folder errors below, the reader's, "'<target>'
// already exists", the writer's.
ORVANE_ASSETS_API Result<void> copyNewFile(const std::filesystem::path& source,
                                           const std::filesystem::path& projectRoot,
                                           const std::filesystem::path& target);

// Copies one regular file into `destinationFolder` of the project at `projectRoot`
// (created with its ancestors when missing) and returns the copy's path, or the
// source itself when it already lies in that folder. Errors: "'<source>' is not a
// file", "'<folder>' leads outside the project", "'<path>' is a link or not a
// folder", "cannot create '<path>': <reason>", "cannot copy '<source>': <reason>".
ORVANE_ASSETS_API Result<std::filesystem::path> importFile(const std::filesystem::path& source,
                                                           const std::filesystem::path& projectRoot,
                                                           const std::filesystem::path& destinationFolder);

// Copies a .gltf/.glb model under a free name and every buffer and image file it
// references to the same relative place below the folder, under their own names.
// References are read as the importer reads them: percent-decoded, with "\" as a
// folder separator.
// References that are absolute, climb out of the model's folder with "..", are
// data URIs, carry a scheme, or lead out of the model's folder through a symbolic
// link are not copied. A referenced file that already exists at its destination
// with the same bytes is reused; when one exists with other content, the model and
// all its files go into a new sub-folder named after the model ("car", "car_1", ...)
// instead, so neither model ever loads the other's data. A model that already lies
// in the folder is not copied; its files are completed in place. Returns the
// model's path. Errors: "'<source>' is not a file", "'<name>' is not a glTF model
// (.gltf/.glb)", the parse error of gltfDependencies, the folder errors of
// importFile, "cannot copy '<source>': <reason>", "cannot copy dependency '<file>':
// <reason>" (the import stops at the first one).
ORVANE_ASSETS_API Result<std::filesystem::path> importModelFile(const std::filesystem::path& source,
                                                                const std::filesystem::path& projectRoot,
                                                                const std::filesystem::path& destinationFolder);

} // namespace orvane
