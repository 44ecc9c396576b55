// The frame's particle quads: the renderer's path (records far-to-near with a
// stable sort of the 36-byte records, then six vertices per record) against the
// plain way, a std::sort of an index array by precomputed view depths followed by
// the same six vertex writes per particle from flat arrays. Both start from the
// same particle data and must produce the same vertices, which is checked before
// timing. Two comparisons per size:
// - "sort + quads": ours from precomputed records (sortFarToNear and
//   buildParticleQuads on a copy), the same work the peer does;
// - "from the scene": ours from the scene's emitters (sceneParticleQuads: reading
//   the components, world positions, colours, depths, then the above), against the
//   same peer, which gets its per-particle values for free.
// 1,000, 10,000 and 100,000 alpha-blended particles (every particle is sorted) over
// 100 emitters in front of the camera, random depths.
//
// Sides take turns, the order swapped every run. Prints the median milliseconds per
// frame of each side and, as the last lines, ours / peer per run (min and median;
// below 1: ours is faster). Argument: the number of runs (default 9).

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <glm/ext/matrix_transform.hpp>

#include <orvane/scene/CameraView.h>
#include <orvane/scene/ParticleComponents.h>
#include <orvane/scene/Scene.h>

#include "RatioSummary.h"
#include "effects/ParticleQuads.h"

namespace orvane::bench {
namespace {

using Clock = std::chrono::steady_clock;
using render::ParticleQuads;
using render::ParticleRecord;
using render::ParticleRecords;
using render::ParticleVertex;

constexpr std::array<std::size_t, 3> kParticleCounts{1'000, 10'000, 100'000};
constexpr std::size_t kEmitters = 100;
// Particles built per run and side, so every run takes some milliseconds.
constexpr std::size_t kParticlesPerRun = 400'000;

std::unique_ptr<Scene> particleScene(std::size_t count)
{
    std::mt19937 random(77u + static_cast<unsigned>(count));
    std::uniform_real_distribution<float> across(-20.0f, 20.0f);
    std::uniform_real_distribution<float> depth(-80.0f, -2.0f);
    std::uniform_real_distribution<float> life(0.0f, 1.0f);
    auto scene = std::make_unique<Scene>("Particles");
    for (std::size_t e = 0; e < kEmitters; ++e) {
        const Entity entity = scene->createEntity("Emitter");
        ParticleEmitterComponent emitter;
        emitter.blend = ParticleBlend::Alpha;
        emitter.startColor = {1.0f, 0.6f, 0.2f};
        emitter.endColor = {0.3f, 0.3f, 0.3f};
        emitter.startAlpha = 1.0f;
        emitter.endAlpha = 0.2f; // none fades out: both sides draw every particle
        emitter.worldSpace = true;
        scene->registry().emplace<ParticleEmitterComponent>(entity, emitter);
        auto& state = scene->registry().emplace<ParticleStateComponent>(entity);
        const std::size_t own = count / kEmitters + (e < count % kEmitters ? 1 : 0);
        for (std::size_t i = 0; i < own; ++i) {
            ParticleStateComponent::Particle particle;
            particle.position = {across(random), across(random) * 0.5f, depth(random)};
            particle.lifetime = 2.0f;
            particle.age = 2.0f * life(random);
            state.particles.push_back(particle);
        }
    }
    return scene;
}

// The peer's input: what a plain particle renderer keeps per particle, view depths
// computed beforehand.
struct FlatParticles {
    std::vector<glm::vec3> positions;
    std::vector<float> halfSizes;
    std::vector<glm::vec4> colors;
    std::vector<float> depths;
};

FlatParticles flatten(const std::vector<ParticleRecord>& records)
{
    FlatParticles flat;
    for (const ParticleRecord& record : records) {
        flat.positions.push_back(record.position);
        flat.halfSizes.push_back(record.halfSize);
        flat.colors.push_back(record.color);
        flat.depths.push_back(record.viewDepth);
    }
    return flat;
}

std::vector<ParticleVertex> peerQuads(const FlatParticles& flat, const glm::mat4& view)
{
    std::vector<std::uint32_t> order(flat.depths.size());
    std::iota(order.begin(), order.end(), 0u);
    // Equal depths keep their order, as in the renderer, so both draw the same picture.
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return flat.depths[a] > flat.depths[b] || (flat.depths[a] == flat.depths[b] && a < b);
    });
    const glm::vec3 right(view[0][0], view[1][0], view[2][0]);
    const glm::vec3 up(view[0][1], view[1][1], view[2][1]);
    std::vector<ParticleVertex> vertices(order.size() * render::kParticleVerticesPerQuad);
    ParticleVertex* out = vertices.data();
    for (const std::uint32_t i : order) {
        const glm::vec3 r = right * flat.halfSizes[i];
        const glm::vec3 u = up * flat.halfSizes[i];
        const glm::vec3& p = flat.positions[i];
        const glm::vec4& c = flat.colors[i];
        *out++ = {p - r - u, {-1.0f, -1.0f}, c};
        *out++ = {p + r - u, {1.0f, -1.0f}, c};
        *out++ = {p + r + u, {1.0f, 1.0f}, c};
        *out++ = {p - r - u, {-1.0f, -1.0f}, c};
        *out++ = {p + r + u, {1.0f, 1.0f}, c};
        *out++ = {p - r + u, {-1.0f, 1.0f}, c};
    }
    return vertices;
}

bool sameVertices(const std::vector<ParticleVertex>& a, const std::vector<ParticleVertex>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(ParticleVertex)) == 0;
}

