// Measures HudFont::layout of one HUD text of 100, 1,000 and 10,000 characters
// (words of ASCII and Latin-1 letters, spaces, a line feed every 80 characters or so,
// a few characters outside the font) against stb_truetype's own stbtt_GetPackedQuad
// loop over the same packed characters and the same decoded text, appending the same
// 2D vertices. The peer's quads are checked equal to ours before timing, at text
// sizes 16, 24 and 48; timed at 24. Prints our time over the peer's per run at the end.

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/common.hpp>
#include <glm/vector_relational.hpp>

#include <orvane/runtime/HudCanvas.h>

#include "BenchmarkTimes.h"
#include "hud/HudFont.h"
#include "hud/HudQuad.h"
#include "hud/Utf8Decode.h"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace orvane::bench {
namespace {

using render::HudFont;
using render::HudVertex;

// Keep the largest count last: peerMatchesOurs takes the last entry for its check.
constexpr std::size_t kCharacterCounts[] = {100, 1'000, 10'000};
constexpr float kCheckedSizes[] = {16.0f, 24.0f, 48.0f};
// Keep this among kCheckedSizes, so that the timed size is one at which the quads were compared.
constexpr float kTimedSize = 24.0f;

// The font is built on the first call and then shared by both sides. peerMatchesOurs makes that
// first call, so building it never falls into a timed loop.
const HudFont& benchFont()
{
    static const HudFont font;
    return font;
}

// The same count always gives the same text. Whole words are added until the count is reached, so
// the result can run a few characters over.
std::string benchText(std::size_t count)
{
    const char* words[] = {"Score", "Leben", "café", "Übung", "naïve", "Łódź", "€5", "ammo", "ŒUVRE", "žena"};
    std::string text;
    std::size_t characters = 0;
    std::size_t line = 0;
    for (std::size_t i = 0; characters < count; ++i) {
        // 7 and 10 share no factor, so the steps visit all ten words (0, 7, 4, 1, 8, 5, 2, 9, 6,
        // 3) before repeating.
        const std::string word = words[(i * 7) % std::size(words)];
        text += word;
        // Characters, not bytes: count the lead bytes.
        for (const char c : word) {
            // UTF-8 continuation bytes have the form 10xxxxxx and are skipped: "café" is 5 bytes
            // but adds 4.
            characters += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u ? 1 : 0;
        }
        // The line length is counted in bytes and without the spaces, which is close enough for
        // deciding where to break.
        line += word.size();
        if (line > 80) {
            text += '\n';
            line = 0;
        } else {
            text += ' ';
        }
        ++characters;
    }
    return text;
}

HudCanvas benchCanvas(std::size_t characters, float size)
{
    HudCanvas canvas;
    canvas.addText({12.0f, 8.0f}, size, {1.0f, 1.0f, 1.0f, 1.0f}, benchText(characters), HudCanvas::Align::Left, 0.0f);
    return canvas;
}

// The font's glyphs as stb's packed characters (its packer's own records).
std::vector<stbtt_packedchar> packedCharacters(const HudFont& font)
{
    // The order of the glyphs must be kept, because glyphIndex computes positions in this list.
    std::vector<stbtt_packedchar> packed;
    for (const HudFont::Glyph& g : font.glyphs()) {
        stbtt_packedchar p{};
        p.x0 = static_cast<unsigned short>(g.atlasX0);
        p.y0 = static_cast<unsigned short>(g.atlasY0);
        p.x1 = static_cast<unsigned short>(g.atlasX1);
        p.y1 = static_cast<unsigned short>(g.atlasY1);
        p.xoff = g.offsetX0;
        p.yoff = g.offsetY0;
        p.xoff2 = g.offsetX1;
        p.yoff2 = g.offsetY1;
        p.xadvance = g.advance;
        packed.push_back(p);
    }
    return packed;
}

// Maps 0x20 to 0x7E onto 0 to 94 and 0xA0 to 0x17F onto 95 to 318, so é (0xE9) becomes 168.
// Anything else, such as €, falls back to the question mark at 31. The font's glyph list must
// follow the same order.
int glyphIndex(char32_t c)
{
    if (c >= 0x20 && c <= 0x7E) {
        return static_cast<int>(c - 0x20);
    }
    if (c >= 0xA0 && c <= 0x17F) {
        return static_cast<int>(95 + c - 0xA0);
    }
    return '?' - 0x20;
}

// stb's loop: the pen in 48-pixel units, GetPackedQuad for each glyph, the quad
// scaled to the text size around the text's origin.
void stbLayout(const std::vector<stbtt_packedchar>& packed, float ascent, const HudCanvas::Text& text,
               std::vector<HudVertex>& vertices)
{
    const float scale = text.size / HudFont::kPixelHeight;
    // stb's vertical offsets are measured from the baseline, so the scaled ascent moves the origin
    // down from the top of the text.
    const glm::vec2 origin(text.position.x, text.position.y + ascent * scale);
    float x = 0.0f;
    float y = 0.0f;
    const std::string_view bytes = text.text;
    // There is no increment here: decodeUtf8 moves offset past the character it reads.
    for (std::size_t offset = 0; offset < bytes.size();) {
        const char32_t c = render::decodeUtf8(bytes, offset);
        if (c == U'\n') {
            x = 0.0f;
            y += HudFont::kPixelHeight * HudFont::kLineSpacing;
            continue;
        }
        const int index = glyphIndex(c);
        const stbtt_packedchar& p = packed[static_cast<std::size_t>(index)];
        // A blank glyph gets no vertices, but GetPackedQuad below still runs for it, since that
        // call is what advances the pen.
        const bool blank = c == U' ' || c == 0xA0 || p.x0 >= p.x1 || p.xoff2 - p.xoff < 0.01f;
        stbtt_aligned_quad q;
        // 1024 by 1024 is the atlas size that turns pixel corners into texture coordinates, so it
        // must match the font's atlas. The final 0 turns off rounding to whole pixels, which would
        // shift the quads away from ours.
        stbtt_GetPackedQuad(packed.data(), 1024, 1024, index, &x, &y, &q, 0);
        if (!blank) {
            // Scaling comes last: at text size 24 the factor is 0.5, so a corner at 100 in pen
            // units lands 50 pixels from the origin.
            render::appendHudQuad(vertices, origin + glm::vec2(q.x0, q.y0) * scale,
                                  origin + glm::vec2(q.x1, q.y1) * scale, {q.s0, q.t0}, {q.s1, q.t1}, text.color);
        }
    }
}

// Compares positions and texture coordinates in order, so both sides must emit their vertices in
// the same sequence. The tolerances, a hundredth of a pixel and far less than one texel (1/1024),
// only absorb float rounding.
bool sameQuads(const std::vector<HudVertex>& a, const std::vector<HudVertex>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (glm::any(glm::greaterThan(glm::abs(a[i].position - b[i].position), glm::vec2(1e-2f))) ||
            glm::any(glm::greaterThan(glm::abs(a[i].uv - b[i].uv), glm::vec2(1e-6f)))) {
            return false;
        }
    }
    return true;
}

