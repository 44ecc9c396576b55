#pragma once

// How a failed replacement of a file is told to the user, in one wording for every
// writer of the core.

#include <filesystem>

#include <orvane/core/Error.h>

#include "platform/DurableFile.h"

namespace orvane::fs {

// The error for a failed step, naming `file` (the path the caller gave):
//   "'<file>' is not a regular file", "'<file>' is read-only",
//   "cannot create a file beside '<file>': <reason>",
//   "failed writing '<file>': <reason>" (also syncing it to the disk),
//   "cannot keep the access rights of '<file>': <reason>",
//   "cannot replace '<file>'".
Error replaceFailure(const platform::ReplaceOutcome& outcome, const std::filesystem::path& file);

} // namespace orvane::fs
