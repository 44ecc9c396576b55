#include "filelist/WrittenFileHashes.h"

#include <orvane/core/JobSystem.h>

#include "filelist/FileHash.h"

namespace orvane::launcher {
namespace {

// Smaller files are hashed faster than a job is queued and waited for.
constexpr std::uint64_t kMinJobBytes = 64 * 1024;

} // namespace

WrittenFileHashes::~WrittenFileHashes()
{
    for (Pending& file : pending_) {
        if (file.hash.valid()) {
            file.hash.wait();
        }
    }
}

void WrittenFileHashes::written(const QString& path, std::uint64_t size)
{
    if (size < kMinJobBytes) {
        pending_.push_back({path, {}});
        return;
    }
    pending_.push_back({path, JobSystem::global().submit([path] {
                            std::expected<QByteArray, FileHashFailure> hash = sha256OfFile(path);
                            releaseHashingThreadState();
                            return hash ? std::move(*hash) : QByteArray();
                        })});
}

QHash<QString, QByteArray> WrittenFileHashes::take()
{
    QHash<QString, QByteArray> hashes;
    for (Pending& file : pending_) {
        QByteArray hash = file.hash.valid() ? file.hash.get() : QByteArray();
        if (hash.isEmpty()) {
            hashes.remove(file.path); // an earlier hash of the path is no longer its content's
        } else {
            hashes.insert(file.path, std::move(hash));
        }
    }
    pending_.clear();
    return hashes;
}

} // namespace orvane::launcher
