#pragma once

// One extracted file on its way to disk. It is created (or truncated) without
// following a link at its own path, so nothing already in the target folder can
// redirect the write, and it never takes more bytes than its entry announced: a
// chunk that would pass that size is refused and marks an overflow, and a chunk
// written only in part is a failure. One thread at a time.

#include <cstdint>
#include <span>
#include <string>

#include <QFileDevice>
#include <QString>

#include <orvane/core/Error.h>

namespace orvane::launcher {

class BoundedFile {
public:
    // Fails with the system's text for the failed open.
    static Result<BoundedFile> create(const QString& path, std::uint64_t limit);

    BoundedFile(BoundedFile&& other) noexcept;
    BoundedFile& operator=(BoundedFile&&) = delete;
    BoundedFile(const BoundedFile&) = delete;
    BoundedFile& operator=(const BoundedFile&) = delete;
    ~BoundedFile();

    // False when the chunk was refused (past the limit) or not written whole.
    bool write(std::span<const char> chunk);

    std::uint64_t written() const { return written_; }
    bool overflowed() const { return overflowed_; }

    bool setPermissions(QFileDevice::Permissions permissions);

private:
    BoundedFile(int fd, std::uint64_t limit) : fd_(fd), limit_(limit) {}

    int fd_ = -1;
    std::uint64_t limit_ = 0;
    std::uint64_t written_ = 0;
    bool overflowed_ = false;
};

} // namespace orvane::launcher
