// The loaders of the asset library's model and texture slots. They run with no
// library lock held, on the caller's thread or a job-system worker, and log their own
// success and failure lines, so each load is reported once.

#include <orvane/assets/GltfImport.h>
#include <orvane/core/Log.h>
#include <orvane/core/Stopwatch.h>

#include "LibraryState.h"
#include "RequireRegularFile.h"

namespace orvane {
namespace {

Result<ImportedModel> importModel(const std::filesystem::path& file)
{
    const Stopwatch stopwatch;
    auto model = importGltf(file);
    if (!model) {
        log::error("Assets", "{}", model.error().message);
        return model;
    }
    const std::string name = file.filename().string();
    for (const std::string& warning : model->warnings) {
        log::warn("Assets", "{}: {}", name, warning);
    }
    log::info("Assets", "loaded {} ({} meshes, {} images, {} nodes) in {:.1f} ms", name, model->meshes.size(),
              model->images.size(), model->nodes.size(), stopwatch.elapsedMs());
    return model;
}

Result<ImageData> readImageFile(const std::filesystem::path& file)
{
    if (auto regular = assets::requireRegularFile(file); !regular) {
        return std::unexpected(std::move(regular.error()));
    }
    return loadImageFile(file);
}

} // namespace

assets::Loader<ImportedModel> assets::LibraryState::modelLoader(std::filesystem::path file)
{
    return [file = std::move(file)] { return importModel(file); };
}

assets::Loader<ImageData> assets::LibraryState::textureLoader(AssetLibrary::TextureRef ref, std::string reference)
{
    return [this, ref = std::move(ref), reference = std::move(reference)]() -> Result<ImageData> {
        const Stopwatch stopwatch;
        Result<ImageData> image = [&]() -> Result<ImageData> {
            if (ref.index < 0) {
                return readImageFile(ref.path);
            }
            // Through the model cache: the model is imported once for all its images,
            // and a model only queued for a job is loaded here instead of waited for.
            const auto model = this->model(ref.path);
            if (!model) {
                return std::unexpected(model.error());
            }
            const std::string name = ref.path.filename().string();
            const auto index = static_cast<std::size_t>(ref.index);
            if (index >= (*model)->images.size()) {
                return makeError("'{}' has no image {}", name, ref.index);
            }
            const ImportedImage& embedded = (*model)->images[index];
            auto decoded = decodeImage(embedded.bytes);
            if (!decoded) {
                return makeError("{} image '{}': {}", name, embedded.name, decoded.error().message);
            }
            return decoded;
        }();
        if (image) {
            log::debug("Assets", "decoded texture {} ({}x{}) in {:.1f} ms", reference, image->width, image->height,
                       stopwatch.elapsedMs());
        } else {
            log::error("Assets", "{}", image.error().message);
        }
        return image;
    };
}

} // namespace orvane
