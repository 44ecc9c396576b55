#include <orvane/runtime/SaveData.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include <orvane/core/ConfinedFolder.h>
#include <orvane/core/JsonText.h>
#include <orvane/core/Log.h>

namespace orvane {

namespace {

constexpr std::string_view kSaveCategory = "Save";
// Far above any game's saved values; a larger file is no save file of ours.
constexpr std::uint64_t kMaxSaveFileBytes = std::uint64_t(64) << 20;

std::filesystem::file_type entryType(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type();
}

// Whether anything at all, a link or FIFO included, stands at the path.
bool entryExists(const std::filesystem::path& path)
{
    const std::filesystem::file_type type = entryType(path);
    return type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none;
}

// The save file as JSON, read only as a regular file of its folder.
Result<nlohmann::json> readSaveFile(const fs::ConfinedFolder& folder, const std::string& name)
{
    const Result<std::string> text = folder.readFile(name, kMaxSaveFileBytes);
    if (!text) {
        return std::unexpected(text.error());
    }
    return parseJson(*text);
}

// The key as the file will hold it: bad UTF-8 sequences as U+FFFD, the way the
// writer repairs texts.
std::string repairedKey(const std::string& key)
{
    const std::string quoted = nlohmann::json(key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return nlohmann::json::parse(quoted).get<std::string>();
}

} // namespace

SaveData::SaveData(std::filesystem::path root, std::filesystem::path file, Clock clock)
    : root_(std::move(root)),
      file_(std::move(file)),
      clock_(std::move(clock))
{
    if (!root_.empty() && !file_.empty()) {
        path_ = root_ / file_;
    }
    if (!clock_) {
        clock_ = [] { return std::chrono::steady_clock::now(); };
    }
    read();
}

SaveData::~SaveData()
{
    if (auto written = flush(); !written) {
        log::error(kSaveCategory, "{}", written.error().message);
    }
}

void SaveData::read()
{
    // A folder there is no save file the game could have written: left alone.
    if (path_.empty() || !entryExists(path_) || entryType(path_) == std::filesystem::file_type::directory) {
        return;
    }
    const Result<fs::ConfinedFolder> folder = fs::ConfinedFolder::open(root_, file_.parent_path(), /*create=*/false);
    if (!folder) {
        log::warn(kSaveCategory, "{} - starting with no saved values", folder.error().message);
        return;
    }
    const Result<nlohmann::json> document = readSaveFile(*folder, file_.filename().string());
    if (!document || !document->is_object()) {
        log::warn(kSaveCategory, "{} is not a save file - starting with no saved values", path_.string());
        corruptOnDisk_ = true;
        return;
    }
    for (const auto& [key, value] : document->items()) {
        if (value.is_string()) {
            values_.emplace(key, value.get<std::string>());
        } else if (value.is_number()) {
            values_.emplace(key, value.get<double>());
        }
    }
}

bool SaveData::has(std::string_view key) const
{
    return values_.find(key) != values_.end();
}

std::optional<double> SaveData::number(std::string_view key) const
{
    const auto found = values_.find(key);
    if (found == values_.end() || !std::holds_alternative<double>(found->second)) {
        return std::nullopt;
    }
    return std::get<double>(found->second);
}

std::optional<std::string> SaveData::text(std::string_view key) const
{
    const auto found = values_.find(key);
    if (found == values_.end() || !std::holds_alternative<std::string>(found->second)) {
        return std::nullopt;
    }
    return std::get<std::string>(found->second);
}

void SaveData::setNumber(std::string_view key, double value)
{
    const auto found = values_.find(key);
    if (found == values_.end()) {
        values_.emplace(std::string(key), value);
    } else if (const double* old = std::get_if<double>(&found->second); old && *old == value) {
        return;
    } else {
        found->second = value;
    }
    dirty_ = true;
}

void SaveData::setText(std::string_view key, std::string_view value)
{
    const auto found = values_.find(key);
    if (found == values_.end()) {
        values_.emplace(std::string(key), std::string(value));
    } else if (const std::string* old = std::get_if<std::string>(&found->second); old && *old == value) {
        return;
    } else {
        found->second = std::string(value);
    }
    dirty_ = true;
}

void SaveData::erase(std::string_view key)
{
    const auto found = values_.find(key);
    if (found != values_.end()) {
        values_.erase(found);
        dirty_ = true;
    }
}

void SaveData::clear()
{
    if (!values_.empty()) {
        values_.clear();
        dirty_ = true;
    }
}

// Within the save's folder, opened from the root (created when missing, as the caller
// named it) without following links below it. An
// unreadable save is first renamed aside, so the player or support may still recover
// it; the rename moves whatever stood there (a link as a link) and never copies it.
Result<void> SaveData::write(std::string_view text)
{
    std::error_code ignored; // the open below reports a root it cannot use
    std::filesystem::create_directories(root_, ignored);
    const Result<fs::ConfinedFolder> folder = fs::ConfinedFolder::open(root_, file_.parent_path(), /*create=*/true);
    if (!folder) {
        return makeError("cannot save to '{}': {}", path_.string(), folder.error().message);
    }
    const std::string name = file_.filename().string();
    if (corruptOnDisk_) {
        const std::string kept = name + ".corrupt";
        if (auto renamed = folder->renameFile(name, kept); !renamed && entryExists(path_)) {
            return makeError("cannot keep the unreadable save file '{}': {}", path_.string(), renamed.error().message);
        } else if (renamed) {
            log::error(kSaveCategory, "{} could not be read; kept it as {} before writing new saved values",
                       path_.string(), (folder->path() / kept).string());
        }
        corruptOnDisk_ = false;
    }
    return folder->replaceFile(name, std::as_bytes(std::span(text.data(), text.size())));
}

Result<void> SaveData::flush()
{
    if (!dirty_ || path_.empty()) {
        return {};
    }
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [key, value] : values_) {
        std::string written = repairedKey(key);
        const bool valid = written == key;
        if (const auto met = document.find(written); met != document.end()) {
            // Two keys that differ only in bad bytes would be one member on disk; the
            // valid one is what the game spelled on purpose.
            const bool validKept = valid || values_.find(written) != values_.end();
            log::warn(kSaveCategory, "two save keys read '{}' once made valid UTF-8; keeping the value of {}", written,
                      validKept ? "the key that was valid" : "the first key in byte order");
            if (!valid) {
                continue;
            }
        }
        if (const double* number = std::get_if<double>(&value)) {
            document[written] = *number;
        } else {
            document[written] = std::get<std::string>(value);
        }
    }
    auto text = writeJson(document, JsonLayout::Indented, InvalidUtf8::Replace);
    if (!text) {
        return std::unexpected(text.error());
    }
    text->push_back('\n');
    if (auto written = write(*text); !written) {
        return written;
    }
    dirty_ = false;
    lastWrite_ = clock_();
    return {};
}

void SaveData::flushIfDue()
{
    if (!dirty_ || (lastWrite_ && clock_() - *lastWrite_ < kWriteInterval)) {
        return;
    }
    if (auto written = flush(); !written) {
        log::error(kSaveCategory, "{}", written.error().message);
    }
}

} // namespace orvane
