/*
 * Checks how HUD text and rectangles become textured triangles, from the bytes of a string to
 * vertices scaled for the frame. The tests follow that path: UTF-8 decoding, the lookup of a glyph
 * in the atlas, measuring, placement by line and alignment, and the final scaling. Expected values
 * are mostly computed from the font's own glyph metrics, so the tests hold the layout rules and
 * not one set of pixel positions. One const font is shared by the tests, and each drawn glyph or
 * rectangle is six vertices, which is why indices step by six.
 */
#include "hud/HudFont.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/runtime/HudCanvas.h>

#include "hud/HudFrame.h"
#include "hud/Utf8Decode.h"

namespace orvane::render {
namespace {

// Rasterising the atlas is the costly part: one font for every test.
const HudFont& hudTestFont()
{
    // Built on the first call and not at program start; being const, it cannot carry changes from
    // one test to the next.
    static const HudFont font;
    return font;
}

const HudFont::Glyph& hudGlyphOf(char32_t codePoint)
{
    const auto& glyphs = hudTestFont().glyphs();
    // The glyphs lie in one array: 0x20 to 0x7E take indices 0 to 94, and 0xA0 onwards follow from
    // 95. "A" (0x41) is index 33 and é (0xE9) is 95 + 73 = 168. Callers must stay inside these
    // ranges: 0x7F would wrap round to index 62, a valid but unrelated glyph.
    return codePoint <= 0x7E ? glyphs.at(codePoint - 0x20) : glyphs.at(95 + (codePoint - 0xA0));
}

std::vector<HudVertex> hudLayoutOf(const HudCanvas& canvas)
{
    std::vector<HudVertex> vertices;
    hudTestFont().layout(canvas, vertices);
    return vertices;
}

// The text starts at (10, 20). The default size of 48 is the one at which glyph advances and
// offsets apply unscaled, so tests can compare with them directly.
HudCanvas hudTextCanvas(std::string text, float size = 48.0f, HudCanvas::Align align = HudCanvas::Align::Left,
                        float width = 0.0f)
{
    HudCanvas canvas;
    canvas.addText({10.0f, 20.0f}, size, glm::vec4(1.0f), std::move(text), align, width);
    return canvas;
}

std::vector<char32_t> hudDecodeAll(std::string_view bytes)
{
    std::vector<char32_t> codePoints;
    for (std::size_t offset = 0; offset < bytes.size();) {
        const std::size_t before = offset;
        codePoints.push_back(decodeUtf8(bytes, offset));
        // decodeUtf8 moves the offset itself, and the loop ends only if each call consumes at
        // least one byte, broken input included.
        EXPECT_GT(offset, before);
    }
    return codePoints;
}

// The atlas boxes the text's quads sample, in order (one per drawn glyph).
std::vector<glm::vec2> hudQuadUvs(const std::vector<HudVertex>& vertices)
{
    std::vector<glm::vec2> uvs;
    // A quad's first vertex is its top left corner, which is enough to tell which atlas box it
    // samples.
    for (std::size_t i = 0; i < vertices.size(); i += 6) {
        uvs.push_back(vertices[i].uv);
    }
    return uvs;
}

TEST(HudFontTest, PacksBothRangesIntoTheAtlas)
{
    const HudFont& font = hudTestFont();
    // 95 glyphs from 0x20 to 0x7E and 224 from 0xA0 to 0x17F.
    ASSERT_EQ(font.glyphs().size(), 319u);
    EXPECT_EQ(font.atlasWidth(), 1024u);
    EXPECT_EQ(font.atlasHeight(), 1024u);
    ASSERT_EQ(font.atlas().size(), 1024u * 1024u);
    EXPECT_NEAR(font.ascent(), 48.0f * 1901.0f / 2384.0f, 1e-3f);
    // 48 * 1901 / 2384 is about 38.275; the plain number pins the result apart from the formula
    // above.
    EXPECT_NEAR(font.ascent(), 38.28f, 0.01f);

    // Every glyph but the two spaces has a box inside the atlas with coverage in it.
    for (std::size_t i = 0; i < font.glyphs().size(); ++i) {
        const HudFont::Glyph& g = font.glyphs()[i];
        // The inverse of the lookup in hudGlyphOf: index 94 is 0x7E and index 95 is 0xA0.
        const char32_t codePoint = i < 95 ? static_cast<char32_t>(0x20 + i) : static_cast<char32_t>(0xA0 + i - 95);
        SCOPED_TRACE(static_cast<std::uint32_t>(codePoint));
        EXPECT_GT(g.advance, 0.0f);
        // Fatal, because the loops below index the atlas with these bounds and would read past its
        // end if a box reached beyond 1024.
        ASSERT_LE(g.atlasX1, 1024.0f);
        ASSERT_LE(g.atlasY1, 1024.0f);
        if (codePoint == 0x20 || codePoint == 0xA0) {
            continue;
        }
        ASSERT_LT(g.atlasX0, g.atlasX1);
        ASSERT_LT(g.atlasY0, g.atlasY1);
        // Summed over the whole box, so a glyph that was given space but never drawn into the
        // atlas is caught.
        std::uint32_t coverage = 0;
        for (auto y = static_cast<std::uint32_t>(g.atlasY0); y < static_cast<std::uint32_t>(g.atlasY1); ++y) {
            for (auto x = static_cast<std::uint32_t>(g.atlasX0); x < static_cast<std::uint32_t>(g.atlasX1); ++x) {
                coverage += font.atlas()[y * 1024u + x];
            }
        }
        EXPECT_GT(coverage, 0u);
    }
    // Boxes of neighbouring glyphs do not overlap (the packer keeps a gap).
    const HudFont::Glyph& a = hudGlyphOf(U'A');
    const HudFont::Glyph& b = hudGlyphOf(U'B');
    // Two boxes are apart if they are separated along at least one axis; touching edges count as
    // apart.
    EXPECT_TRUE(a.atlasX1 <= b.atlasX0 || b.atlasX1 <= a.atlasX0 || a.atlasY1 <= b.atlasY0 || b.atlasY1 <= a.atlasY0);
}

TEST(HudFontTest, MeasuresTheWidestLine)
{
    const HudFont& font = hudTestFont();
    const float abcd =
        hudGlyphOf(U'a').advance + hudGlyphOf(U'b').advance + hudGlyphOf(U'c').advance + hudGlyphOf(U'd').advance;
    // No text and lines without characters both measure 0.
    EXPECT_EQ(font.measure("", 48.0f), 0.0f);
    EXPECT_EQ(font.measure("\n\n", 48.0f), 0.0f);
    EXPECT_FLOAT_EQ(font.measure("ab\nabcd", 48.0f), abcd);
    // The line feed at the end opens an empty line of width 0, which must not displace the widest
    // one.
    EXPECT_FLOAT_EQ(font.measure("abcd\nab\n", 48.0f), abcd);
    EXPECT_FLOAT_EQ(font.measure("ab\nabcd", 24.0f), abcd / 2.0f);
    // Spaces and unknown characters advance as their glyphs: the space and "?".
    EXPECT_FLOAT_EQ(font.measure(" \xE2\x82\xAC", 48.0f), hudGlyphOf(U' ').advance + hudGlyphOf(U'?').advance);
}

TEST(HudFontTest, DecodesUtf8WithRecovery)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<char32_t> codePoints;
    };
    // A broken sequence gives one U+FFFD for the bytes read so far, and the byte that broke it is
    // decoded anew: E2 C3 A9 gives U+FFFD, then é. Complete sequences are not checked for range or
    // shortest form, so F4 90 80 80 comes out as 0x110000. Literals are split where a hex digit
    // follows an escape, since the escape would otherwise swallow it, and the NUL case needs the
    // counted constructor because a literal would end there.
    const std::vector<Case> cases{
        {"ASCII", "Az\n", {U'A', U'z', U'\n'}},
        {"two bytes", "\xC3\xA9", {0xE9}},
        {"three bytes", "\xE2\x82\xAC", {0x20AC}},
        {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}},
        {"stray continuation",
         "\x80"
         "a",
         {0xFFFD, U'a'}},
        {"broken by ASCII",
         "\xC3"
         "A",
         {0xFFFD, U'A'}},
        {"broken by a line feed", "\xE2\x82\n", {0xFFFD, U'\n'}},
        {"broken by a lead byte", "\xE2\xC3\xA9", {0xFFFD, 0xE9}},
        {"cut off at the end", "a\xF0\x9F\x98", {U'a', 0xFFFD}},
        {"lone lead byte at the end", "\xC3", {0xFFFD}},
        {"overlong form kept", "\xC0\x80", {0}},
        {"above U+10FFFF kept", "\xF4\x90\x80\x80", {0x110000}},
        {"0xF8 and above take three", "\xFF\xBF\xBF\xBF", {0x1FFFFF}},
        {"NUL byte", std::string(1, '\0'), {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hudDecodeAll(c.bytes), c.codePoints);
    }
}

