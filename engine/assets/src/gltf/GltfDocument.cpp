/*
 * Builds a Document from the bytes of a text glTF or GLB file, in stages that each rely on the one
 * before. The container is split into JSON and binary chunk, embedded URIs are cut from the text,
 * and the JSON is parsed and checked for depth, number range and version. The buffer and image
 * lists are then moved out of the tree, the rest is converted by parseStructure, and
 * referencesAreValid has the last word. The first failure ends the work with a Status. The binary
 * chunk is not copied: its span points into the bytes that the Document owns.
 */
#include "GltfDocument.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "EmbeddedUris.h"
#include "GltfReferences.h"

namespace orvane::gltf {
namespace {

using Json = nlohmann::json;

// The tags are compared as little-endian words, so their first character sits in the lowest byte:
// 0x67 is the "g".
constexpr std::uint32_t kGlbMagic = 0x46546C67; // "glTF"
constexpr std::uint32_t kJsonChunk = 0x4E4F534A; // "JSON"
constexpr std::uint32_t kBinChunk = 0x004E4942; // "BIN\0"
constexpr std::size_t kGlbHeaderSize = 12;
constexpr std::size_t kChunkHeaderSize = 8;

// Deeper documents are refused: tinygltf converts "extras" and "extensions"
// recursively, and no glTF object needs more than a handful of levels.
constexpr std::size_t kMaxGltfDepth = 64;

// The caller must make sure that four bytes exist at `offset`. The copy makes unaligned offsets
// possible, such as a chunk header behind a JSON chunk of odd length.
std::uint32_t readU32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value; // GLB is little-endian, as are our platforms
}

// Both spans point into the file bytes given to the split functions and are valid no longer than
// those.
struct Container {
    std::span<const std::uint8_t> json;
    std::span<const std::uint8_t> bin;
    bool binary = false;
};

// The header holds three words: the tag at 0, which splitContainer has already compared, the
// version at 4 and the total length at 8.
std::expected<Container, Status> splitGlb(std::span<const std::uint8_t> file)
{
    if (file.size() < kGlbHeaderSize) {
        return std::unexpected(Status::DataTooShort);
    }
    const std::uint32_t version = readU32(file, 4);
    if (version == 1) {
        return std::unexpected(Status::LegacyGltf);
    }
    if (version != 2) {
        return std::unexpected(Status::UnknownFormat);
    }
    const std::uint32_t length = readU32(file, 8);
    // At least 20 bytes are needed so that the first chunk's header, read at 12 and 16, lies
    // inside. A file longer than its stated length is accepted, and the surplus is cut off below.
    if (length > file.size() || length < kGlbHeaderSize + kChunkHeaderSize) {
        return std::unexpected(Status::DataTooShort);
    }
    const std::span<const std::uint8_t> data = file.first(length);
    const std::uint32_t jsonLength = readU32(data, kGlbHeaderSize);
    if (readU32(data, kGlbHeaderSize + 4) != kJsonChunk) {
        return std::unexpected(Status::UnknownFormat);
    }
    const std::size_t jsonStart = kGlbHeaderSize + kChunkHeaderSize;
    // Compared by subtraction, which cannot wrap because data has at least 20 bytes: with a stated
    // length of 100, the JSON chunk may take up to 80.
    if (jsonLength > data.size() - jsonStart) {
        return std::unexpected(Status::DataTooShort);
    }
    Container container;
    container.binary = true;
    container.json = data.subspan(jsonStart, jsonLength);
    // The check above keeps binHeader within data, so the remaining size cannot wrap. Fewer than 8
    // bytes left count as no further chunk, not as an error.
    const std::size_t binHeader = jsonStart + jsonLength;
    // The binary chunk is optional; chunks of other types are skipped.
    if (data.size() - binHeader >= kChunkHeaderSize && readU32(data, binHeader + 4) == kBinChunk) {
        const std::uint32_t binLength = readU32(data, binHeader);
        const std::size_t binStart = binHeader + kChunkHeaderSize;
        if (binLength > data.size() - binStart) {
            return std::unexpected(Status::DataTooShort);
        }
        container.bin = data.subspan(binStart, binLength);
    }
    return container;
}

std::expected<Container, Status> splitContainer(std::span<const std::uint8_t> file)
{
    // The tag alone decides for GLB. Anything else must look like a JSON object, which means "{"
    // as the first character after an optional byte order mark and whitespace.
    if (file.size() >= 4 && readU32(file, 0) == kGlbMagic) {
        return splitGlb(file);
    }
    if (file.empty()) {
        return std::unexpected(Status::DataTooShort);
    }
    std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || text[first] != '{') {
        return std::unexpected(Status::UnknownFormat);
    }
    // The mark was dropped from `text` just for the test: the span returned covers the whole file,
    // mark included.
    return Container{file, {}, false};
}

