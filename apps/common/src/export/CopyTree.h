#pragma once

// Copies a folder tree for the game export. Each entry's relative path is taken
// lexically from the walked path (never through link resolution), links are copied
// as links and folder links are not descended into, so whatever the tree holds, the
// copy writes only below `to`. Entries that are neither file, folder nor link
// (pipes, sockets, devices) are left out: each is logged as a warning and, when the
// caller asks, listed with the reason. Errors:
//   "cannot create {to}: {reason}"   "cannot copy {entry}: {reason}"
//   "cannot read {from}: {reason}"
// Not thread-safe for overlapping targets.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <orvane/appcommon/Export.h>
#include <orvane/core/Error.h>

namespace orvane::app {

// Returns true for an entry (given relative to `from`) to leave out; a folder left
// out is not descended into.
using CopyFilter = std::function<bool(const std::filesystem::path& relative)>;

// An entry the copy left out without a filter asking: where it is (relative to the
// copied folder) and what kind of entry it is ("a named pipe", "a socket", ...).
struct LeftOutEntry {
    std::filesystem::path relative;
    std::string kind;
};

// `leftOut`, when given, is appended to.
ORVANE_APPCOMMON_API Result<void> copyTree(const std::filesystem::path& from, const std::filesystem::path& to,
                                           const CopyFilter& filter, std::vector<LeftOutEntry>* leftOut = nullptr);

} // namespace orvane::app
