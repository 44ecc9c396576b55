#pragma once

// Writes JSON text straight into a string, byte for byte as the JSON library's
// dump(2) prints the same value: 2-space indent, one member or element per line,
// ": " after keys, {} and [] when empty, non-ASCII characters as UTF-8, control
// characters escaped, numbers in the library's own shortest round-trip form.
// Writing text this way spares building a JSON tree only to print it.
//
// The caller gives object members in ascending byte order of their keys, as the
// library's objects hold them. Text that is not valid UTF-8 is written unchanged
// and noted (exact() turns false), as is a value nested deeper than value() takes:
// the library would refuse or repair such text, so callers then take its path.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace orvane::document {

class JsonTextWriter {
public:
    explicit JsonTextWriter(std::string& out) : out_(out) {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // Starts the next member of the open object.
    void key(std::string_view key);

    void string(std::string_view text);
    void boolean(bool value);
    void integer(std::int64_t value);
    // Widened to double, as documents carry 32-bit floats; null when not finite.
    void number(float value);
    // A scalar, or an array of scalars, of the JSON library's value type.
    void value(const nlohmann::json& value);

    // False when the text differs from what the library would print.
    bool exact() const { return !inexact_; }

private:
    // Puts the line break and indent before the next member or element.
    void nextItem();
    void close(char bracket);
    template <typename Integer>
    void digits(Integer value);
    // Null when not finite, as the library prints it.
    void floating(double value);
    void escaped(std::string_view text);

    std::string& out_;
    std::vector<std::uint32_t> counts_; // members or elements so far, per open bracket
    bool afterKey_ = false;
    bool inexact_ = false;
};

} // namespace orvane::document
