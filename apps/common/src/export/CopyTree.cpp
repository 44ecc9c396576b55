/*
 * Copies a folder tree entry by entry, recreating links as links instead of copying what they
 * point to. A filter can leave out files or whole folders, and special entries such as pipes are
 * skipped, logged and reported to the caller. The first error ends the copy, and what was copied
 * by then stays in place.
 */
#include "CopyTree.h"

#include <system_error>

#include <orvane/core/Log.h>

namespace orvane::app {
namespace {

const char* entryKind(const std::filesystem::file_status& status)
{
    switch (status.type()) {
    case std::filesystem::file_type::fifo:
        return "a named pipe";
    case std::filesystem::file_type::socket:
        return "a socket";
    case std::filesystem::file_type::block:
        return "a block device";
    case std::filesystem::file_type::character:
        return "a character device";
    default:
        return "neither a file, a folder nor a link";
    }
}

} // namespace

Result<void> copyTree(const std::filesystem::path& from, const std::filesystem::path& to, const CopyFilter& filter,
                      std::vector<LeftOutEntry>* leftOut)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(to, error);
    if (error) {
        return makeError("cannot create {}: {}", to.string(), error.message());
    }
    // Without skip_permission_denied, an unreadable folder is an error, so a copy with parts
    // missing is not reported as complete.
    fs::recursive_directory_iterator walk(from, fs::directory_options::none, error);
    const fs::recursive_directory_iterator end;
    for (; !error && walk != end; walk.increment(error)) {
        const fs::directory_entry& entry = *walk;
        // The walk yields from/<relative>; taking it apart lexically means no link on
        // the way can point the copy somewhere else.
        const fs::path relative = entry.path().lexically_relative(from);
        if (relative.empty() || *relative.begin() == "..") {
            return makeError("cannot copy {}: not inside {}", entry.path().string(), from.string());
        }
        std::error_code typeError;
        // Looks at the entry itself: a plain status() would follow a link and report its target's
        // type.
        const fs::file_status status = entry.symlink_status(typeError);
        if (typeError) {
            return makeError("cannot copy {}: {}", entry.path().string(), typeError.message());
        }
        if (filter && filter(relative)) {
            if (fs::is_directory(status)) {
                // Without this the walk would still enter the folder and offer its contents to the
                // filter one by one.
                walk.disable_recursion_pending();
            }
            continue;
        }
        // With `from` "/p" and `to` "/out", "/p/a/b.txt" becomes "/out/a/b.txt".
        const fs::path target = to / relative;
        std::error_code copyError;
        if (fs::is_symlink(status)) {
            // Unlike the file copy below, this does not overwrite: an entry already at the target
            // ends the copy with an error.
            fs::copy_symlink(entry.path(), target, copyError);
        } else if (fs::is_directory(status)) {
            // The walk yields a folder before its contents, so the parent exists when they are
            // copied, and empty folders are kept.
            fs::create_directories(target, copyError);
        } else if (fs::is_regular_file(status)) {
            fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing, copyError);
        } else {
            const char* kind = entryKind(status);
            log::warn("Export", "left out {}: {}", entry.path().string(), kind);
            if (leftOut != nullptr) {
                leftOut->push_back({relative, kind});
            }
            continue;
        }
        if (copyError) {
            return makeError("cannot copy {}: {}", entry.path().string(), copyError.message());
        }
    }
    // A failed step also ends the loop, so only this check tells a broken walk from a finished
    // one.
    if (error) {
        return makeError("cannot read {}: {}", from.string(), error.message());
    }
    return {};
}

} // namespace orvane::app
