// Sorting a frame's lights into 32-pixel screen tiles at 1920x1080: buildLightGrid
// (one rectangle per light, count, prefix sum, fill) against the common way of
// binning lights on the CPU: each light's rectangle of tiles, the light's index
// appended to the list of every tile in it (lists kept from frame to frame, so they
// allocate nothing once grown), then the lists packed one after the other behind
// the header. The peer uses the same conservative rule (the screen rectangle of the
// light's bounding cube, every tile when the sphere reaches the near plane) and
// produces the same packed layout, so both give identical grids; that is checked
// before timing. 64, 1,024 and 4,096 point lights spread through the view, ranges
// 1 to 8, the same lights for both sides.
//
// Sides take turns, the order swapped every run; each run builds kGridsPerRun grids
// per side. Prints the median milliseconds per grid of both sides and the ratio
// ours / per-tile lists per run (below 1: ours is faster) as the last lines.
// Argument: the number of runs (default 9).

#include <orvane/render/LightGrid.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "RatioSummary.h"

namespace orvane::bench {
namespace {

using Clock = std::chrono::steady_clock;
using render::GpuLight;
using render::LightGrid;

constexpr std::array<std::size_t, 3> kLightCounts{64, 1024, 4096};
constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
constexpr std::uint32_t kTileSize = 32;
constexpr int kGridsPerRun = 20;
constexpr float kNearPlane = 0.1f;

glm::mat4 cameraProjection()
{
    // Reversed, infinite depth with the y flip, 60 degrees vertically.
    const float f = 1.0f / std::tan(glm::radians(30.0f));
    glm::mat4 p(0.0f);
    p[0][0] = f * kHeight / kWidth;
    p[1][1] = -f;
    p[2][3] = -1.0f;
    p[3][2] = kNearPlane;
    return p;
}

std::vector<GpuLight> lightsInView(std::size_t count)
{
    std::mt19937 random(1234u + static_cast<unsigned>(count));
    std::uniform_real_distribution<float> depth(2.0f, 150.0f);
    std::uniform_real_distribution<float> across(-1.0f, 1.0f);
    std::uniform_real_distribution<float> range(1.0f, 8.0f);
    std::vector<GpuLight> lights(count);
    for (GpuLight& light : lights) {
        const float z = depth(random);
        // Spread a little wider than the view, so some lights fall off the image.
        light.positionRange = {across(random) * z * 1.2f, across(random) * z * 0.7f, -z, range(random)};
        light.directionType.w = 1.0f;
    }
    return lights;
}

// The peer: the same rectangle rule, turned into an inclusive tile range per light.
struct PeerTileRange {
    std::uint32_t x0 = 1, y0 = 1, x1 = 0, y1 = 0;
};

PeerTileRange peerTileRange(const GpuLight& light, const glm::mat4& view, const glm::mat4& projection,
                            std::uint32_t tilesX, std::uint32_t tilesY)
{
    const float r = light.positionRange.w;
    const glm::vec4 p = view * glm::vec4(glm::vec3(light.positionRange), 1.0f);
    if (r <= 0.0f || p.z - r > 0.0f) {
        return {};
    }
    if (p.z + r > -projection[3][2]) {
        return {0, 0, tilesX - 1, tilesY - 1};
    }
    float minX = std::numeric_limits<float>::max();
    float minY = minX;
    float maxX = std::numeric_limits<float>::lowest();
    float maxY = maxX;
    for (int c = 0; c < 8; ++c) {
        const glm::vec3 corner = glm::vec3(p) + glm::vec3((c & 1) ? r : -r, (c & 2) ? r : -r, (c & 4) ? r : -r);
        const float sx = (((corner.x * projection[0][0]) / -corner.z) * 0.5f + 0.5f) * kWidth;
        const float sy = (((corner.y * projection[1][1]) / -corner.z) * 0.5f + 0.5f) * kHeight;
        minX = std::min(minX, sx);
        maxX = std::max(maxX, sx);
        minY = std::min(minY, sy);
        maxY = std::max(maxY, sy);
    }
    if (maxX < 0.0f || maxY < 0.0f || minX >= kWidth || minY >= kHeight) {
        return {};
    }
    const auto column = [&](float v) {
        return static_cast<std::uint32_t>(std::clamp(v / kTileSize, 0.0f, static_cast<float>(tilesX - 1)));
    };
    const auto row = [&](float v) {
        return static_cast<std::uint32_t>(std::clamp(v / kTileSize, 0.0f, static_cast<float>(tilesY - 1)));
    };
    return {column(minX), row(minY), column(maxX), row(maxY)};
}

// The peer's bins: one list of light indices per tile, reused from frame to frame.
class TileLists {
public:
    LightGrid build(const std::vector<GpuLight>& lights, const glm::mat4& view, const glm::mat4& projection)
    {
        LightGrid grid;
        grid.tileSize = kTileSize;
        grid.tilesX = (kWidth + kTileSize - 1) / kTileSize;
        grid.tilesY = (kHeight + kTileSize - 1) / kTileSize;
        const std::size_t tiles = static_cast<std::size_t>(grid.tilesX) * grid.tilesY;
        lists_.resize(tiles);
        for (std::vector<std::uint32_t>& list : lists_) {
            list.clear();
        }
        std::size_t entries = 0;
        for (std::size_t i = 0; i < lights.size(); ++i) {
            const PeerTileRange r = peerTileRange(lights[i], view, projection, grid.tilesX, grid.tilesY);
            for (std::uint32_t y = r.y0; y <= r.y1; ++y) {
                for (std::uint32_t x = r.x0; x <= r.x1; ++x) {
                    lists_[static_cast<std::size_t>(y) * grid.tilesX + x].push_back(static_cast<std::uint32_t>(i));
                    ++entries;
                }
            }
        }
        grid.data.reserve(2 * tiles + entries);
        grid.data.resize(2 * tiles);
        for (std::size_t t = 0; t < tiles; ++t) {
            grid.data[2 * t] = static_cast<std::uint32_t>(grid.data.size());
            grid.data[2 * t + 1] = static_cast<std::uint32_t>(lists_[t].size());
            grid.data.insert(grid.data.end(), lists_[t].begin(), lists_[t].end());
        }
        return grid;
    }

private:
    std::vector<std::vector<std::uint32_t>> lists_;
};

// Keeps the built grids from being optimised away.
volatile std::uint64_t gLightGridEntries = 0;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

template <class Build>
double msPerGrid(Build&& build)
{
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kGridsPerRun; ++i) {
        gLightGridEntries = gLightGridEntries + build().data.size();
    }
    return msSince(start) / kGridsPerRun;
}

} // namespace
} // namespace orvane::bench

