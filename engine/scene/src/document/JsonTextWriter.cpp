/*
 * Appends JSON to the caller's string as calls arrive, keeping only a stack with one item count
 * per open bracket. Keys, scalars and opening brackets first go through nextItem, which uses that
 * stack to place commas, line breaks and indent; closing pops it. A key sets a flag so that the
 * value after it stays on its line. Calls must therefore nest properly, with one value after each
 * key. Once the text is marked inexact, it stays so for the writer's lifetime.
 */
#include "document/JsonTextWriter.h"

#include <array>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

namespace orvane::document {
namespace {

using Json = nlohmann::json;

constexpr std::size_t kIndentStep = 2;

// The length of the well-formed UTF-8 sequence that starts at `at`, or 0 (Unicode's
// table of well-formed byte sequences: no overlong forms, no surrogates, nothing
// beyond U+10FFFF), the same sequences the JSON library's printer accepts.
std::size_t utf8Length(std::string_view text, std::size_t at)
{
    // Unsigned, since a plain char may be negative for bytes from 0x80 up and the range tests
    // would fail.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    // Bounds for the second byte only, the one that some leads restrict; later bytes may be
    // anything from 0x80 to 0xBF. E2 82 AC passes with length 3, while ED A0 80, a surrogate,
    // fails because ED lowers the upper bound to 9F.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length test comes first so that a sequence cut off by the end of the text is never read
    // past it.
    if (text.size() - at < length || byte(at + 1) < low || byte(at + 1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

} // namespace

void JsonTextWriter::nextItem()
{
    // The value after a key belongs to a member already counted, so it gets neither separator nor
    // count.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (counts_.empty()) {
        return; // the top-level value
    }
    // The count is raised after the test: the first item gets a bare line break, later ones a
    // comma too. Inside two open brackets the indent is 4 spaces.
    out_ += counts_.back()++ == 0 ? "\n" : ",\n";
    out_.append(kIndentStep * counts_.size(), ' ');
}

void JsonTextWriter::close(char bracket)
{
    // Needs an open bracket, as back() on an empty stack is undefined. Popping before the indent
    // puts the bracket at its parent's depth, and a count of 0 keeps {} or [] on one line.
    const std::uint32_t count = counts_.back();
    counts_.pop_back();
    if (count > 0) {
        out_ += '\n';
        out_.append(kIndentStep * counts_.size(), ' ');
    }
    out_ += bracket;
}

void JsonTextWriter::beginObject()
{
    // Before the push, so that the object counts as an item of the bracket around it, not of
    // itself.
    nextItem();
    out_ += '{';
    counts_.push_back(0);
}

void JsonTextWriter::endObject()
{
    close('}');
}

void JsonTextWriter::beginArray()
{
    nextItem();
    out_ += '[';
    counts_.push_back(0);
}

void JsonTextWriter::endArray()
{
    close(']');
}

void JsonTextWriter::key(std::string_view key)
{
    nextItem();
    out_ += '"';
    escaped(key);
    out_ += "\": ";
    afterKey_ = true;
}

void JsonTextWriter::string(std::string_view text)
{
    nextItem();
    out_ += '"';
    escaped(text);
    out_ += '"';
}

void JsonTextWriter::boolean(bool value)
{
    nextItem();
    out_ += value ? "true" : "false";
}

void JsonTextWriter::integer(std::int64_t value)
{
    nextItem();
    digits(value);
}

void JsonTextWriter::number(float value)
{
    nextItem();
    floating(value);
}

void JsonTextWriter::value(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::array:
        beginArray();
        for (const Json& element : value) {
            if (element.is_structured()) {
                // The element is left out altogether, so the text is not usable as the array's
                // value once this is set.
                inexact_ = true; // not a form this writer takes; the caller falls back
                continue;
            }
            this->value(element);
        }
        endArray();
        return;
    case Json::value_t::boolean:
        boolean(value.get<bool>());
        return;
    case Json::value_t::number_integer:
        integer(value.get<std::int64_t>());
        return;
    case Json::value_t::number_unsigned:
        // Kept apart from integer(), whose signed parameter cannot hold values above
        // 9223372036854775807.
        nextItem();
        digits(value.get<std::uint64_t>());
        return;
    case Json::value_t::number_float:
        nextItem();
        // Not through number(), which takes a float and would lose digits of the double.
        floating(value.get<double>());
        return;
    case Json::value_t::string:
        string(value.get_ref<const std::string&>());
        return;
    case Json::value_t::null:
        nextItem();
        out_ += "null";
        return;
    default:
        nextItem();
        out_ += "null";
        inexact_ = true; // objects, binary and discarded values: the caller falls back
        return;
    }
}

template <typename Integer>
void JsonTextWriter::digits(Integer value)
{
    // The longest 64-bit values take 20 characters, sign included, so the conversion always fits
    // and its error code needs no check.
    std::array<char, 24> text{};
    const char* end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    out_.append(text.data(), static_cast<std::size_t>(end - text.data()));
}

void JsonTextWriter::floating(double value)
{
    // Must come first: the library's conversion accepts finite values only.
    if (!std::isfinite(value)) {
        out_ += "null";
        return;
    }
    // The library's own shortest form, so that the text is exactly what it prints.
    std::array<char, 64> text{};
    const char* end = nlohmann::detail::to_chars(text.data(), text.data() + text.size(), value);
    out_.append(text.data(), static_cast<std::size_t>(end - text.data()));
}

void JsonTextWriter::escaped(std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    // Plain text is copied in runs, not byte by byte. For a"b the quote flushes a, its escape is
    // appended, and the run restarts at b, which the final append writes.
    std::size_t plain = 0; // start of the run of bytes copied as they are
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80) {
            const std::size_t length = utf8Length(text, i);
            if (length == 0) {
                // The bad byte is stepped over but stays in the current run, so it reaches the
                // output as it is.
                inexact_ = true;
                ++i;
            } else {
                i += length;
            }
            continue;
        }
        if (byte >= 0x20 && byte != '"' && byte != '\\') {
            ++i;
            continue;
        }
        out_.append(text.data() + plain, i - plain);
        switch (byte) {
        case '\b':
            out_ += "\\b";
            break;
        case '\t':
            out_ += "\\t";
            break;
        case '\n':
            out_ += "\\n";
            break;
        case '\f':
            out_ += "\\f";
            break;
        case '\r':
            out_ += "\\r";
            break;
        case '"':
            out_ += "\\\"";
            break;
        case '\\':
            out_ += "\\\\";
            break;
        default:
            out_ += "\\u00";
            out_ += kHex[byte >> 4];
            out_ += kHex[byte & 0xF];
            break;
        }
        plain = ++i;
    }
    out_.append(text.data() + plain, text.size() - plain);
}

} // namespace orvane::document
