/*
 * Supplies the bytes of a document's buffers and reads the files a model names. loadBuffers goes
 * through the list in order and stops at the first failure; each buffer comes from the GLB's
 * binary chunk, a data URI or a file beside the model. Chunk and file buffers are views, so the
 * Document and the ModelFiles must outlive them, while decoded data URIs own their bytes.
 * ModelFiles keeps what it has read, so a repeated request costs neither a second read nor a
 * second entry in the budget.
 */
#include "GltfFiles.h"

#include <system_error>

#include <orvane/core/FileSystem.h>

#include "GltfUri.h"

namespace orvane::gltf {

std::expected<std::span<const std::uint8_t>, FileFailure> ModelFiles::read(std::string_view uri)
{
    auto file = resolveBesideModel(folder_, uri);
    if (!file) {
        return std::unexpected(FileFailure{FileFailure::Kind::Refused, std::move(file.error().message)});
    }
    // The key is the resolved path and not the URI, so different spellings that resolve to the
    // same path share one read.
    if (const auto known = read_.find(*file); known != read_.end()) {
        return std::span<const std::uint8_t>(known->second);
    }
    // Devices and pipes are no model data, and reading one may never end.
    std::error_code error;
    const auto status = std::filesystem::status(*file, error);
    // A path that does not exist passes this test on purpose of the read below, whose failure is
    // then reported as Missing.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        return std::unexpected(
            FileFailure{FileFailure::Kind::Missing, fmt::format("'{}' is not a regular file", file->string())});
    }
    auto bytes = fs::readBinaryFile(*file);
    if (!bytes) {
        // Uses the status taken before the read: a file that was there but could not be read is
        // Unreadable, otherwise it is Missing.
        const auto kind = std::filesystem::exists(status) ? FileFailure::Kind::Unreadable : FileFailure::Kind::Missing;
        return std::unexpected(FileFailure{kind, std::move(bytes.error().message)});
    }
    budget_.addInput(bytes->size());
    // A std::map does not move its entries when others are added, so spans handed out earlier stay
    // valid while more files are read.
    const auto stored = read_.emplace(std::move(*file), std::move(*bytes)).first;
    return std::span<const std::uint8_t>(stored->second);
}

namespace {

// Just the refusal keeps its own message; the other kinds are reduced to the fixed text of a
// Status.
std::string failureText(const FileFailure& failure)
{
    switch (failure.kind) {
    case FileFailure::Kind::Refused:
        return failure.message;
    case FileFailure::Kind::Missing:
        return std::string(statusText(Status::FileNotFound));
    case FileFailure::Kind::Unreadable:
        break;
    }
    return std::string(statusText(Status::IoError));
}

Result<BufferData> loadBuffer(const Document& document, std::size_t index, ModelFiles& files, ImportBudget& budget)
{
    const BufferEntry& buffer = document.buffers[index];
    if (!buffer.uri) {
        // Only a GLB's first buffer may stand for its binary chunk.
        if (index != 0 || !document.binary || document.bin.empty()) {
            return BufferData();
        }
        // The chunk may be longer than the buffer, since GLB pads chunks to 4 bytes: a buffer of
        // 10 bytes sits in a chunk of 12. The view covers the whole chunk.
        if (document.bin.size() < buffer.byteLength) {
            return makeError("{}", statusText(Status::DataTooShort));
        }
        return BufferData(document.bin);
    }
    const std::string& uri = *buffer.uri;
    if (isDataUri(uri)) {
        const auto payload = base64Payload(uri);
        if (!payload) {
            return makeError("{}", statusText(Status::UnknownFormat));
        }
        // Four characters carry three bytes: a shorter text cannot hold the
        // buffer, so a declared length beyond it allocates nothing.
        if (buffer.byteLength / 3 > payload->size() / 4 + 1) {
            // With 8 characters the limit is 8 / 4 + 1 = 3: a declared length of 12 gives 4 and is
            // refused, while 11 gives 3 and is left to the exact check in decoding. Dividing,
            // rather than multiplying, keeps huge declared lengths from overflowing.
            return makeError("{}", statusText(Status::DataTooShort));
        }
        budget.charge(buffer.byteLength, 1);
        std::vector<std::uint8_t> decoded;
        const Base64Result decodedAs = decodeBase64(*payload, buffer.byteLength, decoded);
        if (decodedAs == Base64Result::TooShort) {
            return makeError("{}", statusText(Status::DataTooShort));
        }
        if (decodedAs == Base64Result::InvalidCharacter) {
            return makeError("{}", statusText(Status::InvalidGltf));
        }
        return BufferData(std::move(decoded));
    }
    const auto bytes = files.read(uri);
    if (!bytes) {
        return makeError("{}", failureText(bytes.error()));
    }
    // A file longer than the declared length is accepted and viewed in full.
    if (bytes->size() < buffer.byteLength) {
        return makeError("{}", statusText(Status::DataTooShort));
    }
    return BufferData(*bytes);
}

} // namespace

Result<std::vector<BufferData>> loadBuffers(const Document& document, ModelFiles& files, ImportBudget& budget)
{
    std::vector<BufferData> buffers;
    buffers.reserve(document.buffers.size());
    for (std::size_t i = 0; i < document.buffers.size(); ++i) {
        auto buffer = loadBuffer(document, i, files, budget);
        if (!buffer) {
            return std::unexpected(std::move(buffer.error()));
        }
        // Buffers without bytes are pushed too, so position i here matches buffer i of the
        // document, as the accessor reader expects.
        buffers.push_back(std::move(*buffer));
    }
    return buffers;
}

} // namespace orvane::gltf
