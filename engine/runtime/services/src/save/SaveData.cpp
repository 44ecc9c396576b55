#include <orvane/runtime/SaveData.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include <orvane/core/ConfinedFolder.h>
#include <orvane/core/JsonText.h>
#include <orvane/core/Log.h>

namespace orvane {

namespace {

constexpr std::string_view kSaveCategory = "Save";
// How many set-aside copies of files that were no save may pile up beside the save
// ("<file>.corrupt", "<file>.corrupt.1", ...) before a write gives up with the reason.
constexpr int kMaxSetAsideCopies = 100;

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

std::string setAsideName(const std::string& name, int copy)
{
    return copy == 0 ? name + ".corrupt" : name + ".corrupt." + std::to_string(copy);
}

// Moves the entry `name` (at `path`), which is no save, to the first free set-aside
// name; the move never replaces anything, so a copy made meanwhile is passed over.
Result<void> setAside(const fs::ConfinedFolder& folder, const std::string& name, const std::filesystem::path& path)
{
    for (int copy = 0; copy < kMaxSetAsideCopies; ++copy) {
        const std::string kept = setAsideName(name, copy);
        const Result<void> moved = folder.moveTo(name, folder, kept);
        if (moved) {
            log::error(kSaveCategory, "{} was not a save file; kept it as {} before writing new saved values",
                       path.string(), (folder.path() / kept).string());
            return {};
        }
        if (!entryExists(path)) {
            return {}; // gone meanwhile: nothing left to keep
        }
        if (!entryExists(folder.path() / kept)) {
            return makeError("cannot keep '{}', which is not a save file: {}", path.string(), moved.error().message);
        }
    }
    return makeError("cannot keep '{}', which is not a save file: {} to {} are all taken - move some of them away",
                     path.string(), setAsideName(name, 0), setAsideName(name, kMaxSetAsideCopies - 1));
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
    // A save kept unread was reported when it was read, not again at every write.
    if (unreadReason_) {
        return;
    }
    if (auto written = flush(); !written) {
        log::error(kSaveCategory, "{}", written.error().message);
    }
}

// Only what was read whole and is no save document is set aside by the next write; a
// save that could not be read (no permission, no descriptors left, a failing disk,
// past the size cap) may hold the player's progress, so this run never writes over it.
void SaveData::read()
{
    // A folder there is no save file the game could have written: left alone.
    const std::filesystem::file_type type = entryType(path_);
    if (path_.empty() || !entryExists(path_) || type == std::filesystem::file_type::directory) {
        return;
    }
    const Result<fs::ConfinedFolder> folder = fs::ConfinedFolder::open(root_, file_.parent_path(), /*create=*/false);
    if (!folder) {
        keepUnread(folder.error().message);
        return;
    }
    // A link, FIFO, device or socket at the name is nothing the game wrote.
    Result<nlohmann::json> document = makeError("not a regular file");
    if (type == std::filesystem::file_type::regular) {
        const Result<std::string> text = folder->readFile(file_.filename().string(), kMaxFileBytes);
        if (!text) {
            keepUnread(text.error().message);
            return;
        }
        document = parseJson(*text);
    }
    if (!document || !document->is_object()) {
        log::warn(kSaveCategory, "{} is not a save file - starting with no saved values", path_.string());
        notASaveOnDisk_ = true;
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

void SaveData::keepUnread(std::string reason)
{
    log::error(kSaveCategory,
               "{} - the save file is left as it is; this run starts with no saved values and keeps them in memory "
               "only",
               reason);
    unreadReason_ = std::move(reason);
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
// named it) without following links below it. A file that was no save is first moved
// aside under a name nothing stands at, so the player or support may still recover
// it; the move takes whatever stood there (a link as a link), never copies it, and
// never replaces an earlier copy.
Result<void> SaveData::write(std::string_view text)
{
    std::error_code ignored; // the open below reports a root it cannot use
    std::filesystem::create_directories(root_, ignored);
    const Result<fs::ConfinedFolder> folder = fs::ConfinedFolder::open(root_, file_.parent_path(), /*create=*/true);
    if (!folder) {
        return makeError("cannot save to '{}': {}", path_.string(), folder.error().message);
    }
    const std::string name = file_.filename().string();
    if (notASaveOnDisk_) {
        if (auto kept = setAside(*folder, name, path_); !kept) {
            return kept;
        }
        notASaveOnDisk_ = false;
    }
    return folder->replaceFile(name, std::as_bytes(std::span(text.data(), text.size())));
}

Result<void> SaveData::flush()
{
    if (!dirty_ || path_.empty()) {
        return {};
    }
    if (unreadReason_) {
        return makeError("cannot save to '{}': {}", path_.string(), *unreadReason_);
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
    // What the read would refuse is never written: the old save stays.
    if (text->size() > kMaxFileBytes) {
        return makeError("cannot save to '{}': the saved values take {} bytes, more than the {} a save file may hold",
                         path_.string(), text->size(), kMaxFileBytes);
    }
    if (auto written = write(*text); !written) {
        return written;
    }
    dirty_ = false;
    lastWrite_ = clock_();
    return {};
}

void SaveData::flushIfDue()
{
    if (unreadReason_ || !dirty_ || (lastWrite_ && clock_() - *lastWrite_ < kWriteInterval)) {
        return;
    }
    if (auto written = flush(); !written) {
        log::error(kSaveCategory, "{}", written.error().message);
    }
}

} // namespace orvane
