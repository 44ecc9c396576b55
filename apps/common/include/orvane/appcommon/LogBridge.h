#pragma once

// The log's way to the user interface. The process-wide logger calls its sinks on
// whatever thread logs; QtLogSink hands each message to a LogBridge, which keeps the
// last 5000 as UiLogEntry records (so a log console opened late still shows what came
// before) and announces each one with messageLogged on the bridge's own thread (the
// main thread), through a queued call: receivers never run inside the logger's lock,
// so a receiver may log without tripping the logger's re-entry guard.
//
// Every entry carries a sequence number, given under the bridge's lock and announced
// in that order: a reader that copies the history while announcements are still on
// their way (a console opened or refiltered while another thread logs) tells the
// ones it already has by their numbers.
//
// push and history may be called from any thread; the bridge's lock is held only to
// number, append, trim and queue the announcement, and never while calling out. The
// sink holds a plain pointer to its bridge: remove the sink from the logger before
// the bridge goes away.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <orvane/appcommon/Export.h>
#include <orvane/core/LogLevel.h>
#include <orvane/core/Logger.h>

namespace orvane::app {

struct UiLogEntry {
    LogLevel level = LogLevel::Info;
    QString category;
    QString text;
    QDateTime time; // local time, to the millisecond
    // 1, 2, ... in the order the bridge received the messages; 0 for an entry that
    // no bridge numbered.
    std::uint64_t sequence = 0;
};

class ORVANE_APPCOMMON_API LogBridge : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kMaxEntries = 5000;
    // Code points of a message the console keeps: a script or a name from a file can
    // put megabytes into one line, which the console could not lay out promptly (the
    // log file keeps it whole).
    static constexpr std::size_t kMaxTextLength = 4000;

    LogBridge();
    ~LogBridge() override;

    // Stores the message (dropping the oldest beyond kMaxEntries) and queues its
    // announcement on the bridge's thread. Any thread.
    void push(const LogMessage& message);
    // A copy of the stored entries, oldest first.
    std::vector<UiLogEntry> history() const;
    // Empties the history; returns the sequence of the last message received before
    // (0 when none was), so a reader can skip announcements of what was cleared.
    std::uint64_t clearHistory();

    // The entry as the bridge stores it: category and text from UTF-8, the time in
    // local time from the message's 100-ns ticks since 1970.
    static UiLogEntry toEntry(const LogMessage& message);

signals:
    void messageLogged(const orvane::app::UiLogEntry& entry);

private:
    mutable std::mutex mutex_;
    std::deque<UiLogEntry> entries_;
    std::uint64_t lastSequence_ = 0;
};

class ORVANE_APPCOMMON_API QtLogSink : public LogSink {
public:
    explicit QtLogSink(LogBridge& bridge);
    ~QtLogSink() override;
    void write(const LogMessage& message) override;

private:
    LogBridge* bridge_;
};

// Registers UiLogEntry with Qt's meta-type system under "orvane::app::UiLogEntry",
// so signals can carry it between threads. Idempotent.
ORVANE_APPCOMMON_API void registerLogEntryType();

} // namespace orvane::app

Q_DECLARE_METATYPE(orvane::app::UiLogEntry)
