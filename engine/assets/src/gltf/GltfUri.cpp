/*
 * Turns URI text from a model into bytes or into a file path. Data URIs go through isDataUri and
 * base64Payload, whose result decodeBase64 reads with a table built at compile time. File URIs go
 * through resolveBesideModel, which decodes first and then applies its refusals to the decoded
 * text, so an escaped character is judged like a plain one.
 */
#include "GltfUri.h"

#include <algorithm>
#include <array>
#include <system_error>

#include <orvane/core/ProjectPath.h>

namespace orvane::gltf {
namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Both markers are negative so that they can't be mistaken for a digit value, which runs from 0 to
// 63.
constexpr std::int8_t kNotBase64 = -1;
constexpr std::int8_t kPadding = -2;

// One entry per possible byte, so a lookup by unsigned char can't leave the table. Whatever the
// alphabet doesn't fill, line breaks and spaces included, stays kNotBase64.
constexpr std::array<std::int8_t, 256> makeBase64Table()
{
    std::array<std::int8_t, 256> table{};
    table.fill(kNotBase64);
    constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    }
    table['='] = kPadding;
    return table;
}

constexpr std::array<std::int8_t, 256> kBase64 = makeBase64Table();

// RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":". A Windows drive
// letter ("C:") matches too, which is wanted: it is just as absolute.
bool hasScheme(std::string_view uri)
{
    const std::size_t colon = uri.find(':');
    // Leaving on a colon at position 0 also keeps `colon - 1` below from wrapping around.
    if (colon == std::string_view::npos || colon == 0) {
        return false;
    }
    const auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!isAlpha(uri[0])) {
        return false;
    }
    // A slash before the colon fails here, so "textures/a:b.png" has no scheme, while "a:b.png"
    // has one.
    for (const char c : uri.substr(1, colon - 1)) {
        if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

} // namespace

// Works in a single pass and never decodes its own output: "%2541" gives "%41", not "A". A "%"
// without two hex digits after it is kept as written, so "100%" comes back unchanged.
std::string percentDecode(std::string_view uri)
{
    std::string decoded;
    decoded.reserve(uri.size());
    for (std::size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size()) {
            const int high = hexValue(uri[i + 1]);
            const int low = hexValue(uri[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        decoded.push_back(uri[i]);
    }
    return decoded;
}

std::string decodeFileUri(std::string_view uri)
{
    std::string decoded = percentDecode(uri);
    // Has to follow the decoding, or a backslash written as "%5C" would be missed.
    std::ranges::replace(decoded, '\\', '/');
    return decoded;
}

bool isDataUri(std::string_view uri)
{
    return uri.starts_with("data:");
}

// The result is a view into `dataUri`, so that text must outlive it.
std::optional<std::string_view> base64Payload(std::string_view dataUri)
{
    const std::size_t comma = dataUri.find(',');
    if (comma == std::string_view::npos || !dataUri.substr(0, comma).ends_with(";base64")) {
        return std::nullopt;
    }
    return dataUri.substr(comma + 1);
}

// Collects six bits per character and emits a byte whenever eight are ready. For "TWFu", T (19)
// and W (22) make 1238 in 12 bits; shifting off the 4 spare bits gives 77, the first byte. A
// `size` of 0 succeeds without reading any text. After a failure `out` still has `size` entries,
// of which only the first ones are decoded.
Base64Result decodeBase64(std::string_view text, std::size_t size, std::vector<std::uint8_t>& out)
{
    out.resize(size);
    std::uint32_t bits = 0;
    int bitCount = 0;
    std::size_t next = 0;
    for (std::size_t written = 0; written < size;) {
        if (next >= text.size()) {
            return Base64Result::TooShort;
        }
        const std::int8_t value = kBase64[static_cast<unsigned char>(text[next++])];
        if (value == kPadding) {
            return Base64Result::TooShort;
        }
        if (value == kNotBase64) {
            return Base64Result::InvalidCharacter;
        }
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            // Bits already written out stay in the upper part of `bits`; the cast to one byte
            // drops them.
            out[written++] = static_cast<std::uint8_t>(bits >> bitCount);
        }
    }
    return Base64Result::Ok;
}

// "TWFuTQ==" has 8 characters, giving 6, less two for the padding: 4 bytes. The tests for `size >
// 0` keep a text such as "==" from wrapping below zero.
std::size_t base64DecodedSize(std::string_view text)
{
    std::size_t size = text.size() / 4 * 3;
    if (!text.empty() && text.back() == '=' && size > 0) {
        --size;
    }
    if (text.size() >= 2 && text[text.size() - 2] == '=' && size > 0) {
        --size;
    }
    return size;
}

Result<std::filesystem::path> resolveBesideModel(const std::filesystem::path& folder, std::string_view uri)
{
    const std::string decoded = decodeFileUri(uri);
    if (decoded.find('\0') != std::string::npos) {
        return makeError("URI '{}' holds a NUL character", uri);
    }
    if (hasScheme(decoded)) {
        return makeError("URI '{}' is not a file beside the model", uri);
    }
    // Joining an absolute path to `folder` would replace the folder altogether. Backslashes are
    // slashes by now, so "\x" is caught too.
    if (decoded.starts_with('/')) {
        return makeError("URI '{}' is an absolute path", uri);
    }
    // Normalizing folds inner steps first: "a/../b.png" becomes "b.png" and is accepted, while
    // "a/../../b.png" becomes "../b.png" and is refused by its first part. The empty test must
    // stay ahead of `*normal.begin()`, which needs at least one part.
    const std::filesystem::path normal = std::filesystem::path(decoded).lexically_normal();
    if (normal.empty() || normal == "." || *normal.begin() == ".." || !staysInside(folder / normal, folder)) {
        return makeError("URI '{}' leads outside the model's folder", uri);
    }
    return folder / normal;
}

} // namespace orvane::gltf
