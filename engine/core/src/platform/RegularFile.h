#pragma once

// Opening a file for reading: the part that needs the operating system's
// own calls, because a path from someone else's project may name a FIFO, a device
// or a socket, and merely opening one of those can block for ever.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace orvane::platform {

// A regular file open for reading, closed on destruction. Opening never blocks and
// never opens anything but a regular file: a path that is missing, unreadable or
// anything else leaves the object closed.
class RegularFile {
public:
    RegularFile() = default;
    // `file` with its links followed.
    explicit RegularFile(const std::filesystem::path& file);
    // The entry `name` of the open folder `folder`; a link there is not followed, and
    // nothing but a regular file is ever opened (a device's open may act). Needs no
    // /proc.
    RegularFile(int folder, const std::string& name);
    ~RegularFile();
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // `file` with its links followed, only when the file it reaches lies below the
    // folder whose real path (links resolved, as realPathOf gives it) is `realRoot`.
    // The place the system reached is read from /proc; without /proc the path is
    // walked one component at a time from open folders, links followed by the walk
    // itself, and the file opened from the last folder without following a link.
    // Either way a link swapped in on the way is caught and a device outside is never
    // opened. `outside` tells a refusal for lying
    // elsewhere from a file that is not there.
    static RegularFile openBelow(const std::filesystem::path& file, std::string_view realRoot, bool& outside);

    bool isOpen() const { return fd_ >= 0; }
    // Why the system refused to open a regular file that is there (EACCES, EMFILE,
    // ...); 0 when it opened, or nothing readable stood at the name (missing, a link,
    // not a regular file).
    int openError() const { return openError_; }
    // The size when it was opened; -1 when it cannot be determined.
    std::int64_t size() const { return size_; }
    // Fills `out` from the start of the file; false when the file ends first or a
    // read fails.
    bool readExactly(std::span<std::byte> out);
    // Fills `out` from `offset` as far as the file goes: the bytes read (fewer only
    // where the file ends), -1 when a read fails.
    std::int64_t readAt(std::uint64_t offset, std::span<std::byte> out);

private:
    // openBelow for a process without /proc.
    static RegularFile walkAndOpenBelow(const std::filesystem::path& file, std::string_view realRoot, bool& outside);
    // Takes `fd` when it is a regular file, else closes it.
    void adopt(int fd);
    // Opens for reading what the O_PATH descriptor `reached` leads to, when that is a
    // regular file.
    void openReached(int reached);
    int fd_ = -1;
    std::int64_t size_ = -1;
    int openError_ = 0;
};

// The real path of the folder `folder` (every link resolved, without /proc); empty
// when it cannot be reached (errno then tells why).
std::string realPathOf(const std::filesystem::path& folder);

} // namespace orvane::platform
