/*
 * Imports a glTF model from a path or from bytes already in memory, and lists the files a model
 * refers to. The path overload reads the file and hands over to the other one, which parses it,
 * loads the buffers, validates, and then runs the import stages over one shared context. Listing
 * dependencies stops after parsing, so it opens no file but the model itself. Both routes turn
 * exceptions from the steps below them into error results that name the file.
 */
#include <orvane/assets/GltfImport.h>

#include <exception>
#include <new>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <orvane/core/FileSystem.h>

#include "GltfDocument.h"
#include "GltfFiles.h"
#include "GltfUri.h"
#include "GltfValidation.h"
#include "ImportStages.h"

namespace orvane {
namespace {

using gltf::Status;

std::unexpected<Error> readError(const std::filesystem::path& file, Status status)
{
    return makeError("cannot read glTF '{}': {}", file.string(), gltf::statusText(status));
}

Result<std::vector<std::uint8_t>> readModelFile(const std::filesystem::path& file)
{
    // Only a regular file: a device or pipe could be read forever.
    std::error_code error;
    // The overload with an error code returns false instead of throwing, so a missing file, a
    // folder and a failed query all end as FileNotFound.
    if (!std::filesystem::is_regular_file(file, error)) {
        return readError(file, Status::FileNotFound);
    }
    auto bytes = fs::readBinaryFile(file);
    if (!bytes) {
        return readError(file, Status::IoError);
    }
    return std::move(*bytes);
}

Result<gltf::Document> parse(std::vector<std::uint8_t> bytes, const std::filesystem::path& file)
{
    auto document = gltf::parseDocument(std::move(bytes));
    if (!document) {
        return readError(file, document.error());
    }
    return std::move(*document);
}

Result<ImportedModel> importDocument(const gltf::Document& document, const std::filesystem::path& file,
                                     gltf::ImportBudget& budget)
{
    // The files and buffers live until this function returns, so whatever the model keeps must be
    // copied out of them by the stages.
    gltf::ModelFiles files(file.parent_path(), budget);
    auto buffers = gltf::loadBuffers(document, files, budget);
    if (!buffers) {
        return makeError("cannot load buffers of '{}': {}", file.string(), buffers.error().message);
    }
    // Must come before the stages: AccessorReader does no range checks of its own and would read
    // outside the buffers of an invalid document.
    if (auto valid = gltf::validateDocument(document, *buffers); !valid) {
        return makeError("'{}' failed glTF validation: {}", file.string(), valid.error().message);
    }

    ImportedModel model;
    // The stages share this context and fill `model` through it; the reader inside is bound to the
    // same buffers and budget.
    gltf::ImportContext context{document, document.model, *buffers,
                                files,    budget,         gltf::AccessorReader(document.model, *buffers, budget),
                                model};
    gltf::warnUnsupportedExtensions(context);
    gltf::importMaterials(context);
    gltf::importImages(context);
    gltf::importMeshes(context);
    // Skins and animations are given this table, so the nodes have to be imported before them.
    const std::vector<std::int32_t> nodeTable = gltf::importNodes(context);
    gltf::markPngAlpha(model);
    gltf::computeModelBounds(model);
    gltf::detectSketchUpUnits(context);
    gltf::importSkins(context, nodeTable);
    gltf::importAnimations(context, nodeTable);
    return model;
}

} // namespace

Result<ImportedModel> importGltf(std::vector<std::uint8_t> bytes, const std::filesystem::path& file)
{
    try {
        gltf::ImportBudget budget;
        // The size must be taken before the bytes are moved into parse, after which the vector no
        // longer holds them. The same budget then serves file reads, buffers and decoded arrays,
        // so it covers the import as a whole.
        budget.addInput(bytes.size());
        const auto document = parse(std::move(bytes), file);
        if (!document) {
            return std::unexpected(document.error());
        }
        return importDocument(*document, file, budget);
    } catch (const std::bad_alloc&) {
        // A vector asked for more than it can ever hold throws length_error, while a failed
        // allocation throws bad_alloc; both are reported as lack of memory. Their handlers must
        // stand before the one for std::exception, which is a base of both and would catch them
        // first.
        return readError(file, Status::OutOfMemory);
    } catch (const std::length_error&) {
        return readError(file, Status::OutOfMemory);
    } catch (const std::exception&) {
        // Whatever else a malformed file provokes in the parsers stays an error.
        return readError(file, Status::InvalidGltf);
    }
}

Result<ImportedModel> importGltf(const std::filesystem::path& file)
{
    auto bytes = readModelFile(file);
    if (!bytes) {
        return std::unexpected(bytes.error());
    }
    return importGltf(std::move(*bytes), file);
}

Result<std::vector<std::filesystem::path>> gltfDependencies(const std::filesystem::path& file)
{
    try {
        auto bytes = readModelFile(file);
        if (!bytes) {
            return std::unexpected(bytes.error());
        }
        const auto document = parse(std::move(*bytes), file);
        if (!document) {
            return std::unexpected(document.error());
        }
        std::vector<std::filesystem::path> files;
        const auto add = [&](const std::optional<std::string>& uri) {
            // Leaves out entries without a URI, such as images kept in a buffer view, as well as
            // embedded data and URIs with a scheme and "://".
            if (uri && !gltf::isDataUri(*uri) && uri->find("://") == std::string::npos) {
                files.emplace_back(gltf::decodeFileUri(*uri));
            }
        };
        // Buffers come first, then images, each in file order. The paths are not joined with the
        // model's folder here, a file named twice is listed twice, and nothing checks whether it
        // exists.
        for (const gltf::BufferEntry& buffer : document->buffers) {
            add(buffer.uri);
        }
        for (const gltf::ImageEntry& image : document->images) {
            add(image.uri);
        }
        return files;
    } catch (const std::bad_alloc&) {
        return readError(file, Status::OutOfMemory);
    } catch (const std::exception&) {
        return readError(file, Status::InvalidGltf);
    }
}

} // namespace orvane
