/*
 * Holds a project's texts, one table per language, and looks them up by key. load() fills the
 * tables from the JSON files in Content/Localization and setTexts() fills one directly. current_
 * is the code of the language in use, which chooseLanguage() and setLanguage() pick from the
 * loaded tables. text() asks that table first, then English, then gives the caller's fallback.
 */
#include <orvane/runtime/Localization.h>

#include <system_error>

#include <nlohmann/json.hpp>

#include <orvane/core/JsonObjectReader.h>
#include <orvane/core/Log.h>

namespace orvane {
namespace {

constexpr std::string_view kFallbackLanguage = "en";

} // namespace

std::size_t Localization::load(const std::filesystem::path& projectRoot)
{
    // Old tables go first, so a project without the folder ends up with none and text() answers
    // with its fallbacks.
    tables_.clear();
    const std::filesystem::path folder = projectRoot / "Content" / "Localization";
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        return 0;
    }
    std::filesystem::directory_iterator entries(folder, error);
    // A listing that fails midway keeps what was read so far.
    for (const std::filesystem::directory_iterator end; !error && entries != end; entries.increment(error)) {
        const std::filesystem::path& file = entries->path();
        // Folders, FIFOs and devices named like a table are not tables; a FIFO would
        // not even open without a writer.
        std::error_code status;
        if (file.extension() != ".json" || !entries->is_regular_file(status)) {
            continue;
        }
        const JsonFileResult<nlohmann::json> document = readJsonObjectFile(file);
        if (!document) {
            log::warn("Localization", "{} is not a JSON object of texts", file.filename().string());
            continue;
        }
        // The file's stem is the language code: pl.json fills "pl". The table is created before
        // any text is read, so a file without a single string still counts as a language.
        Table& table = tables_[file.stem().string()];
        for (const auto& [key, value] : document->items()) {
            // Values that are not strings are skipped, and the rest of the file is still used.
            if (const auto* text = value.get_ptr<const nlohmann::json::string_t*>()) {
                table.insert_or_assign(key, *text);
            }
        }
    }
    // The chosen language survives a reload while its table is still there. Otherwise the choice
    // is made again without a saved or system code, which leaves English or the first table.
    if (current_.empty() || !isLoaded(current_)) {
        current_.clear();
        chooseLanguage({}, {});
    }
    return tables_.size();
}

void Localization::chooseLanguage(std::string_view saved, std::string_view system)
{
    const auto pick = [this](std::string_view code) {
        if (!isLoaded(code)) {
            return false;
        }
        current_ = std::string(code);
        return true;
    };
    if (!saved.empty() && pick(saved)) {
        return;
    }
    // The full system code is tried before its first two letters, so "pl_PL" finds "pl" when only
    // that is loaded. Codes shorter than two characters are ignored.
    if (system.size() >= 2 && (pick(system) || pick(system.substr(0, 2)))) {
        return;
    }
    if (pick(kFallbackLanguage)) {
        return;
    }
    // With no English either, any loaded language is better than none; the code is empty only when
    // there are no tables.
    current_ = tables_.empty() ? std::string() : tables_.begin()->first;
}

bool Localization::setLanguage(std::string_view code)
{
    if (!isLoaded(code)) {
        return false;
    }
    current_ = std::string(code);
    return true;
}

void Localization::setTexts(const std::string& code, std::map<std::string, std::string> texts)
{
    Table& table = tables_[code];
    table.clear();
    // `texts` is this function's own copy, so its values can be moved out. Map keys are const and
    // have to be copied.
    for (auto& [key, text] : texts) {
        table.emplace(key, std::move(text));
    }
    // The first table set becomes the language in use, so its texts show without a call to
    // setLanguage().
    if (current_.empty()) {
        current_ = code;
    }
}

std::vector<std::string> Localization::languages() const
{
    std::vector<std::string> codes;
    codes.reserve(tables_.size());
    for (const auto& entry : tables_) {
        codes.push_back(entry.first);
    }
    return codes;
}

// The result views a text in a table or is the caller's fallback, so it must not be kept across a
// load() or setTexts(), nor beyond the life of the fallback. A key found with an empty text counts
// as found.
std::string_view Localization::text(std::string_view key, std::string_view fallback) const
{
    for (const std::string_view code : {std::string_view(current_), kFallbackLanguage}) {
        const auto table = tables_.find(code);
        if (table == tables_.end()) {
            continue;
        }
        if (const auto found = table->second.find(key); found != table->second.end()) {
            return found->second;
        }
    }
    return fallback;
}

} // namespace orvane
