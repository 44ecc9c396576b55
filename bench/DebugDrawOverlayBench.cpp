// The game's debug spheres as overlay shapes: the renderer's conversion
// (appendDebugDraw: three tori of 40 x 4 per sphere through OverlayBuilder, each
// vertex computed where its triangle needs it) against a table-driven peer that
// computes the ring and tube directions once per axis, each torus's 41 x 5 grid of
// points once, and then writes the same triangles with the same shading. Both turn
// the same spheres (random centres and radii in front of the camera) into the
// same vertices, which is checked before timing. 100, 1,000 and 2,500 spheres (the
// largest that stays under the overlay's vertex budget).
//
// Sides take turns, the order swapped every run. Prints per size the median vertices
// per millisecond of each side and, as the last lines, ours / peer time per run (min and
// median; below 1: ours is faster). Argument: the number of runs (default 9).

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>

#include <orvane/core/MathUtils.h>
#include <orvane/render/OverlayGeometry.h>
#include <orvane/runtime/DebugDraw.h>
#include <orvane/scene/CameraView.h>

#include "RatioSummary.h"
#include "overlay/FrameOverlay.h"

namespace orvane::bench {
namespace {

using Clock = std::chrono::steady_clock;
using render::OverlayGeometry;
using render::OverlayVertex;

constexpr std::array<std::size_t, 3> kSphereCounts{100, 1'000, 2'500};
constexpr int kRings = 40;
constexpr int kSides = 4;
constexpr std::uint32_t kFrameHeight = 720;
// Spheres converted per run and side, so every run takes some milliseconds.
constexpr std::size_t kSpheresPerRun = 20'000;

DebugDraw randomSpheres(std::size_t count)
{
    std::mt19937 random(1234u + static_cast<unsigned>(count));
    std::uniform_real_distribution<float> across(-10.0f, 10.0f);
    std::uniform_real_distribution<float> depth(-60.0f, -3.0f);
    std::uniform_real_distribution<float> radius(0.05f, 2.0f);
    std::uniform_real_distribution<float> channel(0.0f, 1.0f);
    DebugDraw debug;
    for (std::size_t i = 0; i < count; ++i) {
        debug.addSphere({across(random), across(random) * 0.5f, depth(random)}, radius(random),
                        {channel(random), channel(random), channel(random), 1.0f});
    }
    return debug;
}

// The peer: what a renderer that knows every sphere has the same three axes and ring
// counts would write, with the renderer's formulas for positions, thickness and shading.
class TableTori {
public:
    explicit TableTori(const CameraView& camera)
        : camera_(camera),
          forward_(-glm::vec3(camera.view[0][2], camera.view[1][2], camera.view[2][2])),
          pixel_(2.0f * std::tan(camera.fovY * 0.5f) / static_cast<float>(kFrameHeight))
    {
        const float ringStep = 2.0f * kPi / static_cast<float>(kRings);
        const float sideStep = 2.0f * kPi / static_cast<float>(kSides);
        for (int j = 0; j <= kSides; ++j) {
            const float theta = static_cast<float>(j) * sideStep;
            tubeCos_[j] = std::cos(theta);
            tubeSin_[j] = std::sin(theta);
        }
        const std::array<glm::vec3, 3> axes{glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)};
        for (std::size_t a = 0; a < 3; ++a) {
            const glm::vec3 n = axes[a];
            const glm::vec3 helper = std::abs(n.y) < 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
            const glm::vec3 u = glm::normalize(glm::cross(n, helper));
            const glm::vec3 w = glm::cross(n, u);
            for (int i = 0; i <= kRings; ++i) {
                const float phi = static_cast<float>(i) * ringStep;
                rings_[a][i] = std::cos(phi) * u + std::sin(phi) * w;
            }
            normals_[a] = n;
        }
    }

