// Compares the engine's level-of-detail builder with meshoptimizer's edge-collapse
// (meshopt_simplify) and sloppy (meshopt_simplifySloppy) simplifiers. buildLods is
// timed whole, with its search for the grid cell sizes; meshoptimizer is asked for
// the same levels directly (one call per level, each down to the triangle count
// buildLods reached), which is all a caller of meshoptimizer would do. Three mesh
// sizes, from a small prop to a dense scan; for each, the run prints every
// simplifier's time next to the triangle count and the geometric error of its levels.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>
#include <meshoptimizer.h>

#include <orvane/assets/MeshLod.h>
#include <orvane/assets/Primitives.h>
#include <orvane/core/JobSystem.h>

#include "RatioSummary.h"
#include "SurfaceDistance.h"

namespace {

using orvane::MeshData;
using Indices = std::vector<std::uint32_t>;

// A UV sphere with bumps of several frequencies: curved everywhere, with
// detail at many scales, and with the seam and pole vertices of a real asset.
MeshData makeBumpySphere(std::uint32_t segments, std::uint32_t rings)
{
    MeshData mesh = orvane::makeUvSphere(1.0f, segments, rings);
    for (orvane::Vertex& vertex : mesh.vertices) {
        const glm::vec3 d = vertex.normal;
        const float bump = 0.08f * std::sin(5.0f * d.x) * std::sin(4.0f * d.y) * std::sin(6.0f * d.z) +
                           0.02f * std::sin(17.0f * d.x + 3.0f * d.z) * std::cos(19.0f * d.y);
        vertex.position = d * (1.0f + bump);
        vertex.normal = glm::vec3(0.0f);
    }
    // Area-weighted face normals, summed over all vertices sharing a position
    // so that the seam and the poles stay smooth.
    struct PositionHash {
        std::size_t operator()(const glm::vec3& p) const noexcept
        {
            return std::hash<float>{}(p.x) ^ (std::hash<float>{}(p.y) << 1) ^ (std::hash<float>{}(p.z) << 2);
        }
    };
    std::unordered_map<glm::vec3, glm::vec3, PositionHash> normalAt;
    for (std::size_t k = 0; k < mesh.indices.size(); k += 3) {
        const glm::vec3 a = mesh.vertices[mesh.indices[k]].position;
        const glm::vec3 b = mesh.vertices[mesh.indices[k + 1]].position;
        const glm::vec3 c = mesh.vertices[mesh.indices[k + 2]].position;
        const glm::vec3 face = glm::cross(b - a, c - a);
        for (const glm::vec3& p : {a, b, c}) {
            normalAt[p] += face;
        }
    }
    for (orvane::Vertex& vertex : mesh.vertices) {
        vertex.normal = glm::normalize(normalAt[vertex.position]);
    }
    mesh.bounds = orvane::computeBounds(mesh.vertices);
    return mesh;
}

struct ErrorMeasure {
    float hausdorff = 0.0f; // largest sampled distance
    float rms = 0.0f;       // root mean square over the same samples
};

// Symmetric distance between the original surface A and the simplified surface
// B, sampled: every vertex of A against B, and the centroid and edge midpoints
// of every triangle of B against A (B's corners are vertices of A, so their
// distance to A is zero and they are left out).
ErrorMeasure measureError(const MeshData& original, const Indices& simplified)
{
    const auto& vertices = original.vertices;
    const orvane::bench::SurfaceDistance toOriginal(vertices, original.indices, original.bounds.min,
                                                    original.bounds.max);
    const orvane::bench::SurfaceDistance toSimplified(vertices, simplified, original.bounds.min, original.bounds.max);

    std::vector<glm::vec3> samplesOnB;
    samplesOnB.reserve(simplified.size() / 3 * 4);
    for (std::size_t k = 0; k + 2 < simplified.size(); k += 3) {
        const glm::vec3 a = vertices[simplified[k]].position;
        const glm::vec3 b = vertices[simplified[k + 1]].position;
        const glm::vec3 c = vertices[simplified[k + 2]].position;
        samplesOnB.insert(samplesOnB.end(), {(a + b + c) / 3.0f, (a + b) * 0.5f, (b + c) * 0.5f, (c + a) * 0.5f});
    }

    const std::size_t sampleCount = vertices.size() + samplesOnB.size();
    std::vector<float> distances(sampleCount);
    orvane::JobSystem::global().parallelFor(sampleCount, 1024, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            distances[i] = i < vertices.size() ? toSimplified.distance(vertices[i].position)
                                               : toOriginal.distance(samplesOnB[i - vertices.size()]);
        }
    });

    ErrorMeasure error;
    double squares = 0.0;
    for (const float d : distances) {
        error.hausdorff = std::max(error.hausdorff, d);
        squares += static_cast<double>(d) * d;
    }
    error.rms = static_cast<float>(std::sqrt(squares / static_cast<double>(std::max<std::size_t>(sampleCount, 1))));
    return error;
}

// Milliseconds of one run of the work.
double msOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

Indices meshoptSimplify(const MeshData& mesh, std::size_t targetIndices)
{
    Indices out(mesh.indices.size());
    float resultError = 0.0f;
    // A target error of 1 (the whole mesh extent) lets the triangle target decide.
    const std::size_t count =
        meshopt_simplify(out.data(), mesh.indices.data(), mesh.indices.size(), &mesh.vertices[0].position.x,
                         mesh.vertices.size(), sizeof(orvane::Vertex), targetIndices, 1.0f, 0, &resultError);
    out.resize(count);
    return out;
}

