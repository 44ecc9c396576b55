#pragma once

// The GPU textures of the images materials name: image files and images embedded in
// models, decoded by the project's asset library, uploaded with their whole mip chain
// and registered in the render context's bindless table, whose index shaders sample.
// One image used as colour (sRGB) and as data (linear) is uploaded once per use: the
// cache key is the asset library's canonical texture key followed by "|srgb" or
// "|linear".
//
// A key is absent, uploaded or failed. A failed key (the image could not be decoded,
// or a request ended without an image) is not asked for again until invalidateFile of
// its file or forgetFailures. When the bindless table is full the texture is kept but
// shows as no texture (kInvalidBindlessIndex), with one warning, and each later
// request tries to register it again; so a scene with more textures than the table
// holds loses textures, not frames. An index handed out stays valid until
// invalidateFile drops its entry or the cache goes; callers ask again every frame.
//
// Threads: no lock; every call comes from the thread that builds frames. A texture
// the device cannot create throws the context's rhi::VulkanError, and nothing is
// stored for its key.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <orvane/frame/BindlessTable.h>
#include <orvane/gpu/Texture.h>
#include <orvane/render/Fwd.h>
#include <orvane/renderer/Export.h>

namespace orvane {
class AssetLibrary;
} // namespace orvane

namespace orvane::render {

// How a texture's texels are sampled: colour with sRGB decoding, or data (normals,
// roughness) as they stand. Any value other than Srgb counts as Linear.
enum class TextureColorSpace : std::uint32_t {
    Srgb = 0,
    Linear = 1,
};

class ORVANE_RENDERER_API TextureCache {
public:
    struct Entry {
        gpu::TextureHandle texture;
        // kInvalidBindlessIndex while the table had no room for it.
        std::uint32_t bindlessIndex = kInvalidBindlessIndex;
    };

    explicit TextureCache(RenderContext& context);
    // Gives every entry's bindless index back to the table, then lets the textures go.
    ~TextureCache();

    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The bindless index of the texture `reference` names, uploaded on first use;
    // kInvalidBindlessIndex for an empty or unresolvable reference, a failed key, a
    // full table, and without `blocking` while the image is still being decoded. With
    // `blocking` the image is decoded on this thread when needed.
    std::uint32_t index(AssetLibrary& library, const std::string& reference, TextureColorSpace colorSpace,
                        bool blocking);
    // Forgets the textures and failures of the file whose canonical key is `fileKey`
    // (keys "<fileKey>|…" and, for a model's embedded images, "<fileKey>#…"), giving
    // their bindless indices back; returns the number of uploaded textures dropped.
    std::size_t invalidateFile(const std::string& fileKey);
    // Every failed texture is tried again on its next request.
    void forgetFailures();

private:
    // Registers the entry's texture in the bindless table; on a full table warns once
    // for `key` and leaves the index invalid.
    void registerEntry(const std::string& key, const std::string& reference, Entry& entry);

    RenderContext& context_;
    std::unordered_map<std::string, Entry> entries_;
    std::unordered_set<std::string> failed_;
    // Keys whose texture found the table full, warned about once.
    std::unordered_set<std::string> tableFullWarned_;
};

} // namespace orvane::render