TEST(HudFontTest, DrawsUnknownAndBrokenTextAsQuestionMarks)
{
    struct Case {
        const char* name;
        std::string text;
        std::string drawnAs;
    };
    // Characters without a glyph and the decoder's U+FFFD both fall back to "?". The third column
    // is laid out as ordinary text, so both sides go through the same code and must agree vertex
    // by vertex.
    const std::vector<Case> cases{
        {"e acute", "\xC3\xA9", "\xC3\xA9"},
        {"euro sign", "\xE2\x82\xAC", "?"},
        {"CJK character", "\xE4\xB8\xAD", "?"},
        {"broken sequence, then its breaking byte",
         "\xE2\x82"
         "A",
         "?A"},
        {"stray continuation bytes", "\x80\xBF", "??"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<HudVertex> drawn = hudLayoutOf(hudTextCanvas(c.text));
        const std::vector<HudVertex> expected = hudLayoutOf(hudTextCanvas(c.drawnAs));
        // Fatal, since the loop indexes both vectors with one counter.
        ASSERT_EQ(drawn.size(), expected.size());
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ(drawn[i].position, expected[i].position);
            EXPECT_EQ(drawn[i].uv, expected[i].uv);
        }
    }
    // The é quad samples glyph 95 + 0x49, not the question mark.
    const std::vector<HudVertex> eAcute = hudLayoutOf(hudTextCanvas("\xC3\xA9"));
    ASSERT_EQ(eAcute.size(), 6u);
    // Scaling by 1024, a power of two, is exact in floating point, so the corner can be compared
    // without a tolerance.
    EXPECT_EQ(eAcute[0].uv * 1024.0f, glm::vec2(hudGlyphOf(0xE9).atlasX0, hudGlyphOf(0xE9).atlasY0));
    EXPECT_NE(hudQuadUvs(eAcute), hudQuadUvs(hudLayoutOf(hudTextCanvas("?"))));
}