Indices meshoptSimplifySloppy(const MeshData& mesh, std::size_t targetIndices)
{
    Indices out(mesh.indices.size());
    float resultError = 0.0f;
    const std::size_t count =
        meshopt_simplifySloppy(out.data(), mesh.indices.data(), mesh.indices.size(), &mesh.vertices[0].position.x,
                               mesh.vertices.size(), sizeof(orvane::Vertex), targetIndices, 1.0f, &resultError);
    out.resize(count);
    return out;
}

struct MeshSize {
    std::uint32_t segments;
    std::uint32_t rings;
    int runs; // fewer for the largest mesh, where one meshopt_simplify run takes seconds
};

constexpr MeshSize kMeshSizes[] = {{128, 64, 9}, {512, 256, 7}, {1024, 512, 5}};

struct Simplifier {
    const char* name;
    std::vector<double> ms;     // per run
    std::vector<double> ratios; // buildLods / this row, per run; empty for buildLods' own row
    std::vector<Indices> levels;
};

void compareAt(const MeshSize& size, std::vector<orvane::bench::RatioLine>& lines)
{
    const MeshData mesh = makeBumpySphere(size.segments, size.rings);
    const float diagonal = glm::length(mesh.bounds.max - mesh.bounds.min);
    std::printf("Bumpy UV sphere %u x %u: %zu vertices, %zu triangles; time over %d runs\n", size.segments, size.rings,
                mesh.vertices.size(), mesh.indices.size() / 3, size.runs);

    // Untimed: the levels buildLods reaches, which the peers are asked for.
    std::vector<orvane::MeshLod> lods = orvane::buildLods(mesh, 3, 256);
    Simplifier ours{"buildLods (orvane)", {}, {}, {}};
    std::vector<std::size_t> targets;
    for (orvane::MeshLod& level : lods) {
        targets.push_back(level.indices.size());
        ours.levels.push_back(std::move(level.indices));
    }
    // buildLods and each peer take turns, so every ratio pairs two runs made back to back.
    const auto perLevel = [&](const char* name, Indices (*simplify)(const MeshData&, std::size_t)) {
        Simplifier peer{name, {}, {}, std::vector<Indices>(targets.size())};
        orvane::bench::TurnTimes times = orvane::bench::timeInTurns(
            std::to_string(mesh.indices.size() / 3) + " triangles, buildLods / " + name, size.runs,
            [&] { return msOf([&] { lods = orvane::buildLods(mesh, 3, 256); }); },
            [&] {
                return msOf([&] {
                    for (std::size_t level = 0; level < targets.size(); ++level) {
                        peer.levels[level] = simplify(mesh, targets[level]);
                    }
                });
            });
        ours.ms.insert(ours.ms.end(), times.ours.begin(), times.ours.end());
        peer.ms = std::move(times.peer);
        peer.ratios = times.line.ratios;
        lines.push_back(std::move(times.line));
        return peer;
    };
    Simplifier sloppy = perLevel("meshopt_simplifySloppy", meshoptSimplifySloppy);
    Simplifier full = perLevel("meshopt_simplify", meshoptSimplify);
    const Simplifier simplifiers[] = {std::move(ours), std::move(sloppy), std::move(full)};

    std::printf("%-24s %20s %12s %6s %10s %12s %10s\n", "simplifier", "all levels ms", "buildLods", "level",
                "triangles", "hausdorff %", "rms %");
    for (const Simplifier& simplifier : simplifiers) {
        for (std::size_t level = 0; level < simplifier.levels.size(); ++level) {
            const Indices& indices = simplifier.levels[level];
            const ErrorMeasure error = measureError(mesh, indices);
            char time[48] = "";
            char ratio[24] = "";
            if (level == 0) {
                using orvane::bench::medianOf;
                using orvane::bench::minOf;
                std::snprintf(time, sizeof time, "%.2f (%.2f)", medianOf(simplifier.ms), minOf(simplifier.ms));
                if (!simplifier.ratios.empty()) {
                    std::snprintf(ratio, sizeof ratio, "%.2f (%.2f)", medianOf(simplifier.ratios),
                                  minOf(simplifier.ratios));
                }
            }
            std::printf("%-24s %20s %12s %6zu %10zu %12.4f %10.4f\n", level == 0 ? simplifier.name : "", time, ratio,
                        level + 1, indices.size() / 3, 100.0 * static_cast<double>(error.hausdorff / diagonal),
                        100.0 * static_cast<double>(error.rms / diagonal));
        }
    }
    std::printf("\n");
}

} // namespace

int main()
{
    std::printf("Levels: buildLods(mesh, 3, 256), timed whole (its cell-size search included). The meshoptimizer\n"
                "rows make the same levels directly: one call per level, asked for the triangle count buildLods\n"
                "reached (target error 1.0, i.e. unlimited), timed over all levels together.\n"
                "Time: median of the runs (fastest in brackets), single thread; buildLods runs in turn with each\n"
                "peer. \"buildLods\": median (min) of the per-run ratios buildLods / the row; below 1 means\n"
                "buildLods is faster.\n"
                "Error: symmetric Hausdorff distance between the original and the simplified surface, sampled at\n"
                "every original vertex (distance to the simplified triangles) and at the centroid and edge\n"
                "midpoints of every simplified triangle (distance to the original triangles); rms over the same\n"
                "samples. Both in %% of the bounding diagonal.\n\n");
    std::vector<orvane::bench::RatioLine> lines;
    for (const MeshSize& size : kMeshSizes) {
        compareAt(size, lines);
    }
    orvane::bench::printRatioSummary(stdout, "buildLods / meshoptimizer, per-run ratios:", lines);
    return 0;
}
