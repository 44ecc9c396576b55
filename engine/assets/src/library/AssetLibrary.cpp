/*
 * Serves models, meshes, images and materials by reference text, either blocking or by polling. A
 * reference is resolved against a snapshot of the root and turned into a canonical key, whose slot
 * decides whether to run the loader, wait or answer from the cache. Models and textures share one
 * cache lock; materials have their own cache and lock, taken before the cache lock. Returned raw
 * pointers point into slots, so callers must drop them before clear, invalidateFile or
 * destruction. Queued jobs refer to this state, so those three wait for them first.
 */
#include <orvane/assets/AssetLibrary.h>

#include <chrono>
#include <vector>

#include <fmt/format.h>

#include <orvane/core/JobSystem.h>

#include "LibraryState.h"
#include "AssetReferences.h"

namespace orvane {
namespace {

// Falls back to the monotonic clock, since the material cache calls its clock unconditionally and
// an empty std::function would throw.
std::function<std::int64_t()> steadyClockOr(std::function<std::int64_t()> clock)
{
    if (clock) {
        return clock;
    }
    return [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
}

// Erases the entries of a map that `drop` selects and hands their slots to `dropped`,
// so that records are freed after the cache lock is released.
template <typename T, typename Drop>
std::uint64_t eraseSlots(assets::LibraryState::SlotMap<T>& map, std::vector<std::shared_ptr<void>>& dropped,
                         Drop&& drop)
{
    std::uint64_t erased = 0;
    for (auto entry = map.begin(); entry != map.end();) {
        if (drop(entry->first, *entry->second)) {
            // Moving the pointer out leaves the erase no record to free; as shared_ptr<void> it
            // still destroys the slot with the right type.
            dropped.push_back(std::move(entry->second));
            entry = map.erase(entry);
            ++erased;
        } else {
            ++entry;
        }
    }
    return erased;
}

// Takes the slot's lock while the caller holds the cache lock, which is the permitted order.
// Queued and running loads are not Done, so they never count as failed.
template <typename T>
bool failedLoad(assets::Slot<T>& slot)
{
    const std::lock_guard lock(slot.mutex);
    return slot.state == assets::Slot<T>::State::Done && !slot.value;
}

} // namespace

// Only the clock is moved out of options, so options.jobs can still be read afterwards. The job
// system is kept by reference and must outlive the library.
assets::LibraryState::LibraryState(std::filesystem::path root, AssetLibraryOptions options)
    : root(std::make_shared<const std::filesystem::path>(std::move(root))),
      materials(steadyClockOr(std::move(options.steadyNanoseconds))),
      jobs(options.jobs != nullptr ? *options.jobs : JobSystem::global())
{
}

std::shared_ptr<const std::filesystem::path> assets::LibraryState::currentRoot() const
{
    const std::lock_guard lock(mutex);
    return root;
}

Result<const ImportedModel*> assets::LibraryState::model(const std::filesystem::path& normalFile)
{
    const std::string key = normalFile.generic_string();
    // The temporary shared pointer keeps the slot alive until resolveSlot returns, even if the
    // cache drops the entry meanwhile.
    return assets::resolveSlot(*slot(models, key), key, [&] { return modelLoader(normalFile); });
}

Result<const ImageData*> assets::LibraryState::texture(const AssetLibrary::TextureRef& ref, std::string_view reference)
{
    const std::string key = assets::canonicalTextureKey(ref);
    return assets::resolveSlot(*slot(textures, key), key, [&] { return textureLoader(ref, std::string(reference)); });
}

AssetLibrary::AssetLibrary(std::filesystem::path root, AssetLibraryOptions options)
    : impl_(std::make_unique<assets::LibraryState>(std::move(root), std::move(options)))
{
}

// Queued jobs hold pointers to the pending count, and texture loaders to the whole state, so impl_
// must not be freed before they finish.
AssetLibrary::~AssetLibrary()
{
    waitIdle();
}

std::filesystem::path AssetLibrary::root() const
{
    return *impl_->currentRoot();
}

void AssetLibrary::setRoot(std::filesystem::path root)
{
    // Allocated before the lock is taken; after the swap it holds the old root, which is released
    // once the lock is gone. Readers with a snapshot keep their path.
    auto replacement = std::make_shared<const std::filesystem::path>(std::move(root));
    const std::lock_guard lock(impl_->mutex);
    impl_->root.swap(replacement);
}

void AssetLibrary::waitIdle()
{
    impl_->pending.waitIdle();
}

std::string AssetLibrary::meshKey(std::string_view file, std::int32_t index)
{
    return fmt::format("{}#{}", file, index);
}

std::string AssetLibrary::textureKey(std::string_view file, std::int32_t index)
{
    return fmt::format("{}#tex{}", file, index);
}

Result<std::filesystem::path> AssetLibrary::filePath(std::string_view reference) const
{
    return resolveRelative(reference, reference);
}

Result<std::filesystem::path> AssetLibrary::resolveRelative(std::string_view file, std::string_view reference) const
{
    return assets::resolveRelative(*impl_->currentRoot(), file, reference);
}

Result<AssetLibrary::MeshRef> AssetLibrary::resolveMeshKey(std::string_view reference) const
{
    return assets::resolveMeshReference(*impl_->currentRoot(), reference);
}

Result<std::string> AssetLibrary::canonicalKey(std::string_view reference) const
{
    const auto ref = resolveMeshKey(reference);
    if (!ref) {
        return std::unexpected(ref.error());
    }
    return assets::canonicalMeshKey(*ref);
}

Result<std::string> AssetLibrary::canonicalTextureKey(std::string_view reference) const
{
    const auto ref = assets::resolveTextureReference(*impl_->currentRoot(), reference);
    if (!ref) {
        return std::unexpected(ref.error());
    }
    return assets::canonicalTextureKey(*ref);
}

Result<const ImportedModel*> AssetLibrary::model(const std::filesystem::path& file)
{
    // Normalised here because the key is built from the path as given: a/../cube.glb and cube.glb
    // must share one slot.
    return impl_->model(file.lexically_normal());
}

Result<const ImportedMesh*> AssetLibrary::mesh(std::string_view reference)
{
    const auto ref = resolveMeshKey(reference);
    if (!ref) {
        return std::unexpected(ref.error());
    }
    const auto model = impl_->model(ref->path);
    if (!model) {
        return std::unexpected(model.error());
    }
    const auto& meshes = (*model)->meshes;
    // The index parser refuses signs, so the index is not negative and the cast cannot wrap. With
    // 3 meshes, index 3 is refused.
    if (static_cast<std::size_t>(ref->index) >= meshes.size()) {
        return makeError("'{}' has no mesh {}", ref->path.filename().string(), ref->index);
    }
    return &meshes[static_cast<std::size_t>(ref->index)];
}

Result<const ImageData*> AssetLibrary::texture(std::string_view reference)
{
    const auto ref = assets::resolveTextureReference(*impl_->currentRoot(), reference);
    if (!ref) {
        return std::unexpected(ref.error());
    }
    return impl_->texture(*ref, reference);
}

std::shared_ptr<const MaterialAsset> AssetLibrary::material(std::string_view reference)
{
    // The callback runs under the material lock and takes the cache lock to read the root, which
    // fixes the order of the two.
    return impl_->materials.get(reference, [this](std::string_view text) { return filePath(text); });
}

// Polls the whole model, then picks the mesh from it. A bad reference or index yields Failed
// without an error text, unlike mesh.
AssetRequest<ImportedMesh> AssetLibrary::requestMesh(std::string_view reference)
{
    const auto ref = resolveMeshKey(reference);
    if (!ref) {
        return {AssetRequest<ImportedMesh>::Status::Failed, nullptr};
    }
    const auto model = impl_->requestModel(ref->path);
    if (model.status != AssetRequest<ImportedModel>::Status::Ready) {
        // Both enums come from the same template, so the values match; only Pending and Failed get
        // here.
        return {static_cast<AssetRequest<ImportedMesh>::Status>(model.status), nullptr};
    }
    const auto& meshes = model.value->meshes;
    if (static_cast<std::size_t>(ref->index) >= meshes.size()) {
        return {AssetRequest<ImportedMesh>::Status::Failed, nullptr};
    }
    return {AssetRequest<ImportedMesh>::Status::Ready, &meshes[static_cast<std::size_t>(ref->index)]};
}

AssetRequest<ImageData> AssetLibrary::requestTexture(std::string_view reference)
{
    const auto ref = assets::resolveTextureReference(*impl_->currentRoot(), reference);
    if (!ref) {
        return {AssetRequest<ImageData>::Status::Failed, nullptr};
    }
    return impl_->requestTexture(*ref, reference);
}

std::uint64_t AssetLibrary::invalidateFile(const std::filesystem::path& file)
{
    // Must come before the lock: a running texture job takes the cache lock to find its model, so
    // waiting under it would deadlock.
    waitIdle();
    const std::string key = assets::modelKey(file);
    const auto fromFile = [&key](const std::string& entry, const auto&) {
        // For cube.glb this matches cube.glb and cube.glb#tex0, but not cube.glb2, whose next
        // character is not '#'.
        return entry.starts_with(key) && (entry.size() == key.size() || entry[key.size()] == '#');
    };
    std::vector<std::shared_ptr<void>> dropped;
    const std::lock_guard lock(impl_->mutex);
    return eraseSlots(impl_->models, dropped, fromFile) + eraseSlots(impl_->textures, dropped, fromFile);
}

// Dropping a failed slot makes the next call create an Idle one and load again. No wait is needed,
// as a failed slot has no value that callers could point to.
void AssetLibrary::forgetFailures()
{
    const auto failed = [](const std::string&, auto& slot) { return failedLoad(slot); };
    std::vector<std::shared_ptr<void>> dropped;
    const std::lock_guard lock(impl_->mutex);
    eraseSlots(impl_->models, dropped, failed);
    eraseSlots(impl_->textures, dropped, failed);
}

void AssetLibrary::reloadMaterial(std::string_view reference)
{
    impl_->materials.forget(reference);
}

void AssetLibrary::clear()
{
    waitIdle();
    assets::LibraryState::SlotMap<ImportedModel> models;
    assets::LibraryState::SlotMap<ImageData> textures;
    {
        const std::lock_guard lock(impl_->mutex);
        models.swap(impl_->models);
        textures.swap(impl_->textures);
    }
    // Called after the cache lock is released, because taking the material lock under it would
    // reverse the lock order.
    impl_->materials.clear();
}

} // namespace orvane