TEST(HudFontTest, PlacesGlyphQuadsOnTheBaseline)
{
    // "A" at size 24 (scale 0.5) at (10, 20): the quad from the glyph's offsets around
    // the pen on the first baseline, the atlas box's corners in atlas units.
    HudCanvas canvas = hudTextCanvas("A", 24.0f);
    canvas.texts[0].color = {0.2f, 0.4f, 0.6f, 0.8f};
    const std::vector<HudVertex> vertices = hudLayoutOf(canvas);
    ASSERT_EQ(vertices.size(), 6u);
    const HudFont::Glyph& g = hudGlyphOf(U'A');
    // The text's y is the top of its first line, so the pen lies one scaled ascent lower: 20 +
    // 38.275 * 0.5, about 39.14.
    const float baseline = 20.0f + hudTestFont().ascent() * 0.5f;
    const glm::vec2 min(10.0f + g.offsetX0 * 0.5f, baseline + g.offsetY0 * 0.5f);
    const glm::vec2 max(10.0f + g.offsetX1 * 0.5f, baseline + g.offsetY1 * 0.5f);
    const glm::vec2 uvMin = glm::vec2(g.atlasX0, g.atlasY0) / 1024.0f;
    const glm::vec2 uvMax = glm::vec2(g.atlasX1, g.atlasY1) / 1024.0f;
    // Two triangles share the diagonal: top left, top right, bottom right, then top left, bottom
    // right, bottom left. The atlas corners below must follow the same order or the glyph would be
    // sheared.
    const std::vector<glm::vec2> positions{min, {max.x, min.y}, max, min, max, {min.x, max.y}};
    const std::vector<glm::vec2> uvs{uvMin, {uvMax.x, uvMin.y}, uvMax, uvMin, uvMax, {uvMin.x, uvMax.y}};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(vertices[i].position.x, positions[i].x);
        EXPECT_FLOAT_EQ(vertices[i].position.y, positions[i].y);
        EXPECT_EQ(vertices[i].uv, uvs[i]);
        EXPECT_EQ(vertices[i].color, canvas.texts[0].color);
    }
}

