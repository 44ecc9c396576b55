#include <orvane/runtime/SaveData.h>

#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include <orvane/core/FileSystem.h>
#include <orvane/core/JsonObjectReader.h>
#include <orvane/core/JsonText.h>
#include <orvane/core/Log.h>

namespace orvane {

namespace {

constexpr std::string_view kSaveCategory = "Save";

// The key as the file will hold it: bad UTF-8 sequences as U+FFFD, the way the
// writer repairs texts.
std::string repairedKey(const std::string& key)
{
    const std::string quoted = nlohmann::json(key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return nlohmann::json::parse(quoted).get<std::string>();
}

} // namespace

SaveData::SaveData(std::filesystem::path path, Clock clock) : path_(std::move(path)), clock_(std::move(clock))
{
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
    std::error_code error;
    if (path_.empty() || !std::filesystem::is_regular_file(path_, error)) {
        return;
    }
    const JsonFileResult<nlohmann::json> document = readJsonObjectFile(path_);
    if (!document) {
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

// Keeps an unreadable save file beside its replacement instead of silently losing it;
// the player or support may still recover it.
Result<void> SaveData::keepCorruptFile()
{
    if (!corruptOnDisk_) {
        return {};
    }
    std::filesystem::path kept = path_;
    kept += ".corrupt";
    std::error_code error;
    std::filesystem::copy_file(path_, kept, std::filesystem::copy_options::overwrite_existing, error);
    if (error && std::filesystem::exists(path_)) {
        return makeError("cannot keep the unreadable save file '{}' as '{}': {}", path_.string(), kept.string(),
                         error.message());
    }
    if (!error) {
        log::error(kSaveCategory, "{} could not be read; kept it as {} before writing new saved values", path_.string(),
                   kept.string());
    }
    corruptOnDisk_ = false;
    return {};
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
    if (path_.has_parent_path()) {
        std::error_code ignored; // the write below reports a folder it cannot use
        std::filesystem::create_directories(path_.parent_path(), ignored);
    }
    if (auto kept = keepCorruptFile(); !kept) {
        return kept;
    }
    if (auto written = fs::writeTextFileAtomic(path_, *text); !written) {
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
