#pragma once

// The translated texts of a game: one table of key -> text per language, read from
// "Content/Localization/<code>.json" in the project folder, and the code of the
// current language. Lookups try the current language, then "en", then give the
// caller's fallback (by default the key itself), so an untranslated game shows keys.
//
// A file that is not a JSON object of texts is skipped with a warning; members that
// are not strings are skipped silently; a missing folder loads nothing. Nothing
// throws. Views returned by `text` point into the tables and stay valid only until
// the tables change (load, setTexts): callers that keep a text copy it. Not
// thread-safe: used on the thread that runs the game.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <orvane/runtime/Export.h>

namespace orvane {

class ORVANE_RUNTIME_API Localization {
public:
    using Table = std::map<std::string, std::string, std::less<>>;

    // Reloads every table from the project's folder and returns how many languages it
    // holds (0 when the folder is missing; the current code is then kept). When the
    // current language is no longer loaded, chooseLanguage("", "") picks another.
    std::size_t load(const std::filesystem::path& projectRoot);

    // The first loaded of: the saved choice, the whole system locale name
    // ("de_DE"), its first two letters, "en", the smallest loaded code; else none.
    void chooseLanguage(std::string_view saved, std::string_view system);

    // Makes a loaded language current; false (nothing changes) for any other code.
    bool setLanguage(std::string_view code);

    // Installs a whole table for the code, replacing an existing one; the code becomes
    // current when no language was.
    void setTexts(const std::string& code, std::map<std::string, std::string> texts);

    // The loaded codes in ascending byte order.
    std::vector<std::string> languages() const;
    const std::string& language() const { return current_; }

    std::string_view text(std::string_view key, std::string_view fallback) const;
    std::string_view text(std::string_view key) const { return text(key, key); }

private:
    bool isLoaded(std::string_view code) const { return tables_.find(code) != tables_.end(); }

    std::map<std::string, Table, std::less<>> tables_;
    std::string current_;
};

} // namespace orvane
