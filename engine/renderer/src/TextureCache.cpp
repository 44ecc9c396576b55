/*
 * Turns texture references into bindless indices, building mips and uploading an image the first
 * time it is needed in a given colour space. index checks the cached entries, then the remembered
 * failures, and only then asks the asset library. kInvalidBindlessIndex means nothing can be shown
 * for now, whether the load is pending, has failed or found the bindless table full. Uploads go
 * through RenderContext::createTexture, so they are bound to that context's creating thread.
 */
#include <orvane/render/TextureCache.h>

#include <chrono>
#include <span>
#include <vector>

#include <orvane/assets/AssetLibrary.h>
#include <orvane/assets/Image.h>
#include <orvane/core/Log.h>
#include <orvane/frame/MipChain.h>
#include <orvane/render/RenderContext.h>
#include <orvane/rhi/VulkanError.h>

namespace orvane::render {
namespace {

// A key of `fileKey`'s file: an image file's own key ("<file>|srgb") or one of the
// images embedded in a model ("<file>#tex0|linear"); "<file>2|srgb" is another file.
bool isKeyOfFile(const std::string& key, const std::string& fileKey)
{
    // The size comparison comes first, so reading the character after the prefix stays within the
    // key.
    return key.size() > fileKey.size() && key.starts_with(fileKey) &&
           (key[fileKey.size()] == '|' || key[fileKey.size()] == '#');
}

} // namespace

TextureCache::TextureCache(RenderContext& context) : context_(context) {}

TextureCache::~TextureCache()
{
    // The bindless table must still exist here, which is why RenderContext::release drops this
    // cache before the table.
    for (auto& [key, entry] : entries_) {
        context_.bindless().releaseTexture(entry.bindlessIndex);
    }
}

std::uint32_t TextureCache::index(AssetLibrary& library, const std::string& reference, TextureColorSpace colorSpace,
                                  bool blocking)
{
    if (reference.empty()) {
        return kInvalidBindlessIndex;
    }
    const Result<std::string> canonical = library.canonicalTextureKey(reference);
    if (!canonical) {
        return kInvalidBindlessIndex;
    }
    const bool srgb = colorSpace == TextureColorSpace::Srgb;
    // One image used both as colour and as data gets two entries, such as "a.png|srgb" and
    // "a.png|linear", each with its own mips and format.
    const std::string key = *canonical + (srgb ? "|srgb" : "|linear");
    if (const auto found = entries_.find(key); found != entries_.end()) {
        Entry& entry = found->second;
        // The texture was uploaded earlier but found no free index, so only the registration is
        // tried again.
        if (entry.bindlessIndex == kInvalidBindlessIndex) {
            registerEntry(key, reference, entry);
        }
        return entry.bindlessIndex;
    }
    if (failed_.contains(key)) {
        return kInvalidBindlessIndex;
    }

    const auto start = std::chrono::steady_clock::now();
    const ImageData* image = nullptr;
    if (blocking) {
        const Result<const ImageData*> loaded = library.texture(reference);
        if (loaded) {
            image = *loaded;
        }
    } else {
        const AssetRequest<ImageData> request = library.requestTexture(reference);
        // A pending load is not put in failed_, so a later call asks again.
        if (request.status == AssetRequest<ImageData>::Status::Pending) {
            return kInvalidBindlessIndex;
        }
        image = request.value;
    }
    if (image == nullptr) {
        // Both paths leave a null image when loading failed. Remembering the key stops each later
        // call from repeating the load.
        failed_.insert(key);
        return kInvalidBindlessIndex;
    }

    const auto width = static_cast<std::uint32_t>(image->width);
    const auto height = static_cast<std::uint32_t>(image->height);
    const std::vector<std::vector<std::uint8_t>> chain = buildMipChain(image->pixels, width, height, srgb);
    std::vector<std::span<const std::byte>> mips;
    mips.reserve(chain.size());
    for (const std::vector<std::uint8_t>& level : chain) {
        mips.push_back(std::as_bytes(std::span<const std::uint8_t>(level)));
    }
    Entry entry;
    entry.texture = context_.createTexture(
        mips, width, height, srgb ? gpu::Format::SRGBA8_UNORM : gpu::Format::RGBA8_UNORM, reference.c_str());
    // Registration comes before the insertion, so an exception leaves nothing cached. A full table
    // does not throw: the entry is stored with an invalid index, and the upload need not be
    // repeated.
    registerEntry(key, reference, entry);

    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    log::debug("Renderer", "texture '{}' {}x{} ready in {:.1f} ms", reference, width, height, elapsed.count());
    return entries_.insert_or_assign(key, std::move(entry)).first->second.bindlessIndex;
}

void TextureCache::registerEntry(const std::string& key, const std::string& reference, Entry& entry)
{
    try {
        // UNKNOWN: the view takes the texture's own format.
        entry.bindlessIndex = context_.bindless().registerTexture(entry.texture, gpu::Format::UNKNOWN);
        // Success arms the warning again, so a texture that loses its index later and finds the
        // table full is reported anew.
        tableFullWarned_.erase(key);
    } catch (const rhi::VulkanError& e) {
        // A full table is a scene with more textures than the GPU can show at once:
        // the texture waits for a free index instead of failing every frame.
        if (e.result != VK_ERROR_OUT_OF_POOL_MEMORY) {
            throw;
        }
        entry.bindlessIndex = kInvalidBindlessIndex;
        // insert reports whether the key is new, so the retries on later calls do not repeat the
        // warning.
        if (tableFullWarned_.insert(key).second) {
            log::warn("Renderer", "bindless texture table is full: '{}' not shown", reference);
        }
    }
}

// Forgets what is known about a file, so the next index call loads it afresh, even after an
// earlier failure. The result counts dropped textures only, not failures. The GPU must be done
// with them, which Renderer::invalidateAssetFile ensures by waiting first.
std::size_t TextureCache::invalidateFile(const std::string& fileKey)
{
    const auto ofFile = [&](const std::string& key) { return isKeyOfFile(key, fileKey); };
    std::erase_if(failed_, ofFile);
    std::erase_if(tableFullWarned_, ofFile);
    return std::erase_if(entries_, [&](const auto& item) {
        if (!ofFile(item.first)) {
            return false;
        }
        // The index is stored only in the entry, so it is released before the entry is erased.
        context_.bindless().releaseTexture(item.second.bindlessIndex);
        return true;
    });
}

// Gives failed loads another chance and leaves uploaded textures untouched.
void TextureCache::forgetFailures()
{
    failed_.clear();
}

} // namespace orvane::render
