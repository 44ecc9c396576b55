#include "installer/DownloadHash.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>

#include <orvane/core/JobSystem.h>

#include "filelist/FileHash.h"

namespace orvane::launcher {
namespace {

constexpr std::int64_t kReadBackChunk = std::int64_t{1} << 20;

} // namespace

DownloadHash::DownloadHash(const QFile& file) : fd_(::fcntl(file.handle(), F_DUPFD_CLOEXEC, 0))
{
    readFailed_ = fd_ < 0;
}

DownloadHash::~DownloadHash()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // The job's future, not the flag alone: a job the pool never ran ends here too.
    if (job_.valid()) {
        job_.wait();
    }
    {
        // Taken once more so the job's last touch of this object comes before its end.
        const std::lock_guard lock(mutex_);
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void DownloadHash::written(std::int64_t size)
{
    const std::lock_guard lock(mutex_);
    written_ = size;
    if (!draining_ && hashed_ < written_) {
        draining_ = true;
        job_ = JobSystem::global().submit([this] { drain(); });
    }
}

QByteArray DownloadHash::hexDigest()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !draining_; });
    if (readFailed_ || hashed_ != written_) {
        return {};
    }
    return hash_.hexDigest();
}

void DownloadHash::drain()
{
    {
        std::unique_lock lock(mutex_);
        while (hashed_ < written_ && !stopping_ && !readFailed_) {
            const std::int64_t begin = hashed_;
            const std::int64_t end = std::min(written_, begin + kReadBackChunk);
            lock.unlock();
            buffer_.resize(static_cast<std::size_t>(
                std::max<std::int64_t>(static_cast<std::int64_t>(buffer_.size()), end - begin)));
            std::int64_t offset = begin;
            bool failed = false;
            while (offset < end && !failed) {
                const ssize_t count = ::pread(fd_, buffer_.data(), static_cast<std::size_t>(end - offset), offset);
                if (count < 0 && errno == EINTR) {
                    continue;
                }
                failed = count <= 0;
                if (!failed) {
                    hash_.add(QByteArrayView(buffer_.data(), static_cast<qsizetype>(count)));
                    offset += count;
                }
            }
            lock.lock();
            hashed_ = offset;
            readFailed_ = failed;
        }
        draining_ = false;
        changed_.notify_all();
    }
    releaseHashingThreadState();
}

} // namespace orvane::launcher
