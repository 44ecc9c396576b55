#pragma once

// Data URIs cut out of a glTF file's JSON text before it is parsed. The JSON
// parser copies strings one character at a time, so megabytes of base64 would
// cost more than all the rest of an import; each long "uri" value that needs no
// unescaping is replaced by a short placeholder and read in place afterwards.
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

    // The text to parse: `json` itself when nothing was cut.
    std::string_view text() const { return values_.empty() ? source_ : std::string_view(text_); }

    // The URI that a parsed "uri" value stands for.
    std::string_view resolve(std::string_view parsed) const;

private:
    std::string_view source_;
    std::string text_;
    std::vector<std::string_view> values_;
};

} // namespace orvane::gltf
