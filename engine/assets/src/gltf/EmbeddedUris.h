#pragma once

// The JSON text of a glTF file made cheap to parse. The JSON parser reads one
// character at a time and copies strings the same way, so megabytes of base64 would
// cost more than all the rest of an import, and the indentation of a pretty-printed
// file as much as its content: each long "uri" value that needs no unescaping is
// replaced by a short placeholder and read in place afterwards, and the whitespace
// between tokens is dropped (the parsed value is the same).
//
// A placeholder is a NUL character and a number. A file whose own "uri" value
// begins with NUL is refused (no URI holds one), so a parsed placeholder is
// always ours.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::gltf {

class EmbeddedUris {
public:
    // Nothing when a "uri" value of `json` begins with an escaped NUL. `json`
    // must outlive the result.
    static std::optional<EmbeddedUris> cut(std::string_view json);

    // The text to parse.
    std::string_view text() const { return text_; }

    // The URI that a parsed "uri" value stands for.
    std::string_view resolve(std::string_view parsed) const;

private:
    std::string text_;
    std::vector<std::string_view> values_;
};

} // namespace orvane::gltf