TEST(HudFontTest, SpacesAdvanceWithoutVertices)
{
    EXPECT_TRUE(hudLayoutOf(hudTextCanvas(" \xC2\xA0  ")).empty());
    EXPECT_TRUE(hudLayoutOf(hudTextCanvas("")).empty());
    const std::vector<HudVertex> spaced = hudLayoutOf(hudTextCanvas("a \xC2\xA0"
                                                                    "b"));
    // Only "a" and "b" give quads, so index 6 is the first vertex of "b" in both layouts.
    ASSERT_EQ(spaced.size(), 12u);
    const std::vector<HudVertex> plain = hudLayoutOf(hudTextCanvas("ab"));
    const float gap = hudGlyphOf(U' ').advance + hudGlyphOf(0xA0).advance;
    // The start position, the advance of "a" and the offset of "b" cancel out, which leaves just
    // the two spaces.
    EXPECT_FLOAT_EQ(spaced[6].position.x - plain[6].position.x, gap);
}

TEST(HudFontTest, AlignsEachLineInItsBox)
{
    // A size at which "x" measures 50, in a box 200 wide: right starts 150 in,
    // centre 75; every alignment value but left and centre is right.
    const float size = 48.0f * 50.0f / hudGlyphOf(U'x').advance;
    ASSERT_NEAR(hudTestFont().measure("x", size), 50.0f, 1e-3f);
    // The left-aligned x serves as origin; subtracting it removes the text position and the
    // glyph's own offset, so that only the shift from alignment remains.
    const float left = hudLayoutOf(hudTextCanvas("x", size, HudCanvas::Align::Left, 200.0f))[0].position.x;
    struct Case {
        HudCanvas::Align align;
        float offset;
    };
    for (const Case& c : {Case{HudCanvas::Align::Center, 75.0f}, Case{HudCanvas::Align::Right, 150.0f},
                          Case{static_cast<HudCanvas::Align>(7), 150.0f}}) {
        SCOPED_TRACE(static_cast<int>(c.align));
        const std::vector<HudVertex> vertices = hudLayoutOf(hudTextCanvas("x", size, c.align, 200.0f));
        ASSERT_EQ(vertices.size(), 6u);
        EXPECT_NEAR(vertices[0].position.x - left, c.offset, 1e-3f);
    }

    // Each line of a right-aligned text ends at the box's end: "xx" starts one
    // advance further left than "x" below it.
    const std::vector<HudVertex> lines = hudLayoutOf(hudTextCanvas("xx\nx", size, HudCanvas::Align::Right, 200.0f));
    // Three glyphs: vertices 0 and 6 start the two of the upper line, vertex 12 the one below.
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_NEAR(lines[12].position.x - lines[0].position.x, 50.0f, 1e-3f);
    // The last "x" of the upper line stands straight above the lower one, as both end at the same
    // right edge.
    EXPECT_NEAR(lines[12].position.x - lines[6].position.x, 0.0f, 1e-3f);
}

TEST(HudFontTest, StartsEachLineLower)
{
    const std::vector<HudVertex> vertices = hudLayoutOf(hudTextCanvas("A\n\nA", 30.0f));
    ASSERT_EQ(vertices.size(), 12u);
    // A line feed returns the pen to the start of the line.
    EXPECT_FLOAT_EQ(vertices[6].position.x, vertices[0].position.x);
    // The empty line counts as well: two steps of 1.2 times the size, 2 * 30 * 1.2 = 72.
    EXPECT_NEAR(vertices[6].position.y - vertices[0].position.y, 2.0f * 30.0f * 1.2f, 1e-3f);
}

