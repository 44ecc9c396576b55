#pragma once

// The asset library's state. Locks, in this order when more than one is held: the
// material lock (inside MaterialCache), the cache lock `mutex`, a slot's lock. The
// pending count's lock is never held while another is taken. No file is read under
// the cache lock or a slot's lock.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include <orvane/assets/AssetLibrary.h>
#include <orvane/assets/Image.h>
#include <orvane/assets/ImportedModel.h>
#include <orvane/assets/MaterialAsset.h>

#include "AssetSlot.h"
#include "MaterialCache.h"

namespace orvane::assets {

struct LibraryState {
    template <typename T>
    using SlotMap = std::unordered_map<std::string, std::shared_ptr<Slot<T>>>;

    LibraryState(std::filesystem::path root, AssetLibraryOptions options);

    // The root as it is now; copying it is one reference count under the cache lock.
    std::shared_ptr<const std::filesystem::path> currentRoot() const;

    // Finds or creates the slot of a key.
    template <typename T>
    std::shared_ptr<Slot<T>> slot(SlotMap<T>& map, const std::string& key)
    {
        const std::lock_guard lock(mutex);
        auto& entry = map[key];
        if (!entry) {
            entry = std::make_shared<Slot<T>>();
        }
        return entry;
    }

    // The blocking getters; resolved references are already lexically normal.
    Result<const ImportedModel*> model(const std::filesystem::path& normalFile);
    Result<const ImageData*> texture(const AssetLibrary::TextureRef& ref, std::string_view reference);
    AssetRequest<ImportedModel> requestModel(const std::filesystem::path& file);
    AssetRequest<ImageData> requestTexture(const AssetLibrary::TextureRef& ref, std::string_view reference);

    // The loaders keep their own copies of what they need; the texture loader also
    // this library, for the model of an embedded image.
    Loader<ImportedModel> modelLoader(std::filesystem::path file);
    Loader<ImageData> textureLoader(AssetLibrary::TextureRef ref, std::string reference);

    mutable std::mutex mutex; // the cache lock: root, models, textures (not the slots' contents)
    std::shared_ptr<const std::filesystem::path> root;
    SlotMap<ImportedModel> models;
    SlotMap<ImageData> textures; // image files and embedded images

    MaterialCache materials;

    PendingLoads pending; // asynchronous loads queued or running

    JobSystem& jobs;
};

} // namespace orvane::assets
