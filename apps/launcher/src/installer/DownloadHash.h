#pragma once

// The SHA-256 of a download, made on the job system while the transfer goes on. The
// installer's thread writes each chunk to the download's file and says how far the
// file is written; a job reads the new bytes back through its own descriptor of the
// same file and hashes them. The file is the queue: nothing is held in memory for
// the hash and the transfer never waits for it. The digest is of what the file
// holds, which is what the unpacking reads afterwards. One thread owns the object
// and calls its functions.

#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <vector>

#include <QByteArray>

#include <orvane/launcher/Export.h>
#include <orvane/launcher/Sha256.h>

class QFile;

namespace orvane::launcher {

// Exported for the installer's tests, which drive job transfers themselves.
class ORVANE_LAUNCHER_API DownloadHash {
public:
    // `file` is open for reading and writing, unbuffered, and empty. The hash keeps a
    // descriptor of its own, so the file may be closed before the digest is taken.
    explicit DownloadHash(const QFile& file);
    // Waits for the read being hashed, if any; the rest is left.
    ~DownloadHash();
    DownloadHash(const DownloadHash&) = delete;
    DownloadHash& operator=(const DownloadHash&) = delete;

    // The file now holds `size` bytes, all written through to it.
    void written(std::int64_t size);

    // Waits until every byte written is hashed; 64 lower-case hexadecimal digits, or
    // empty when the file could not be read back or the digest could not be made.
    QByteArray hexDigest();

private:
    void drain();

    int fd_ = -1;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::int64_t written_ = 0;
    std::int64_t hashed_ = 0;
    bool draining_ = false; // a job is hashing; it alone touches hash_, buffer_ and readFailed_ then
    bool stopping_ = false;
    bool readFailed_ = false;
    std::future<void> job_; // the latest drain job
    std::vector<char> buffer_;
    Sha256 hash_;
};

} // namespace orvane::launcher
