#include "EmbeddedUris.h"

#include <algorithm>
#include <charconv>

namespace orvane::gltf {
namespace {

// Shorter values are not worth a placeholder.
constexpr std::size_t kMinimumCut = 1024;

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether the string literal opening at `quote` is the value of a "uri" key.
bool isUriValue(std::string_view json, std::size_t quote)
{
    std::size_t i = quote;
    while (i > 0 && isJsonSpace(json[i - 1])) {
        --i;
    }
    if (i == 0 || json[i - 1] != ':') {
        return false;
    }
    --i;
    while (i > 0 && isJsonSpace(json[i - 1])) {
        --i;
    }
    return i >= 5 && json.substr(i - 5, 5) == "\"uri\"";
}

// The closing quote of the string literal opening at `quote`, npos when the text
// ends first (the parser then reports the broken text).
std::size_t closingQuote(std::string_view json, std::size_t quote)
{
    std::size_t from = quote + 1;
    for (;;) {
        const std::size_t candidate = json.find('"', from);
        if (candidate == std::string_view::npos) {
            return candidate;
        }
        std::size_t backslashes = 0;
        while (json[candidate - 1 - backslashes] == '\\') {
            ++backslashes;
        }
        if (backslashes % 2 == 0) {
            return candidate;
        }
        from = candidate + 1;
    }
}

// Plain printable ASCII needs neither unescaping nor UTF-8 checks.
bool isPlainText(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E && c != '\\'; });
}

// Characters that end a number or a literal (true, false, null) on their own.
bool isDelimiter(char c)
{
    return c == '{' || c == '}' || c == '[' || c == ']' || c == ',' || c == ':' || c == '"';
}

// Appends text that lies outside string literals without its whitespace. Whitespace
// between two characters that are not delimiters becomes one space, so that two
// numbers or literals never run together into a token the text did not hold.
void appendCompact(std::string& out, std::string_view segment)
{
    std::size_t i = 0;
    bool space = false;
    while (i < segment.size()) {
        if (isJsonSpace(segment[i])) {
            space = true;
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < segment.size() && !isJsonSpace(segment[i])) {
            ++i;
        }
        if (space && !out.empty() && !isDelimiter(out.back()) && !isDelimiter(segment[start])) {
            out += ' ';
        }
        space = false;
        out.append(segment.data() + start, i - start);
    }
}

} // namespace

std::optional<EmbeddedUris> EmbeddedUris::cut(std::string_view json)
{
    EmbeddedUris result;
    result.text_.reserve(json.size());
    std::size_t next = 0;
    for (;;) {
        const std::size_t open = json.find('"', next);
        appendCompact(result.text_,
                      json.substr(next, open == std::string_view::npos ? json.size() - next : open - next));
        if (open == std::string_view::npos) {
            break;
        }
        const std::size_t close = closingQuote(json, open);
        if (close == std::string_view::npos) {
            result.text_.append(json.substr(open)); // the parser reports the broken text
            break;
        }
        const std::string_view value = json.substr(open + 1, close - open - 1);
        const bool uri = isUriValue(json, open);
        if (uri && value.starts_with("\\u0000")) {
            return std::nullopt;
        }
        if (uri && value.size() >= kMinimumCut && isPlainText(value)) {
            result.text_ += "\"\\u0000" + std::to_string(result.values_.size()) + '"';
            result.values_.push_back(value);
        } else {
            result.text_.append(json.substr(open, close - open + 1));
        }
        next = close + 1;
    }
    return result;
}

std::string_view EmbeddedUris::resolve(std::string_view parsed) const
{
    if (parsed.size() < 2 || parsed[0] != '\0') {
        return parsed;
    }
    std::size_t index = 0;
    const auto [end, error] = std::from_chars(parsed.data() + 1, parsed.data() + parsed.size(), index);
    if (error != std::errc() || end != parsed.data() + parsed.size() || index >= values_.size()) {
        return parsed;
    }
    return values_[index];
}

} // namespace orvane::gltf