// False when arrays and objects nest deeper than kMaxGltfDepth. Numbers beyond
// double's range parse as infinities, which JSON cannot hold: they become null, as
// the text form of the document has them. Iterative, so depth costs no stack.
bool boundedWithFiniteNumbers(Json& root)
{
    // The root has depth 0 and a container at depth 64 is refused, so 64 nested levels pass, the
    // root included, and the 65th does not.
    std::vector<std::pair<Json*, std::size_t>> pending{{&root, 0}};
    while (!pending.empty()) {
        const auto [value, depth] = pending.back();
        pending.pop_back();
        if (depth + 1 > kMaxGltfDepth) {
            return false;
        }
        for (Json& element : *value) {
            if (element.is_structured()) {
                pending.emplace_back(&element, depth + 1);
            } else if (element.is_number_float() && !std::isfinite(element.get<double>())) {
                // Replacing a value in place changes no container's size, so the pointers waiting
                // in `pending` stay valid.
                element = nullptr;
            }
        }
    }
    return true;
}

// The major number of "asset.version"; glTF 1.0 files are told apart from
// broken ones so the user learns why the file is refused.
std::expected<void, Status> checkVersion(const Json& root)
{
    const auto asset = root.find("asset");
    if (asset == root.end() || !asset->is_object()) {
        return std::unexpected(Status::InvalidGltf);
    }
    const auto version = asset->find("version");
    if (version == asset->end() || !version->is_string()) {
        return std::unexpected(Status::InvalidGltf);
    }
    const std::string& text = version->get_ref<const std::string&>();
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        return std::unexpected(Status::InvalidGltf);
    }
    // A 0 or 1 counts as the major number when it stands alone or before a dot: "1.0" and "1" are
    // legacy, while "10.0" is not. "2.0" and higher numbers pass.
    if (text[0] < '2' && (text.size() == 1 || text[1] == '.')) {
        return std::unexpected(Status::LegacyGltf);
    }
    return {};
}

// A missing key is a success and leaves `out` as it was; the result is false when the key holds
// something other than a string.
bool readOptionalString(const Json& object, const char* key, std::optional<std::string>& out)
{
    const auto it = object.find(key);
    if (it == object.end()) {
        return true;
    }
    if (!it->is_string()) {
        return false;
    }
    out = it->get<std::string>();
    return true;
}

bool readUri(const Json& object, const EmbeddedUris& embedded, std::optional<std::string>& out)
{
    if (!readOptionalString(object, "uri", out)) {
        return false;
    }
    if (out) {
        // The JSON was parsed from the text that EmbeddedUris::cut left, so a URI must go through
        // resolve before it is stored. The copy makes the entry independent of `embedded`, which
        // ends with parseDocument.
        out = std::string(embedded.resolve(*out));
    }
    return true;
}

// A missing key keeps the caller's default, which is -1 for an image's buffer view. Negative
// numbers and fractions are not stored as unsigned by the JSON library, so -1 and 2.0 are refused
// just like text; the upper limit keeps the cast from overflowing.
bool readIndex(const Json& object, const char* key, std::int32_t& out)
{
    const auto it = object.find(key);
    if (it == object.end()) {
        return true;
    }
    if (!it->is_number_unsigned() || it->get<std::uint64_t>() > INT32_MAX) {
        return false;
    }
    out = static_cast<std::int32_t>(it->get<std::uint64_t>());
    return true;
}

