/*
 * Shortens UTF-8 text to a limit of code points, never splitting one.
 */
#include <orvane/core/DisplayText.h>

namespace orvane {

std::string displayText(std::string_view text, std::size_t limit)
{
    std::size_t started = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        // Continuation bytes (10xxxxxx) are not counted; with limit 3, "abcd" is cut before "d".
        if ((byte & 0xC0u) != 0x80u && started++ == limit) {
            std::string cut(text.substr(0, at));
            cut += "\xE2\x80\xA6";
            return cut;
        }
    }
    return std::string(text);
}

} // namespace orvane
