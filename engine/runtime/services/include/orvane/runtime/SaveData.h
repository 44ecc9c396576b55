#pragma once

// The game's persistent key-value store: named numbers and texts kept in one JSON
// save file. A change only marks the store dirty; flushIfDue, called once per fixed
// step, writes at most once per second (counted from the last successful write), and
// destruction writes what is pending. Writes are atomic, so the file on disk is
// always a complete old or new version.
//
// The file lies at a relative path below a root folder: the root is the caller's (a
// project, a per-user folder; reached through links as given and created when
// missing), but every folder below it is opened from the root without following
// links, and the file is read and replaced within the last of them by the engine's
// checked reader and replace routine. So a game from elsewhere that ships its
// "Saved" folder, its save file or the name beside it as a link never makes a save
// read or write outside: a linked folder fails the save with the reason, a link at
// the file is replaced. An empty root or file keeps the store in memory only.
//
// A key holds a number or a text, never both. A save file that was read and is no
// save document (it does not parse, is no JSON object, or a link, FIFO or other
// special file stands at its name) gives an empty store with a warning; before the
// first write replaces it, it is moved to the first free name of "<file>.corrupt",
// "<file>.corrupt.1", ... within its folder, never replacing an earlier copy (the
// write fails with the reason when 100 copies are there). A save file that cannot be
// read (no permission, no descriptors left, a read error, larger than kMaxFileBytes,
// its folder not opened) is left as it is: the store starts empty, the reason is
// logged once as an error, and no write of this run replaces the file (flush fails
// with the reason; flushIfDue and destruction write nothing and log nothing more),
// since that file may hold the player's progress. A write never makes a file larger
// than kMaxFileBytes: flush fails with the reason and the old file stays. Any other
// failed write keeps the values in memory and is retried at the next flushIfDue.
// Keys and texts that are not valid UTF-8 are written with U+FFFD in place of the
// bad bytes; when that makes two keys one, the key that was valid keeps its value
// (else the first in byte order), with a warning.
// Nothing throws. Not thread-safe: the simulation's thread uses it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <orvane/core/Error.h>
#include <orvane/runtime/Export.h>

namespace orvane {

class ORVANE_RUNTIME_API SaveData {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    // The clock that paces writes; tests inject their own.
    using Clock = std::function<TimePoint()>;

    static constexpr std::chrono::nanoseconds kWriteInterval = std::chrono::seconds(1);
    // The largest save file read or written; far above any game's saved values.
    static constexpr std::uint64_t kMaxFileBytes = std::uint64_t(64) << 20;

    // The file `file` (relative, without "..") below `root`, read now when it is
    // there. An empty clock means the steady clock.
    SaveData(std::filesystem::path root, std::filesystem::path file, Clock clock = {});
    ~SaveData();
    SaveData(const SaveData&) = delete;
    SaveData& operator=(const SaveData&) = delete;

    // The save file's path (root and file joined), for messages.
    const std::filesystem::path& path() const { return path_; }
    bool isDirty() const { return dirty_; }

    bool has(std::string_view key) const;
    std::optional<double> number(std::string_view key) const;
    std::optional<std::string> text(std::string_view key) const;

    // Each change marks the store dirty unless it leaves the values as they were.
    void setNumber(std::string_view key, double value);
    void setText(std::string_view key, std::string_view value);
    void erase(std::string_view key);
    void clear();

    // Writes now when dirty and the path is not empty.
    Result<void> flush();
    // Writes when dirty and a second has passed since the last successful write;
    // a failure is logged.
    void flushIfDue();

private:
    using Value = std::variant<double, std::string>;

    void read();
    // Logs why the file at the path could not be read and keeps every write off it.
    void keepUnread(std::string reason);
    Result<void> write(std::string_view text);

    std::filesystem::path root_;
    std::filesystem::path file_;
    std::filesystem::path path_;
    std::map<std::string, Value, std::less<>> values_;
    bool dirty_ = false;
    // None until the first successful write, so the first write is never held back.
    std::optional<TimePoint> lastWrite_;
    Clock clock_;
    // An entry at the file's name was no save file and has not been set aside yet.
    bool notASaveOnDisk_ = false;
    // Why the file at the path could not be read; while set, nothing is written.
    std::optional<std::string> unreadReason_;
};

} // namespace orvane
