#pragma once

// A folder below a root folder, opened so that a symbolic link planted inside the
// root can never redirect a write elsewhere. Projects come from other people: a
// project that ships "Saved/x -> /home/user" must not make the engine write into the
// user's home. The root itself may be reached through a link (the user chose it);
// below it every component is opened relative to its parent without following links
// and checked on the open handle, so a link on the way fails the open. Files are
// replaced through a temporary file beside them and a rename, which replaces a link
// standing at the name instead of writing through it; a replaced file keeps its
// owner, group and rights. Files are read only when they are regular files of the
// folder itself, never through a link at their name.
//
// Owns one open handle of the operating system; movable, not copyable. One object
// must not be used from two threads at once.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include <orvane/core/Error.h>
#include <orvane/core/Export.h>
#include <orvane/core/PendingReplacement.h>

namespace orvane::fs {

class ORVANE_CORE_API ConfinedFolder {
public:
    // Opens `relative` (no "..", not absolute; empty: the root itself) below `root`,
    // creating missing folders when `create` is set. Errors: "'<path>' is a link or
    // not a folder", "'<path>' climbs out of '<root>'", "cannot open '<path>': <reason>",
    // "cannot create '<path>': <reason>".
    static Result<ConfinedFolder> open(const std::filesystem::path& root, const std::filesystem::path& relative,
                                       bool create);

    ConfinedFolder(ConfinedFolder&& other) noexcept;
    ConfinedFolder& operator=(ConfinedFolder&& other) noexcept;
    ConfinedFolder(const ConfinedFolder&) = delete;
    ConfinedFolder& operator=(const ConfinedFolder&) = delete;
    ~ConfinedFolder();

    // The folder's path as it was opened (for messages; the handle is what counts).
    const std::filesystem::path& path() const { return path_; }
    // The open handle (a descriptor), for calls relative to the folder.
    int handle() const { return handle_; }

    // Whether `name` in this folder is a regular file (not a link) holding exactly
    // `data`.
    bool holds(std::string_view name, std::span<const std::byte> data) const;

    // Writes `data` to a new file beside `name` under a unique name (created
    // exclusively: nothing found there is opened or followed), makes it durable and
    // renames it over `name`: a link at `name` is replaced, not written through. A
    // replaced file's access rights (its bits and access list), extended attributes,
    // owner and group carry over (where the system lets this user keep them; an access
    // list the system will not set leaves bits that give no one more than it did).
    // Refused without writing: a FIFO, device or socket at `name` ("'<path>' is not a
    // regular file") and a file that may not be written ("'<path>' is read-only").
    // Other errors: "cannot create a file beside '<path>': <reason>", "failed writing
    // '<path>': <reason>" (a full disk, a file-size limit), "cannot keep the access
    // rights of '<path>': <reason>", "cannot replace '<path>'"; the new file does not
    // stay behind.
    Result<void> replaceFile(std::string_view name, std::span<const std::byte> data) const;

    // The same replacement for data that arrives in pieces: the new file is made now
    // (refused like replaceFile, before anything is created), filled by write and put
    // in place by commit. Errors: "'<path>' is not a regular file", "'<path>' is
    // read-only", "cannot create a file beside '<path>': <reason>".
    // The new file is called "<name>.tmp." and six letters or digits. A caller that
    // must later tell its own unfinished files from the user's (a download a crash cut
    // short) gives a `temporaryPrefix` of its own, such as a hidden name with the
    // program's name in it: the new file is then "<prefix><name>." and six letters or
    // digits, `name` cut so that prefix and name take at most 200 bytes.
    Result<PendingReplacement> beginReplace(std::string_view name, std::string_view temporaryPrefix = {}) const;

    // The whole regular file `name` of this folder, at most `maxBytes`. A link at
    // `name` is not followed and a FIFO, device or socket is never opened (both
    // "cannot open '<path>' for reading", as for a missing file); the entry is looked
    // at first and the open must reach that same file, so no /proc is needed. A
    // regular file the system refuses to open is "cannot open '<path>' for reading:
    // <reason>" (no permission, no descriptors left). Errors otherwise: "'<path>' is
    // too large (<size> bytes, at most <maxBytes>)", "failed reading '<path>'".
    Result<std::string> readFile(std::string_view name, std::uint64_t maxBytes) const;

    // Renames `from` to `to` within this folder; whatever stands at `to` (a link
    // included) is replaced, never followed. Error: "cannot rename '<from path>' to
    // '<to>': <reason>".
    Result<void> renameFile(std::string_view from, std::string_view to) const;

    // Writes `data` as the new file `name`, never replacing anything: refused with
    // "'<path>' already exists" when any entry (a link included) stands at the name,
    // also one made while the file is written. Other errors as replaceFile's.
    Result<void> createFile(std::string_view name, std::span<const std::byte> data) const;

    // Moves the entry `name` (a file, folder or link; a link is moved itself) to
    // `newName` in `destination`, never replacing anything there. Errors: "'<new
    // path>' already exists", "cannot move '<path>' to '<new path>': <reason>" (also
    // between file systems: nothing is copied).
    Result<void> moveTo(std::string_view name, const ConfinedFolder& destination, std::string_view newName) const;

    // Removes the entry `name`: a file, a link (never what it leads to) or an empty
    // folder. Error: "cannot remove '<path>': <reason>".
    Result<void> remove(std::string_view name) const;

private:
    ConfinedFolder(int handle, std::filesystem::path path);

    int handle_ = -1;
    std::filesystem::path path_;
};

} // namespace orvane::fs
