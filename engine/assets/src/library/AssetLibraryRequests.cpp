// Non-blocking requests: the first request of an uncached key queues one load job on
// the library's job system; every call is a fresh look at the slot.

#include "AssetReferences.h"
#include "LibraryState.h"

namespace orvane {

AssetRequest<ImportedModel> assets::LibraryState::requestModel(const std::filesystem::path& file)
{
    std::string key = modelKey(file);
    const auto modelSlot = slot(models, key);
    return requestSlot(jobs, pending, modelSlot, std::move(key), [&] { return modelLoader(file); });
}

AssetRequest<ImageData> assets::LibraryState::requestTexture(const AssetLibrary::TextureRef& ref,
                                                             std::string_view reference)
{
    std::string key = canonicalTextureKey(ref);
    const auto textureSlot = slot(textures, key);
    return requestSlot(jobs, pending, textureSlot, std::move(key),
                       [&] { return textureLoader(ref, std::string(reference)); });
}

} // namespace orvane
