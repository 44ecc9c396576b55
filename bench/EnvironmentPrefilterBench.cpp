// Prefiltering a sky (prefilterEnvironment: the halving pyramid, five GGX-blurred
// levels of the 512-wide base, the irradiance projection) on a job system of all
// workers against the same work on a job system of one worker. As in the renderer,
// the call runs as a job of the pool, so the one-worker pool does everything on that
// worker and the other spreads the rows over all of them. Sizes 1024x512, 2048x1024
// and 4096x2048, the same synthetic sky (a vertical gradient, a sun, a noisy ground)
// for both sides; the two results are checked to be equal before timing.
//
// Sides take turns, the order swapped every run. Prints the median milliseconds of
// both sides and the speed-up per size, then the ratio all workers / one worker per
// run (below 1: the pool of all workers is faster) as the last lines.
// Argument: the number of runs (default 7). The speed-up is bounded by the CPU share
// the program gets: on a busy machine that schedules by session, far below the worker
// count.

#include <orvane/render/EnvironmentMap.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <orvane/assets/Image.h>
#include <orvane/core/JobSystem.h>

#include "RatioSummary.h"

namespace orvane::bench {
namespace {

using Clock = std::chrono::steady_clock;

struct SkySize {
    std::uint32_t width;
    std::uint32_t height;
};
constexpr std::array<SkySize, 3> kSizes{{{1024, 512}, {2048, 1024}, {4096, 2048}}};

HdrImage syntheticSky(SkySize size)
{
    std::mt19937 random(77u + size.width);
    std::uniform_real_distribution<float> grain(0.8f, 1.2f);
    const glm::vec3 sun = glm::normalize(glm::vec3(0.4f, 0.6f, -0.7f));
    HdrImage image;
    image.width = static_cast<std::int32_t>(size.width);
    image.height = static_cast<std::int32_t>(size.height);
    image.pixels.reserve(static_cast<std::size_t>(size.width) * size.height * 3);
    for (std::uint32_t y = 0; y < size.height; ++y) {
        for (std::uint32_t x = 0; x < size.width; ++x) {
            const glm::vec3 d = render::equirectDirection((x + 0.5f) / static_cast<float>(size.width),
                                                          (y + 0.5f) / static_cast<float>(size.height));
            glm::vec3 colour = d.y > 0.0f ? glm::mix(glm::vec3(0.9f, 0.95f, 1.0f), glm::vec3(0.2f, 0.4f, 0.9f), d.y)
                                          : glm::vec3(0.3f, 0.25f, 0.2f) * grain(random);
            if (glm::dot(d, sun) > 0.9995f) {
                colour += glm::vec3(20000.0f, 18000.0f, 15000.0f);
            }
            image.pixels.insert(image.pixels.end(), {colour.r, colour.g, colour.b});
        }
    }
    return image;
}

render::EnvironmentMap prefilterAsJob(JobSystem& jobs, const HdrImage& image)
{
    return jobs.submit([&] { return render::prefilterEnvironment(image, jobs); }).get();
}

double msToPrefilter(JobSystem& jobs, const HdrImage& image)
{
    const Clock::time_point start = Clock::now();
    const render::EnvironmentMap map = prefilterAsJob(jobs, image);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (map.levels.size() != render::kEnvironmentSpecularLevels) {
        std::fprintf(stderr, "prefiltering gave %zu levels\n", map.levels.size());
        std::exit(1);
    }
    return ms;
}

bool sameMap(const render::EnvironmentMap& a, const render::EnvironmentMap& b)
{
    if (a.levels.size() != b.levels.size() || a.irradiance != b.irradiance) {
        return false;
    }
    for (std::size_t i = 0; i < a.levels.size(); ++i) {
        if (a.levels[i].rgb != b.levels[i].rgb) {
            return false;
        }
    }
    return true;
}

} // namespace
} // namespace orvane::bench

int main(int argc, char** argv)
{
    using namespace orvane::bench;
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    orvane::JobSystem oneWorker(1);
    orvane::JobSystem allWorkers(0);
    std::printf("one worker against %u workers\n", allWorkers.workerCount());

    std::vector<RatioLine> lines;
    for (const SkySize size : kSizes) {
        const orvane::HdrImage image = syntheticSky(size);
        if (!sameMap(prefilterAsJob(oneWorker, image), prefilterAsJob(allWorkers, image))) {
            std::fprintf(stderr, "%ux%u: the two pools give different maps\n", size.width, size.height);
            return 1;
        }
        RatioLine line{std::to_string(size.width) + "x" + std::to_string(size.height), {}};
        std::vector<double> oneMs;
        std::vector<double> allMs;
        for (int run = 0; run < runs; ++run) {
            double one = 0.0;
            double all = 0.0;
            if (run % 2 == 0) {
                one = msToPrefilter(oneWorker, image);
                all = msToPrefilter(allWorkers, image);
            } else {
                all = msToPrefilter(allWorkers, image);
                one = msToPrefilter(oneWorker, image);
            }
            oneMs.push_back(one);
            allMs.push_back(all);
            line.ratios.push_back(all / one);
        }
        std::printf("%5ux%-5u one worker %8.1f ms, all workers %8.1f ms (medians), speed-up %.2fx\n", size.width,
                    size.height, medianOf(oneMs), medianOf(allMs), medianOf(oneMs) / medianOf(allMs));
        lines.push_back(std::move(line));
    }
    printRatioSummary(stdout, "prefilterEnvironment time, all workers / one worker per run (below 1: faster):", lines);
    return 0;
}