    void append(OverlayGeometry& geometry, const DebugDraw& debug) const
    {
        std::array<std::array<glm::vec3, kSides + 1>, kRings + 1> grid;
        for (const DebugDraw::Sphere& sphere : debug.spheres) {
            const float tube =
                std::max(glm::length(sphere.center - camera_.position) * pixel_, render::kDebugMinThickness);
            for (std::size_t a = 0; a < 3; ++a) {
                for (int i = 0; i <= kRings; ++i) {
                    for (int j = 0; j <= kSides; ++j) {
                        grid[i][j] = sphere.center + rings_[a][i] * (sphere.radius + tube * tubeCos_[j]) +
                                     normals_[a] * (tube * tubeSin_[j]);
                    }
                }
                for (int i = 0; i < kRings; ++i) {
                    for (int j = 0; j < kSides; ++j) {
                        triangle(geometry, grid[i][j], grid[i + 1][j], grid[i + 1][j + 1], sphere.color);
                        triangle(geometry, grid[i][j], grid[i + 1][j + 1], grid[i][j + 1], sphere.color);
                    }
                }
            }
        }
    }

private:
    void triangle(OverlayGeometry& geometry, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
                  const glm::vec4& color) const
    {
        const glm::vec3 normal = glm::cross(b - a, c - a);
        const float length = glm::length(normal);
        const float facing = length > 1e-12f ? std::abs(glm::dot(normal / length, forward_)) : 1.0f;
        const std::uint32_t packed = render::packColor(glm::vec4(glm::vec3(color) * (facing * 0.45f + 0.55f), color.a));
        geometry.vertices.push_back({a, packed});
        geometry.vertices.push_back({b, packed});
        geometry.vertices.push_back({c, packed});
    }

    CameraView camera_;
    glm::vec3 forward_;
    float pixel_;
    std::array<float, kSides + 1> tubeCos_{};
    std::array<float, kSides + 1> tubeSin_{};
    std::array<std::array<glm::vec3, kRings + 1>, 3> rings_{};
    std::array<glm::vec3, 3> normals_{};
};

// The same triangles: positions within a micrometre, colours within one step.
bool sameVertices(const std::vector<OverlayVertex>& a, const std::vector<OverlayVertex>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (glm::length(a[i].position - b[i].position) > 1e-6f * (1.0f + glm::length(a[i].position))) {
            return false;
        }
        for (int shift = 0; shift < 32; shift += 8) {
            const int x = static_cast<int>((a[i].color >> shift) & 0xFFu);
            const int y = static_cast<int>((b[i].color >> shift) & 0xFFu);
            if (std::abs(x - y) > 1) {
                return false;
            }
        }
    }
    return true;
}

// Keeps the built vertices from being optimised away.
volatile std::uint64_t gDebugVertexCount = 0;

template <class Build>
double msPerFrame(Build&& build, std::size_t frames)
{
    const Clock::time_point start = Clock::now();
    for (std::size_t i = 0; i < frames; ++i) {
        gDebugVertexCount = gDebugVertexCount + build();
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / double(frames);
}

} // namespace
} // namespace orvane::bench

int main(int argc, char** argv)
{
    using namespace orvane;
    using namespace orvane::bench;
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const CameraView camera =
        makeCameraView(glm::translate(glm::mat4(1.0f), {0.0f, 1.0f, 0.0f}), 60.0f, 0.1f, 16.0f / 9.0f);
    const TableTori peer(camera);

    std::vector<RatioLine> lines;
    for (const std::size_t count : kSphereCounts) {
        const DebugDraw debug = randomSpheres(count);
        // Both sides refill a geometry that keeps its capacity, as a frame loop would.
        OverlayGeometry oursOut;
        OverlayGeometry peerOut;
        const auto ours = [&] {
            oursOut.vertices.clear();
            render::appendDebugDraw(oursOut, debug, camera, kFrameHeight);
            return oursOut.vertices.size();
        };
        const auto table = [&] {
            peerOut.vertices.clear();
            peer.append(peerOut, debug);
            return peerOut.vertices.size();
        };
        ours();
        table();
        if (!sameVertices(oursOut.vertices, peerOut.vertices)) {
            std::fprintf(stderr, "%zu spheres: the vertices differ from the peer's\n", count);
            return 1;
        }

        const std::size_t frames = std::max<std::size_t>(1, kSpheresPerRun / count);
        const double vertices = static_cast<double>(oursOut.vertices.size());
        TurnTimes times = timeInTurns(
            std::to_string(count) + " spheres", runs, [&] { return msPerFrame(ours, frames); },
            [&] { return msPerFrame(table, frames); });
        std::printf("%zu spheres, %.0f vertices: ours %.0f vertices/ms, table-driven %.0f vertices/ms (medians)\n",
                    count, vertices, vertices / medianOf(times.ours), vertices / medianOf(times.peer));
        lines.push_back(std::move(times.line));
    }
    printRatioSummary(stdout,
                      "debug-draw conversion time / table-driven tori time per run (below 1: ours is faster):", lines);
    return 0;
}
