#pragma once

// Hashes files on the job system's workers as soon as they are written, so a folder
// that is being filled is hashed beside its filling instead of after it. Files are
// named by their full path; a path written again (a file replaced) is hashed again
// and its later hash counts. Only the thread that owns the object calls it.

#include <cstdint>
#include <future>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QString>

namespace orvane::launcher {

class WrittenFileHashes {
public:
    WrittenFileHashes() = default;
    // Waits for the hashing still running.
    ~WrittenFileHashes();
    WrittenFileHashes(const WrittenFileHashes&) = delete;
    WrittenFileHashes& operator=(const WrittenFileHashes&) = delete;

    // The file at `path` is complete: starts hashing it, unless it is smaller than
    // what pays for a job (its path is then left out, for the caller to hash).
    void written(const QString& path, std::uint64_t size);

    // Waits for every hash; the full paths of the files that could be hashed, each
    // with its last hash. Empties the object.
    QHash<QString, QByteArray> take();

private:
    struct Pending {
        QString path;
        std::future<QByteArray> hash; // none for a small file; gives nothing when the file could not be read
    };
    std::vector<Pending> pending_;
};

} // namespace orvane::launcher