// Keeps the built vertices from being optimised away.
volatile std::uint64_t gParticleVertexCount = 0;

template <class Build>
double msPerFrame(Build&& build, std::size_t frames)
{
    const Clock::time_point start = Clock::now();
    for (std::size_t i = 0; i < frames; ++i) {
        gParticleVertexCount = gParticleVertexCount + build().size();
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / static_cast<double>(frames);
}

// One comparison over `runs` runs: appends its ratio line and prints both medians.
template <class Ours, class Peer>
RatioLine compare(const std::string& label, int runs, std::size_t frames, Ours&& ours, Peer&& peer)
{
    TurnTimes times = timeInTurns(
        label, runs, [&] { return msPerFrame(ours, frames); }, [&] { return msPerFrame(peer, frames); });
    std::printf("%-32s ours %8.3f ms, std::sort + writes %8.3f ms (medians)\n", label.c_str(), medianOf(times.ours),
                medianOf(times.peer));
    std::fflush(stdout);
    return std::move(times.line);
}

} // namespace
} // namespace orvane::bench

int main(int argc, char** argv)
{
    using namespace orvane;
    using namespace orvane::bench;
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const CameraView camera = makeCameraView(glm::translate(glm::mat4(1.0f), {0.0f, 1.0f, 0.0f}), 60.0f, 0.1f, 1.0f);

    std::vector<RatioLine> lines;
    for (const std::size_t count : kParticleCounts) {
        const std::unique_ptr<Scene> scene = particleScene(count);
        const ParticleRecords records = render::gatherParticleRecords(*scene, camera);
        const FlatParticles flat = flatten(records.alpha);
        if (records.alpha.size() != count) {
            std::fprintf(stderr, "%zu particles: gathered %zu\n", count, records.alpha.size());
            return 1;
        }
        const auto sortAndBuild = [&] {
            ParticleRecords copy = records;
            render::sortFarToNear(copy.alpha);
            return render::buildParticleQuads(copy, camera.view).vertices;
        };
        const auto fromScene = [&] { return render::sceneParticleQuads(*scene, camera).vertices; };
        const auto peer = [&] { return peerQuads(flat, camera.view); };
        const std::vector<ParticleVertex> expected = peer();
        if (!sameVertices(sortAndBuild(), expected) || !sameVertices(fromScene(), expected)) {
            std::fprintf(stderr, "%zu particles: the vertices differ from the peer's\n", count);
            return 1;
        }
        const std::size_t frames = std::max<std::size_t>(1, kParticlesPerRun / count);
        const std::string size = std::to_string(count) + " particles";
        lines.push_back(compare(size + ", sort + quads", runs, frames, sortAndBuild, peer));
        lines.push_back(compare(size + ", from the scene", runs, frames, fromScene, peer));
    }
    printRatioSummary(stdout,
                      "particle quads time / std::sort + vertex writes time per run (below 1: ours is faster):", lines);
    return 0;
}
