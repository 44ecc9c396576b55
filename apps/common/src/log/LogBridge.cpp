#include <orvane/appcommon/LogBridge.h>

#include <utility>

#include <QMetaObject>

#include <orvane/core/DisplayText.h>

namespace orvane::app {
namespace {

constexpr std::int64_t kTicksPerMillisecond = 10000;

} // namespace

LogBridge::LogBridge() = default;
LogBridge::~LogBridge() = default;

UiLogEntry LogBridge::toEntry(const LogMessage& message)
{
    UiLogEntry entry;
    entry.level = message.level;
    entry.category = QString::fromStdString(message.category);
    entry.text = QString::fromStdString(displayText(message.text, kMaxTextLength));
    entry.time = QDateTime::fromMSecsSinceEpoch(message.time / kTicksPerMillisecond);
    return entry;
}

void LogBridge::push(const LogMessage& message)
{
    UiLogEntry entry = toEntry(message);
    const std::lock_guard lock(mutex_);
    entry.sequence = ++lastSequence_;
    entries_.push_back(entry);
    if (entries_.size() > kMaxEntries) {
        entries_.pop_front();
    }
    // Queued even on the bridge's own thread: the logger calls us under its lock, and
    // a receiver that logs must not re-enter it. Posted under our lock so that the
    // announcements arrive in sequence order; posting takes only Qt's event-queue
    // lock, never ours.
    QMetaObject::invokeMethod(
        this, [this, entry = std::move(entry)] { emit messageLogged(entry); }, Qt::QueuedConnection);
}

std::vector<UiLogEntry> LogBridge::history() const
{
    const std::lock_guard lock(mutex_);
    return {entries_.begin(), entries_.end()};
}

std::uint64_t LogBridge::clearHistory()
{
    const std::lock_guard lock(mutex_);
    entries_.clear();
    return lastSequence_;
}

QtLogSink::QtLogSink(LogBridge& bridge) : bridge_(&bridge) {}

QtLogSink::~QtLogSink() = default;

void QtLogSink::write(const LogMessage& message)
{
    bridge_->push(message);
}

void registerLogEntryType()
{
    qRegisterMetaType<UiLogEntry>("orvane::app::UiLogEntry");
}

} // namespace orvane::app
