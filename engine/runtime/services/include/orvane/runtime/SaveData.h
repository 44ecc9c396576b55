#pragma once

// The game's persistent key-value store: named numbers and texts kept in one JSON
// save file. A change only marks the store dirty; flushIfDue, called once per fixed
// step, writes at most once per second (counted from the last successful write), and
// destruction writes what is pending. Writes are atomic, so the file on disk is
// always a complete old or new version.
//
// A key holds a number or a text, never both. An empty path keeps the store in
// memory only. A save file that cannot be read or parsed gives an empty store with
// a warning; it is kept as "<file>.corrupt" before the first write replaces it. A
// failed write keeps the values in memory and is retried at the next flushIfDue.
// Keys and texts that are not valid UTF-8 are written with U+FFFD in place of the
// bad bytes; when that makes two keys one, the key that was valid keeps its value
// (else the first in byte order), with a warning.
// Nothing throws. Not thread-safe: the simulation's thread uses it.

#include <chrono>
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

    // Reads the file when the path names a regular file. An empty clock means the
    // steady clock.
    explicit SaveData(std::filesystem::path path, Clock clock = {});
    ~SaveData();
    SaveData(const SaveData&) = delete;
    SaveData& operator=(const SaveData&) = delete;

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
    Result<void> keepCorruptFile();

    std::filesystem::path path_;
    std::map<std::string, Value, std::less<>> values_;
    bool dirty_ = false;
    // None until the first successful write, so the first write is never held back.
    std::optional<TimePoint> lastWrite_;
    Clock clock_;
    // The file on disk could not be read as a save file and has not been kept yet.
    bool corruptOnDisk_ = false;
};

} // namespace orvane
