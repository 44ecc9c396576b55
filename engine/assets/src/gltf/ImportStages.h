#pragma once

// The steps of importGltf after loading, in the order it runs them, each adding
// its records and warnings to the model being built. They share one context:
// the validated document, its buffers, the accessor reader and the budget.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include <orvane/assets/ImportedModel.h>

#include "GltfAccessors.h"
#include "GltfDocument.h"
#include "GltfFiles.h"
#include "ImportBudget.h"

namespace orvane::gltf {

struct ImportContext {
    const Document& document;
    const tinygltf::Model& gltf;
    std::span<const BufferData> buffers;
    ModelFiles& files;
    ImportBudget& budget;
    AccessorReader reader;
    ImportedModel& model;

    template <typename... Args>
    void warn(fmt::format_string<Args...> format, Args&&... args)
    {
        model.warnings.push_back(fmt::format(format, std::forward<Args>(args)...));
    }
};

// The file's name when it gives a non-empty one, else "<fallback> <index>".
std::string nameOr(const std::string& given, std::string_view fallback, std::size_t index);

// Warns about extensions the file requires that the importer does not read.
void warnUnsupportedExtensions(ImportContext& context);
void importMaterials(ImportContext& context);
void importImages(ImportContext& context);
void importMeshes(ImportContext& context);
// Returns, per file node, its index in the imported nodes (-1 when not reached).
std::vector<std::int32_t> importNodes(ImportContext& context);
void markPngAlpha(ImportedModel& model);
void computeModelBounds(ImportedModel& model);
void detectSketchUpUnits(ImportContext& context);
void importSkins(ImportContext& context, std::span<const std::int32_t> nodeTable);
void importAnimations(ImportContext& context, std::span<const std::int32_t> nodeTable);

// Whether encoded image bytes are a PNG that carries alpha (an alpha colour type
// or a transparency chunk before the image data).
bool pngHasAlpha(std::span<const std::uint8_t> bytes);

} // namespace orvane::gltf
