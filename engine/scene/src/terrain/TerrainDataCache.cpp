// terrainData and terrainKey: building height grids and sharing them through the
// process-wide cache.

#include <orvane/scene/TerrainData.h>

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <optional>
#include <system_error>
#include <unordered_map>

#include <orvane/assets/Image.h>
#include <orvane/core/Log.h>
#include <orvane/core/ProjectPath.h>

#include "terrain/GeometryHash.h"
#include "terrain/Lerp.h"

namespace orvane {
namespace {

using terrain::hashCombine;

struct TerrainCache {
    std::mutex mutex;
    std::unordered_map<std::uint64_t, std::shared_ptr<const TerrainData>> grids;
};

TerrainCache& cache()
{
    static TerrainCache instance;
    return instance;
}

// The heightmap image, or nothing (with the warning) when it cannot be used. Empty
// references and an empty project folder mean "no heightmap" and stay silent.
std::optional<ImageData> loadHeightmap(const TerrainComponent& terrain, const std::filesystem::path& projectRoot)
{
    if (terrain.heightmap.empty() || projectRoot.empty()) {
        return std::nullopt;
    }
    const auto file = resolveProjectPath(projectRoot, terrain.heightmap);
    if (!file) {
        log::warn("Terrain", "{}: using generated hills", file.error().message);
        return std::nullopt;
    }
    std::error_code error;
    if (std::filesystem::is_regular_file(*file, error)) {
        auto image = loadImageFile(*file);
        if (image && image->width > 0 && image->height > 0) {
            return std::move(*image);
        }
    }
    log::warn("Terrain", "could not read heightmap '{}': using generated hills", terrain.heightmap);
    return std::nullopt;
}

// The red channel at grid position (u, v) in [0, 1]², bilinear; image row 0 lies at
// the -Z edge and column 0 at the -X edge.
float sampleRed(const ImageData& image, float u, float v)
{
    const float px = static_cast<float>(image.width - 1) * u;
    const float py = static_cast<float>(image.height - 1) * v;
    const auto x0 = static_cast<std::int32_t>(px);
    const auto y0 = static_cast<std::int32_t>(py);
    const std::int32_t x1 = std::min(x0 + 1, image.width - 1);
    const std::int32_t y1 = std::min(y0 + 1, image.height - 1);
    const float tx = px - static_cast<float>(x0);
    const float ty = py - static_cast<float>(y0);
    const auto red = [&image](std::int32_t x, std::int32_t y) {
        const std::size_t pixel =
            static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x);
        return static_cast<float>(image.pixels[pixel * 4]) / 255.0f;
    };
    return terrain::lerp(terrain::lerp(red(x0, y0), red(x1, y0), tx), terrain::lerp(red(x0, y1), red(x1, y1), tx), ty);
}

std::shared_ptr<TerrainData> buildGrid(const TerrainComponent& terrain, const std::filesystem::path& projectRoot)
{
    auto grid = std::make_shared<TerrainData>();
    grid->resolution = std::clamp(terrain.resolution, kMinTerrainResolution, kMaxTerrainResolution);
    grid->size = std::max(0.01f, terrain.size);
    const auto samples = static_cast<std::size_t>(grid->resolution);
    grid->heights.assign(samples * samples, 0.0f);

    const std::optional<ImageData> image = loadHeightmap(terrain, projectRoot);
    const float hillScale = 1.0f / std::max(0.01f, terrain.hillSize);
    const float last = static_cast<float>(grid->resolution - 1);
    for (std::size_t iz = 0; iz < samples; ++iz) {
        const float v = static_cast<float>(iz) / last;
        for (std::size_t ix = 0; ix < samples; ++ix) {
            const float u = static_cast<float>(ix) / last;
            const float value = image ? sampleRed(*image, u, v)
                                      : hillNoise((u - 0.5f) * grid->size * hillScale,
                                                  (v - 0.5f) * grid->size * hillScale, terrain.seed);
            grid->heights[iz * samples + ix] = value * terrain.height;
        }
    }
    return grid;
}

} // namespace

std::uint64_t terrainKey(const TerrainComponent& terrain, const std::filesystem::path& projectRoot)
{
    std::uint64_t key = 0x7e77a1f;
    key = hashCombine(key, terrain.size);
    key = hashCombine(key, terrain.height);
    key = hashCombine(key, terrain.resolution);
    key = hashCombine(key, terrain.seed);
    key = hashCombine(key, terrain.hillSize);
    key = hashCombine(key, std::string_view(terrain.heightmap));
    if (terrain.heightmap.empty()) {
        return key;
    }
    key = hashCombine(key, std::string_view(projectRoot.generic_string()));
    // Only files inside the project are looked at; an edited image gives a new key.
    if (const auto file = resolveProjectPath(projectRoot, terrain.heightmap)) {
        std::error_code error;
        const auto written = std::filesystem::last_write_time(*file, error);
        if (!error) {
            key = hashCombine(key, static_cast<std::uint64_t>(written.time_since_epoch().count()));
        }
    }
    return key;
}

std::shared_ptr<const TerrainData> terrainData(const TerrainComponent& terrain,
                                               const std::filesystem::path& projectRoot)
{
    const std::uint64_t key = terrainKey(terrain, projectRoot);
    TerrainCache& shared = cache();
    {
        const std::lock_guard lock(shared.mutex);
        if (const auto found = shared.grids.find(key); found != shared.grids.end()) {
            return found->second;
        }
    }
    // Built without the lock: a large grid takes a while, and other keys must not wait.
    std::shared_ptr<const TerrainData> grid = buildGrid(terrain, projectRoot);
    const std::lock_guard lock(shared.mutex);
    if (shared.grids.size() >= kTerrainCacheCapacity) {
        shared.grids.clear();
    }
    // A thread that built the same key meanwhile got there first: everyone shares its grid.
    return shared.grids.try_emplace(key, std::move(grid)).first->second;
}

} // namespace orvane
