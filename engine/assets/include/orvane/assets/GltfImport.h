#pragma once

// glTF 2.0 import (.gltf text files and .glb binaries) into an ImportedModel,
// and the list of files a glTF model names.
//
// Buffers and images are read only from the model's own folder and below: a URI
// with a scheme, an absolute path or one that climbs above the folder, by ".." or
// through a symbolic link, is refused (a load error for a buffer, a warning for an
// image). Problems that do not stop the import become lines in
// ImportedModel::warnings; only a file that cannot be loaded is an error, and then
// no partial model is returned. Nothing is logged and no exception escapes.
//
// Thread-safe: every call works on its own data, so imports may run on several
// threads at once.

#include <cstdint>
#include <filesystem>
#include <vector>

#include <orvane/assets/Export.h>
#include <orvane/assets/ImportedModel.h>
#include <orvane/core/Error.h>

namespace orvane {

// Errors read "cannot read glTF '<file>': <reason>", "cannot load buffers of
// '<file>': <reason>" or "'<file>' failed glTF validation: <reason>".
ORVANE_ASSETS_API Result<ImportedModel> importGltf(const std::filesystem::path& file);

// The same from a file's bytes already in memory; `file` names it in messages
// and gives the folder that relative URIs start from.
ORVANE_ASSETS_API Result<ImportedModel> importGltf(std::vector<std::uint8_t> bytes, const std::filesystem::path& file);

// The external files the model refers to, as written (normally relative to its
// folder), percent-decoded and with "\" read as "/" the way importGltf reads them:
// first the buffers', then the images' URIs, in file order, duplicates kept. Data
// URIs and URIs containing "://" are left out. The model is parsed but none of
// these files is opened; the error is the parse error of importGltf.
ORVANE_ASSETS_API Result<std::vector<std::filesystem::path>> gltfDependencies(const std::filesystem::path& file);

} // namespace orvane
