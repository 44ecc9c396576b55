#pragma once

// The files a glTF model names: its buffers and images, read beside the model
// under the URI rule of resolveBesideModel, each file once per import.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <orvane/core/Error.h>

#include "GltfDocument.h"
#include "ImportBudget.h"

namespace orvane::gltf {

// The bytes of one buffer: decoded from a data URI (owned here), or a view of a
// file read by ModelFiles or of the GLB's binary chunk. A buffer without URI
// outside a GLB has no bytes; its accessors read as zeros.
class BufferData {
public:
    BufferData() = default;
    explicit BufferData(std::vector<std::uint8_t> decoded) : owned_(std::move(decoded)), view_(owned_), loaded_(true) {}
    explicit BufferData(std::span<const std::uint8_t> bytes) : view_(bytes), loaded_(true) {}

    bool loaded() const { return loaded_; }
    std::span<const std::uint8_t> bytes() const { return view_; }

private:
    // A moved vector keeps its storage, so the view stays valid across moves.
    std::vector<std::uint8_t> owned_;
    std::span<const std::uint8_t> view_;
    bool loaded_ = false;
};

struct FileFailure {
    enum class Kind { Refused, Missing, Unreadable };
    Kind kind;
    std::string message; // the refusal or the reader's message
};

// Reads the files of one import, each once: they stay here until the import ends.
class ModelFiles {
public:
    ModelFiles(std::filesystem::path folder, ImportBudget& budget) : folder_(std::move(folder)), budget_(budget) {}

    // The whole file that `uri` names beside the model. Only regular files are read.
    std::expected<std::span<const std::uint8_t>, FileFailure> read(std::string_view uri);

private:
    std::filesystem::path folder_;
    ImportBudget& budget_;
    std::map<std::filesystem::path, std::vector<std::uint8_t>> read_;
};

// Loads every buffer of the document. The error text follows "cannot load
// buffers of '<file>': ".
Result<std::vector<BufferData>> loadBuffers(const Document& document, ModelFiles& files, ImportBudget& budget);

} // namespace orvane::gltf
