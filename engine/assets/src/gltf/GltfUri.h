#pragma once

// URIs inside glTF files: percent-decoding, base64 data URIs, and the rule for
// which files beside a model may be read.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <orvane/core/Error.h>

namespace orvane::gltf {

// Decodes "%XX" (two hex digits) only; every other character, "+" included,
// stays as written.
std::string percentDecode(std::string_view uri);

// The relative path a file URI names, as every reader of models takes it:
// percent-decoded, with "\" (also written "%5C") as a folder separator, since
// models made on Windows use it.
std::string decodeFileUri(std::string_view uri);

// "data:" at the start, case-sensitive.
bool isDataUri(std::string_view uri);

// The text after the first comma of a data URI whose media type ends in
// ";base64"; nothing for other data URIs.
std::optional<std::string_view> base64Payload(std::string_view dataUri);

enum class Base64Result { Ok, TooShort, InvalidCharacter };

// Decodes exactly `size` bytes from the start of `text` (standard alphabet, "="
// only as padding). Characters past those needed are not looked at.
Base64Result decodeBase64(std::string_view text, std::size_t size, std::vector<std::uint8_t>& out);

// The byte count that `text` encodes: (length / 4) * 3, less one per trailing "=".
std::size_t base64DecodedSize(std::string_view text);

// The file that a relative URI names inside `folder`. Refuses URIs with a scheme,
// absolute paths, paths that climb above `folder` (by "..", or through a symbolic
// link that resolves outside it) and embedded NUL characters: a model from
// elsewhere must not make us read arbitrary files of the user.
Result<std::filesystem::path> resolveBesideModel(const std::filesystem::path& folder, std::string_view uri);

} // namespace orvane::gltf
