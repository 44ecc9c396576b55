#pragma once

// Turns a file reference taken from project data (a scene field, an asset file)
// into a path inside the project folder. References come from files that other
// people write, so a reference may only name something below the project folder:
// empty references, absolute ones and ones that climb above the folder with ".."
// are refused. That check is lexical; staysInside below asks the disk where a
// path really leads, for writes that a linked folder would carry elsewhere.
// Safe from any thread.

#include <filesystem>
#include <string_view>

#include <orvane/core/Error.h>
#include <orvane/core/Export.h>

namespace orvane {

// The project folder joined with the lexically normalised reference. Errors, with
// `label` (usually the reference itself) in the placeholder:
//   "asset reference '{}' is empty"
//   "asset reference '{}' must be relative to the project"  (a root name, a leading
//                                                            separator, or ".." first
//                                                            after normalisation)
//   "no project root set to resolve '{}'"                    (empty projectRoot)
ORVANE_CORE_API Result<std::filesystem::path> resolveProjectPath(const std::filesystem::path& projectRoot,
                                                                 std::string_view reference, std::string_view label);

// The same with the reference as its own label.
ORVANE_CORE_API Result<std::filesystem::path> resolveProjectPath(const std::filesystem::path& projectRoot,
                                                                 std::string_view reference);

// True when `file`, with every symbolic link on its way followed, lies inside
// `folder` (also resolved; empty stands for the working folder), compared by whole
// components. Parts that do not exist yet are taken as written. A path that cannot
// be resolved is not inside.
ORVANE_CORE_API bool staysInside(const std::filesystem::path& file, const std::filesystem::path& folder);

// Where `file` really leads, resolved as staysInside resolves it, when that lies
// inside the project folder `projectRoot`; else "'<file>' leads outside the project".
// A write that must stay in a project goes to this path: a link to another file of
// the project is written through to that file, a link leading elsewhere is refused.
ORVANE_CORE_API Result<std::filesystem::path> resolveInsideProject(const std::filesystem::path& projectRoot,
                                                                   const std::filesystem::path& file);

} // namespace orvane
