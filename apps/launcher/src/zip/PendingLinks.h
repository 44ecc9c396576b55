#pragma once

// Links found in an archive, waiting to be materialised as copies of their targets.
// A link is only ever resolved to a regular file inside the extraction's root, so a
// chain of links resolves over successive passes, one step per pass.

#include <cstdint>
#include <vector>

#include <QString>

#include <orvane/core/Error.h>
#include <orvane/core/FunctionRef.h>

namespace orvane::launcher {

struct PendingLink {
    QString linkPath;   // where the copy goes
    QString targetPath; // the link's folder joined with its target text
};

// One pass over the pending links, in order: each whose target is a regular file
// inside `root` replaces whatever file is at its own path by a copy of the target
// and leaves the list. Returns how many were copied. Every copy is paid from
// `budget` (bytes); a copy that does not fit fails with "archive expands beyond the
// allowed size", so links cannot multiply an archive's size on disk. Each copy made
// goes to `copied` with its size.
Result<std::uint32_t> resolvePendingLinks(const QString& root, std::vector<PendingLink>& pending, std::uint64_t& budget,
                                          FunctionRef<void(const QString&, std::uint64_t)> copied);

// Passes of resolvePendingLinks until none is pending, at most kMaxLinkDepth; each
// link left then is logged ("Launcher", warn) and skipped. Returns how many links
// became copies.
Result<std::uint32_t> materialiseLinks(const QString& root, std::vector<PendingLink>& pending, std::uint64_t budget,
                                       FunctionRef<void(const QString&, std::uint64_t)> copied);

} // namespace orvane::launcher