TEST(HudFontTest, KeepsSubmissionOrderAcrossRectanglesAndTexts)
{
    HudCanvas canvas;
    canvas.addRect({1.0f, 2.0f}, {3.0f, 4.0f}, {1.0f, 0.0f, 0.0f, 1.0f});
    canvas.addText({0.0f, 0.0f}, 48.0f, {0.0f, 1.0f, 0.0f, 1.0f}, "I", HudCanvas::Align::Left, 0.0f);
    canvas.addRect({5.0f, 6.0f}, {1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f});
    const std::vector<HudVertex> vertices = hudLayoutOf(canvas);
    // The canvas keeps rectangles and texts in separate lists, so layout has to merge them by
    // their order: rectangle, "I", rectangle, six vertices each.
    ASSERT_EQ(vertices.size(), 18u);
    // The first rectangle's corners, solid colour.
    const std::vector<glm::vec2> corners{{1, 2}, {4, 2}, {4, 6}, {1, 2}, {4, 6}, {1, 6}};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(vertices[i].position, corners[i]);
        // A texture coordinate of -1 marks a solid quad. Glyph quads have coordinates from 0
        // upwards, so the sign tells the two apart, as the check on vertex 6 confirms.
        EXPECT_EQ(vertices[i].uv, glm::vec2(-1.0f));
        EXPECT_EQ(vertices[i].color, canvas.rects[0].color);
    }
    EXPECT_EQ(vertices[6].color, canvas.texts[0].color);
    EXPECT_GE(vertices[6].uv.x, 0.0f);
    EXPECT_EQ(vertices[12].color, canvas.rects[1].color);

    // Equal orders put the rectangle first.
    HudCanvas tied;
    // Filled in by hand to give both items order 3, which the add calls would not do. The text
    // goes in first, so the rectangle's place cannot come from the order of insertion.
    tied.texts.push_back({{0.0f, 0.0f}, 48.0f, glm::vec4(1.0f), "I", 3, HudCanvas::Align::Left, 0.0f});
    tied.rects.push_back({{0.0f, 0.0f}, {1.0f, 1.0f}, glm::vec4(1.0f), 3});
    EXPECT_EQ(hudLayoutOf(tied)[0].uv, glm::vec2(-1.0f));
}

TEST(HudFontTest, ScalesTheCanvasToTheFrame)
{
    HudCanvas canvas;
    canvas.addRect({100.0f, 50.0f}, {10.0f, 20.0f}, glm::vec4(1.0f));
    const std::vector<HudVertex> doubled = hudFrameVertices(hudTestFont(), canvas, 2560, 1440);
    ASSERT_EQ(doubled.size(), 6u);
    // A factor of 2 at 2560 x 1440 means the canvas has a reference size of 1280 x 720 unless told
    // otherwise.
    EXPECT_EQ(doubled[0].position, glm::vec2(200.0f, 100.0f));
    // Vertex 2 is the opposite corner, (110, 70) before scaling, so the size is scaled along with
    // the position.
    EXPECT_EQ(doubled[2].position, glm::vec2(220.0f, 140.0f));

    // A reference width of 0 (or less) is taken as 1.
    canvas.width = 0.0f;
    canvas.height = -5.0f;
    const std::vector<HudVertex> degenerate = hudFrameVertices(hudTestFont(), canvas, 64, 32);
    // With both reference sizes taken as 1, the factors are the frame's own 64 and 32, giving
    // (6400, 1600) and not a division by zero or a mirrored canvas.
    EXPECT_EQ(degenerate[0].position, glm::vec2(100.0f * 64.0f, 50.0f * 32.0f));
}

TEST(HudFontTest, LaysOutArbitraryBytesWithinBounds)
{
    // Script text is untrusted: any bytes lay out, at most one quad per byte.
    std::mt19937 random(56);
    // Drawn as int and cast later, since the standard does not allow character types for this
    // distribution. The generator's fixed seed makes a failing run repeatable.
    std::uniform_int_distribution<int> byte(0, 255);
    for (int run = 0; run < 200; ++run) {
        // Lengths run from 0 to 36, so the empty string is included.
        std::string text(static_cast<std::size_t>(run % 37), '\0');
        for (char& c : text) {
            c = static_cast<char>(byte(random));
        }
        // 37 and 3 share no factor, so 200 runs meet each pairing of length and alignment value at
        // least once.
        HudCanvas canvas = hudTextCanvas(text, 20.0f, static_cast<HudCanvas::Align>(run % 3), 300.0f);
        const std::vector<HudVertex> vertices = hudLayoutOf(canvas);
        // Each decoding step consumes at least one byte and yields at most one quad of six
        // vertices. Spaces, line feeds and longer sequences only lower the count.
        ASSERT_LE(vertices.size(), 6 * text.size());
        for (const HudVertex& v : vertices) {
            ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y));
        }
    }
}

} // namespace
} // namespace orvane::render
