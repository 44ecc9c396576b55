// Reads release feeds of three sizes (up to 4 MiB, thousands of releases) with
// ReleaseManifest::parse against the JSON library's own parse of the same bytes.
// parse does that same JSON parse and then checks and converts every release and
// package (versions, URLs resolved against the feed's address, hashes, the sort),
// so the ratio shows what the feed's rules cost on top of reading the JSON.
// The two run alternately on the same bytes; every run gives one ratio.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <QByteArray>
#include <QUrl>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <orvane/core/ByteUnits.h>
#include <orvane/launcher/ReleaseManifest.h>

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// A feed like the real one: releases in publishing order, two platforms each, a file
// list per package, notes of a few lines.
QByteArray makeFeed(int releaseCount)
{
    Json releases = Json::array();
    for (int i = 0; i < releaseCount; ++i) {
        const std::string version =
            fmt::format("{}.{}.{}{}", i / 1000, (i / 10) % 100, i % 10, i % 3 == 0 ? "-beta.1" : "");
        Json packages = Json::object();
        for (const char* platform : {"linux-x64", "windows-x64"}) {
            packages[platform] = {
                {"url", fmt::format("{}/orvane-editor-{}.zip", version, platform)},
                {"size", 734003200 + i},
                {"sha256", fmt::format("{:064x}", 0x9f86d081884c7d65ULL * static_cast<unsigned>(i + 1))},
                {"files",
                 {{"url", fmt::format("{}/{}.files", version, platform)},
                  {"size", 120000 + i},
                  {"sha256", fmt::format("{:064x}", 0x2c26b46b68ffc68fULL * static_cast<unsigned>(i + 7))}}}};
        }
        releases.push_back({{"version", version},
                            {"channel", i % 3 == 0 ? "beta" : "stable"},
                            {"date", "2025-06-01"},
                            {"notes", "Faster imports.\nFixes a crash when closing a scene."},
                            {"packages", std::move(packages)}});
    }
    const Json feed = {{"format", "orvane.releases"}, {"version", 1}, {"releases", std::move(releases)}};
    return QByteArray::fromStdString(feed.dump(1));
}

template <typename Work>
double seconds(const Work& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct MinMedian {
    double min;
    double median;
};

MinMedian minMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2]};
}

// Alternating runs of both readers on one feed; returns the per-run ratios.
std::vector<double> compare(int releaseCount, int runs)
{
    const QByteArray feed = makeFeed(releaseCount);
    const QUrl feedUrl("https://releases.example.com/editor/orvane.releases");
    std::vector<double> ours;
    std::vector<double> peer;
    std::vector<double> ratios;
    std::size_t parsedReleases = 0;
    for (int run = 0; run < runs; ++run) {
        ours.push_back(seconds([&] {
            const auto manifest = orvane::launcher::ReleaseManifest::parse(feed, feedUrl);
            parsedReleases = manifest ? manifest->releases.size() : 0;
        }));
        peer.push_back(seconds([&] {
            const Json document = Json::parse(feed.begin(), feed.end());
            if (!document.is_object()) {
                std::abort();
            }
        }));
        ratios.push_back(ours.back() / peer.back());
    }
    if (parsedReleases != static_cast<std::size_t>(releaseCount)) {
        std::fprintf(stderr, "the feed did not parse\n");
        std::abort();
    }
    const MinMedian our = minMedian(ours);
    const MinMedian their = minMedian(peer);
    const MinMedian ratio = minMedian(ratios);
    std::printf("%5d releases, %7.2f MiB: parse min %7.2f ms median %7.2f ms | json::parse min %7.2f ms median %7.2f ms"
                " | ratio min %.2f median %.2f\n",
                releaseCount, orvane::inMebibytes(feed.size()), our.min * 1e3, our.median * 1e3, their.min * 1e3,
                their.median * 1e3, ratio.min, ratio.median);
    return ratios;
}

} // namespace

int main()
{
    compare(100, 200);
    compare(1500, 40);
    const auto ratios = compare(4700, 15);
    const MinMedian ratio = minMedian(ratios);
    std::printf("ReleaseManifest::parse / nlohmann::json::parse on the largest feed, per-run ratios:\n");
    std::printf("min %.2f\n", ratio.min);
    std::printf("median %.2f\n", ratio.median);
    return 0;
}
