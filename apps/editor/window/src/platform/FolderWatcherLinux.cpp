#include "platform/FolderWatcher.h"

#include <array>
#include <cerrno>
#include <cstring>

#include <sys/inotify.h>
#include <unistd.h>

#include <QFile>
#include <QPointer>
#include <QSet>
#include <QSocketNotifier>

#include <orvane/core/Log.h>

namespace orvane::editor {
namespace {

// What makes a folder count as changed. IN_CLOSE_WRITE rather than IN_MODIFY: one
// notice per finished write, not one per block written.
constexpr std::uint32_t kFolderEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// The folder itself went away: its watch ends (or, for a move, is ended here).
constexpr std::uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

// Room for many events with long names; whatever does not fit waits for the next read.
constexpr std::size_t kReadBufferBytes = 64 * 1024;
// Reads per wake-up, so a flood of events cannot hold the event loop; the notifier
// wakes again while events remain.
constexpr int kReadsPerWake = 8;

} // namespace

FolderWatcher::FolderWatcher(QObject* parent) : QObject(parent)
{
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        log::warn("Editor", "cannot watch folders: {}", std::strerror(errno));
        return;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &FolderWatcher::readEvents);
}

FolderWatcher::~FolderWatcher()
{
    delete notifier_;
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool FolderWatcher::addPath(const QString& folder)
{
    if (fd_ < 0 || folder.isEmpty() || watches_.contains(folder)) {
        return false;
    }
    const QByteArray name = QFile::encodeName(folder);
    const int watch = ::inotify_add_watch(fd_, name.constData(), kFolderEvents | IN_ONLYDIR | IN_DONT_FOLLOW);
    if (watch < 0) {
        if (errno == ENOSPC && !limitLogged_) {
            limitLogged_ = true;
            log::warn("Editor", "the system's limit of watched folders is reached (fs.inotify.max_user_watches); "
                                "changes in further folders are not seen");
        }
        return false;
    }
    watches_.insert(folder, watch);
    folders_[watch].append(folder);
    return true;
}

QStringList FolderWatcher::addPaths(const QStringList& folders)
{
    QStringList refused;
    for (const QString& folder : folders) {
        if (!addPath(folder)) {
            refused.append(folder);
        }
    }
    return refused;
}

bool FolderWatcher::removePath(const QString& folder)
{
    const auto found = watches_.constFind(folder);
    if (found == watches_.cend()) {
        return false;
    }
    const int watch = *found;
    watches_.erase(found);
    QStringList& names = folders_[watch];
    names.removeAll(folder);
    if (names.isEmpty()) {
        folders_.remove(watch);
        ::inotify_rm_watch(fd_, watch);
    }
    return true;
}

void FolderWatcher::forget(int watch)
{
    const auto found = folders_.constFind(watch);
    if (found == folders_.cend()) {
        return;
    }
    for (const QString& folder : *found) {
        watches_.remove(folder);
    }
    folders_.erase(found);
}

void FolderWatcher::readEvents()
{
    alignas(inotify_event) static thread_local std::array<char, kReadBufferBytes> buffer;
    QSet<int> changed;
    QSet<int> gone;
    bool overflow = false;
    for (int read = 0; read < kReadsPerWake; ++read) {
        const ssize_t length = ::read(fd_, buffer.data(), buffer.size());
        if (length <= 0) {
            break; // EAGAIN: all read
        }
        const auto end = static_cast<std::size_t>(length);
        std::size_t offset = 0;
        while (offset + sizeof(inotify_event) <= end) {
            inotify_event event;
            std::memcpy(&event, buffer.data() + offset, sizeof event);
            offset += sizeof event + event.len;
            if ((event.mask & IN_Q_OVERFLOW) != 0) {
                overflow = true;
                continue;
            }
            changed.insert(event.wd);
            if ((event.mask & kFolderGone) != 0) {
                gone.insert(event.wd);
            }
        }
    }

    QStringList announced;
    if (overflow) {
        announced = directories();
    } else {
        for (const int watch : std::as_const(changed)) {
            announced += folders_.value(watch);
        }
    }
    for (const int watch : std::as_const(gone)) {
        // A moved folder keeps its watch on the system's side under a name we no longer know.
        if (folders_.contains(watch)) {
            ::inotify_rm_watch(fd_, watch);
        }
        forget(watch);
    }
    const QPointer<FolderWatcher> alive(this);
    for (const QString& folder : std::as_const(announced)) {
        if (!alive) {
            return;
        }
        emit directoryChanged(folder);
    }
}

} // namespace orvane::editor
