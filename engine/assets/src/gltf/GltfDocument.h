#pragma once

// A glTF file parsed into memory, before any buffer or image file is read: the
// container (text or GLB) split, the JSON checked, buffers and images listed as
// the file writes them, and everything else parsed by tinygltf with every index
// checked against the lists it points into.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "GltfStatus.h"
#include "TinyGltf.h"

namespace orvane::gltf {

struct BufferEntry {
    std::optional<std::string> uri;
    std::uint64_t byteLength = 0;
};

struct ImageEntry {
    std::string name; // empty when the file gives none
    std::string mimeType;
    std::optional<std::string> uri;
    std::int32_t bufferView = -1;
};

struct Document {
    std::vector<std::uint8_t> file; // the whole file; `bin` points into it
    std::span<const std::uint8_t> bin; // a GLB's binary chunk, empty otherwise
    bool binary = false;
    std::vector<BufferEntry> buffers;
    std::vector<ImageEntry> images;
    tinygltf::Model model; // without buffers and images
};

std::expected<Document, Status> parseDocument(std::vector<std::uint8_t> file);

} // namespace orvane::gltf