// Buffers and images are taken out of the document: the importer loads them
// itself, so tinygltf neither reads files nor decodes data URIs, nor fails a
// whole load over an image that only deserves a warning.
bool takeBuffers(Json& root, const EmbeddedUris& embedded, std::vector<BufferEntry>& buffers)
{
    const auto list = root.find("buffers");
    if (list == root.end()) {
        return true;
    }
    if (!list->is_array()) {
        return false;
    }
    // Entries keep the file's order, because buffer views name their buffer by its position in
    // this list.
    buffers.reserve(list->size());
    for (const Json& item : *list) {
        const auto length = item.is_object() ? item.find("byteLength") : item.end();
        if (!item.is_object() || length == item.end() || !length->is_number_unsigned()) {
            return false;
        }
        BufferEntry& buffer = buffers.emplace_back();
        buffer.byteLength = length->get<std::uint64_t>();
        if (!readUri(item, embedded, buffer.uri)) {
            return false;
        }
    }
    // Erased after the loop, which still reads from the list. The entries hold copies, so nothing
    // refers to the removed part.
    root.erase(list);
    return true;
}

bool takeImages(Json& root, const EmbeddedUris& embedded, std::vector<ImageEntry>& images)
{
    const auto list = root.find("images");
    if (list == root.end()) {
        return true;
    }
    if (!list->is_array()) {
        return false;
    }
    images.reserve(list->size());
    for (const Json& item : *list) {
        if (!item.is_object()) {
            return false;
        }
        ImageEntry& image = images.emplace_back();
        std::optional<std::string> name;
        std::optional<std::string> mimeType;
        // Checks types and nothing more: an image with neither URI nor buffer view is still
        // listed, with its fields at their defaults.
        if (!readOptionalString(item, "name", name) || !readOptionalString(item, "mimeType", mimeType) ||
            !readUri(item, embedded, image.uri) || !readIndex(item, "bufferView", image.bufferView)) {
            return false;
        }
        image.name = name.value_or("");
        image.mimeType = mimeType.value_or("");
    }
    root.erase(list);
    return true;
}

} // namespace

std::expected<Document, Status> parseDocument(std::vector<std::uint8_t> file)
{
    Document document;
    // The bytes move into the document before the split, so that the spans point at storage it
    // owns. Moving a Document keeps that storage and `bin` with it; in a copy, `bin` would still
    // point into the original.
    document.file = std::move(file);
    const auto container = splitContainer(document.file);
    if (!container) {
        return std::unexpected(container.error());
    }
    document.bin = container->bin;
    document.binary = container->binary;

    const auto embedded = EmbeddedUris::cut(
        std::string_view(reinterpret_cast<const char*>(container->json.data()), container->json.size()));
    if (!embedded) {
        return std::unexpected(Status::InvalidGltf);
    }
    const std::string_view text = embedded->text();
    // With exceptions turned off by the last argument, a syntax error yields a discarded value
    // instead of a throw.
    Json root = Json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded()) {
        return std::unexpected(Status::InvalidJson);
    }
    if (!root.is_object() || !boundedWithFiniteNumbers(root)) {
        return std::unexpected(Status::InvalidGltf);
    }
    if (const auto version = checkVersion(root); !version) {
        return std::unexpected(version.error());
    }
    if (!takeBuffers(root, *embedded, document.buffers) || !takeImages(root, *embedded, document.images)) {
        return std::unexpected(Status::InvalidGltf);
    }
    // The order matters: the references are checked on the model that parseStructure has filled.
    // The check takes the whole document because the buffer and image lists are no longer part of
    // the model.
    if (!parseStructure(root, document.model) || !referencesAreValid(document)) {
        return std::unexpected(Status::InvalidGltf);
    }
    return document;
}

} // namespace orvane::gltf
