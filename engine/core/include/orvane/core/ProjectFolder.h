#pragma once

// Reads the files of one project as the windows and games read them, with the
// project's root resolved once for all of them (a game run reads every module and
// class file through one). Each file is checked on the file actually reached, not on
// its path: it is reached without being opened (no device's open runs, no FIFO
// waits), the place the system reached is compared with the project's real root, and
// only then is that very file opened for reading. A link inside the project may lead
// to another file of the project; a link, or a folder swapped for one meanwhile, that
// leads elsewhere is refused. Where a file lies is read from /proc; a process without
// /proc walks the path one folder at a time, following links itself.
//
// Holds no open handle; copyable. Safe to use from several threads at once.

#include <cstdint>
#include <filesystem>
#include <string>

#include <orvane/core/Error.h>
#include <orvane/core/Export.h>

namespace orvane::fs {

class ORVANE_CORE_API ProjectFolder {
public:
    // The project folder `root` (links followed) as the disk names it now. Error:
    // "cannot open '<root>': <reason>".
    static Result<ProjectFolder> open(const std::filesystem::path& root);

    // The whole file `file` (a path below the root, or one whose links lead below it).
    // Errors: "'<file>' leads outside the project"; "cannot open '<file>' for
    // reading" (missing, unreadable, or not a regular file, which is never opened);
    // "'<file>' is too large (<size> bytes, at most <maxBytes>)"; "failed reading
    // '<file>'".
    Result<std::string> read(const std::filesystem::path& file, std::uint64_t maxBytes) const;

private:
    explicit ProjectFolder(std::string realRoot);

    std::string realRoot_;
};

} // namespace orvane::fs