void ourLayout(benchmark::State& state, std::size_t characters)
{
    const HudCanvas canvas = benchCanvas(characters, kTimedSize);
    std::vector<HudVertex> vertices;
    for (auto _ : state) {
        // clear() keeps the capacity, so once the vector has grown the loop measures layout and
        // not allocation.
        vertices.clear();
        benchFont().layout(canvas, vertices);
        benchmark::DoNotOptimize(vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(vertices.size());
    // Uses the requested count on both sides, so the rates stay comparable although the text may
    // be slightly longer.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(characters));
}

void peerLayout(benchmark::State& state, std::size_t characters)
{
    const HudCanvas canvas = benchCanvas(characters, kTimedSize);
    // Converted once outside the loop, so the peer is timed on ready-made stb records.
    const std::vector<stbtt_packedchar> packed = packedCharacters(benchFont());
    std::vector<HudVertex> vertices;
    for (auto _ : state) {
        vertices.clear();
        stbLayout(packed, benchFont().ascent(), canvas.texts[0], vertices);
        benchmark::DoNotOptimize(vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(vertices.size());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(characters));
}

bool peerMatchesOurs()
{
    const std::vector<stbtt_packedchar> packed = packedCharacters(benchFont());
    for (const float size : kCheckedSizes) {
        const HudCanvas canvas = benchCanvas(kCharacterCounts[std::size(kCharacterCounts) - 1], size);
        std::vector<HudVertex> ours;
        std::vector<HudVertex> theirs;
        benchFont().layout(canvas, ours);
        stbLayout(packed, benchFont().ascent(), canvas.texts[0], theirs);
        // Two empty results would compare as equal, so an empty layout counts as a failure too.
        if (ours.empty() || !sameQuads(ours, theirs)) {
            std::fprintf(stderr, "stb's quads differ from ours at size %g\n", static_cast<double>(size));
            return false;
        }
    }
    return true;
}

// main looks the results up by these exact names, such as "hud_font/100", so a prefix changed here
// must be changed there.
void registerAll()
{
    for (const std::size_t characters : kCharacterCounts) {
        const std::string name = std::to_string(characters);
        benchmark::RegisterBenchmark(("hud_font/" + name).c_str(), ourLayout, characters)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("stb_packed_quads/" + name).c_str(), peerLayout, characters)
            ->Unit(benchmark::kMicrosecond);
    }
}

} // namespace
} // namespace orvane::bench

int main(int argc, char** argv)
{
    using namespace orvane::bench;
    // Runs before anything is timed, because a ratio between two different layouts would mean
    // nothing.
    if (!peerMatchesOurs()) {
        return 1;
    }
    registerAll();
    const auto times = runBenchmarks(argc, argv);
    if (!times) {
        return 1;
    }
    std::vector<RatioLine> lines;
    for (const std::size_t characters : kCharacterCounts) {
        const std::string name = std::to_string(characters);
        lines.push_back({name + " characters", perRunRatios(*times, "hud_font/" + name, "stb_packed_quads/" + name)});
    }
    printRatioSummary(
        stdout,
        "HudFont::layout time / stb_truetype GetPackedQuad loop time per run (below 1: ours is faster):", lines);
    return 0;
}