int main(int argc, char** argv)
{
    using namespace orvane::bench;
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const glm::mat4 view = glm::lookAt(glm::vec3(3, 2, 5), glm::vec3(3, 2, 4), glm::vec3(0, 1, 0));
    const glm::mat4 projection = cameraProjection();

    std::vector<RatioLine> lines;
    for (const std::size_t count : kLightCounts) {
        // Lights placed relative to the camera, then moved into the world.
        std::vector<GpuLight> lights = lightsInView(count);
        const glm::mat4 world = glm::inverse(view);
        for (GpuLight& light : lights) {
            light.positionRange =
                glm::vec4(glm::vec3(world * glm::vec4(glm::vec3(light.positionRange), 1.0f)), light.positionRange.w);
        }
        const auto ours = [&] {
            return orvane::render::buildLightGrid(lights, view, projection, kWidth, kHeight, kTileSize);
        };
        TileLists bins;
        const auto peer = [&] { return bins.build(lights, view, projection); };
        const LightGrid a = ours();
        const LightGrid b = peer();
        if (a.tilesX != b.tilesX || a.tilesY != b.tilesY || a.data != b.data) {
            std::fprintf(stderr, "%zu lights: the two grids differ\n", count);
            return 1;
        }
        RatioLine line{std::to_string(count) + " lights", {}};
        std::vector<double> oursMs;
        std::vector<double> peerMs;
        for (int run = 0; run < runs; ++run) {
            double mine = 0.0;
            double theirs = 0.0;
            if (run % 2 == 0) {
                mine = msPerGrid(ours);
                theirs = msPerGrid(peer);
            } else {
                theirs = msPerGrid(peer);
                mine = msPerGrid(ours);
            }
            oursMs.push_back(mine);
            peerMs.push_back(theirs);
            line.ratios.push_back(mine / theirs);
        }
        std::printf("%5zu lights (%zu grid entries): buildLightGrid %.3f ms, per-tile lists %.3f ms (medians)\n", count,
                    a.data.size(), medianOf(oursMs), medianOf(peerMs));
        lines.push_back(std::move(line));
    }
    printRatioSummary(stdout, "buildLightGrid time / per-tile lists time per run (below 1: ours is faster):", lines);
    return 0;
}
