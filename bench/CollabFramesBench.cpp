// Measures the session frame reader: a batch of small message frames (67 bytes each,
// 64 MiB for a million) handed to FrameReader in one append and in 64 KiB pieces as
// a socket delivers them, against the JSON library's parse of the same payloads
// already split apart (the peer does no framing, no limits and no nesting check).
// Three batch sizes show whether the cost per frame stays flat. Each size runs five
// times; the ratios are ours / peer per run.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <nlohmann/json.hpp>

#include "wire/Frame.h"
#include "wire/FrameReader.h"

namespace {

constexpr int kRuns = 5;
constexpr std::size_t kPayloadSize = 62; // + 5 header bytes = 67 per frame
constexpr qsizetype kSocketPiece = 64 * 1024;

struct Batch {
    QByteArray stream;                   // the frames back to back
    std::string texts;                   // the payloads back to back
    std::vector<std::string_view> split; // each payload within texts
};

// Presence-like messages padded to the same payload size.
Batch makeBatch(int count)
{
    Batch batch;
    batch.stream.reserve(static_cast<qsizetype>(count) * (kPayloadSize + 5));
    batch.texts.reserve(static_cast<std::size_t>(count) * kPayloadSize);
    for (int i = 0; i < count; ++i) {
        std::string text = R"({"t":"presence","id":)" + std::to_string(i % 1000) + R"(,"p":[1.25,-3.5,0.75],"s":")";
        text.append(kPayloadSize - text.size() - 2, 'x');
        text += "\"}";
        batch.stream += orvane::collab::encodeFrame(0, QByteArray::fromStdString(text));
        batch.texts += text;
    }
    for (std::size_t at = 0; at < batch.texts.size(); at += kPayloadSize) {
        batch.split.emplace_back(batch.texts.data() + at, kPayloadSize);
    }
    return batch;
}

template <typename F>
double seconds(F&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::size_t readFrames(const QByteArray& stream, qsizetype piece)
{
    orvane::collab::FrameReader reader;
    std::size_t frames = 0;
    for (qsizetype at = 0; at < stream.size(); at += piece) {
        reader.append(piece >= stream.size() ? stream : stream.mid(at, piece));
        while (auto frame = reader.next()) {
            frames += frame->message.is_object() ? 1 : 0;
        }
    }
    if (reader.failed()) {
        std::fprintf(stderr, "reader failed: %s\n", qPrintable(reader.error()));
        std::exit(1);
    }
    return frames;
}

std::size_t parseSplit(const std::vector<std::string_view>& payloads)
{
    std::size_t parsed = 0;
    for (const std::string_view text : payloads) {
        const auto value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false, false);
        parsed += value.is_object() ? 1 : 0;
    }
    return parsed;
}

struct Figures {
    double min = 0.0;
    double median = 0.0;
};

Figures figures(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2]};
}

} // namespace

int main()
{
    std::printf("%-9s | %-26s | %-26s | %-26s | %s\n", "frames", "one append ns/frame min/med",
                "64 KiB pieces ns/frame", "peer parse ns/frame", "ratio one append, pieces (median)");
    std::vector<double> lastRatios;
    for (const int count : {250'000, 500'000, 1'000'000}) {
        const Batch batch = makeBatch(count);
        std::vector<double> whole;
        std::vector<double> pieces;
        std::vector<double> peer;
        std::vector<double> ratios;
        std::vector<double> pieceRatios;
        for (int run = 0; run < kRuns; ++run) {
            std::size_t frames = 0;
            std::size_t parsed = 0;
            whole.push_back(seconds([&] { frames = readFrames(batch.stream, batch.stream.size()); }));
            pieces.push_back(seconds([&] { frames += readFrames(batch.stream, kSocketPiece); }));
            peer.push_back(seconds([&] { parsed = parseSplit(batch.split); }));
            if (frames != 2 * static_cast<std::size_t>(count) || parsed != static_cast<std::size_t>(count)) {
                std::fprintf(stderr, "lost frames: %zu read, %zu parsed of %d\n", frames, parsed, count);
                return 1;
            }
            ratios.push_back(whole.back() / peer.back());
            pieceRatios.push_back(pieces.back() / peer.back());
        }
        const double perFrame = 1e9 / count;
        const Figures w = figures(whole);
        const Figures p = figures(pieces);
        const Figures q = figures(peer);
        std::printf("%9d | %11.1f / %11.1f | %11.1f / %11.1f | %11.1f / %11.1f | %.2f, %.2f\n", count, w.min * perFrame,
                    w.median * perFrame, p.min * perFrame, p.median * perFrame, q.min * perFrame, q.median * perFrame,
                    figures(ratios).median, figures(pieceRatios).median);
        std::printf("          %d frames in one append: %.1f ms (peer %.1f ms), median of %d runs\n", count,
                    w.median * 1e3, q.median * 1e3, kRuns);
        lastRatios = ratios;
    }
    const Figures ratio = figures(lastRatios);
    std::printf("\nFrameReader / json::parse of pre-split payloads, 1,000,000 frames (64 MiB) in one append:\n");
    std::printf("ratio min %.2f\n", ratio.min);
    std::printf("ratio median %.2f\n", ratio.median);
    return 0;
}
