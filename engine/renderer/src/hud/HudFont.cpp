/*
 * Turns HUD texts and rectangles into coloured quads and measures text, from the glyph boxes and
 * advances filled in at construction. layout merges the canvas's two lists and takes each text
 * through decodeUtf8, glyph and appendHudQuad, with a call to measure for every line that is not
 * left-aligned. measure and layout must advance the pen by the same rule, or aligned lines would
 * drift from their box.
 */
#include "hud/HudFont.h"

#include <algorithm>

#include <orvane/runtime/HudCanvas.h>

#include "hud/HudQuad.h"
#include "hud/Utf8Decode.h"

namespace orvane::render {
namespace {

constexpr char32_t kHudQuestionMark = U'?';
constexpr char32_t kHudNoBreakSpace = 0xA0;
// Glyph quads narrower than this (in 48-pixel units) carry no visible coverage.
constexpr float kHudMinimumGlyphWidth = 0.01f;

// The line that starts at `begin`: up to the next line feed or the end.
std::string_view hudLineAt(std::string_view text, std::size_t begin)
{
    const std::size_t end = text.find('\n', begin);
    // After a trailing line feed `begin` equals the text's size, for which substr gives an empty
    // line.
    return text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

} // namespace

const HudFont::Glyph* HudFont::glyph(char32_t codePoint) const
{
    // The two ranges back to back: U+0020..U+007E, then U+00A0..U+017F from glyph 95.
    std::size_t index = 0;
    if (codePoint >= 0x20 && codePoint <= 0x7E) {
        index = codePoint - 0x20;
    } else if (codePoint >= 0xA0 && codePoint <= 0x17F) {
        // U+00E9 becomes 95 + 0x49 = glyph 168.
        index = 95 + (codePoint - 0xA0);
    } else {
        index = kHudQuestionMark - 0x20;
    }
    // Null means that the glyph list is empty because packing never started. Callers then skip the
    // character without moving the pen.
    return index < glyphs_.size() ? &glyphs_[index] : nullptr;
}

float HudFont::measure(std::string_view text, float size) const
{
    const float scale = size / kPixelHeight;
    float widest = 0.0f;
    float width = 0.0f;
    for (std::size_t offset = 0; offset < text.size();) {
        const char32_t codePoint = decodeUtf8(text, offset);
        if (codePoint == U'\n') {
            widest = std::max(widest, width);
            width = 0.0f;
        } else if (const Glyph* g = glyph(codePoint)) {
            width += g->advance * scale;
        }
    }
    // The last line has no line feed to close it, so it is compared here.
    return std::max(widest, width);
}

void HudFont::layout(const HudCanvas& canvas, std::vector<HudVertex>& vertices) const
{
    const auto appendText = [&](const HudCanvas::Text& item) {
        const float scale = item.size / kPixelHeight;
        const std::string_view text = item.text;
        const auto lineStart = [&](std::size_t begin) {
            if (item.align == HudCanvas::Align::Left) {
                return item.position.x;
            }
            const float share = item.align == HudCanvas::Align::Center ? 0.5f : 1.0f;
            return item.position.x + (item.width - measure(hudLineAt(text, begin), item.size)) * share;
        };
        float baseline = item.position.y + ascent_ * scale;
        float pen = lineStart(0);
        for (std::size_t offset = 0; offset < text.size();) {
            const char32_t codePoint = decodeUtf8(text, offset);
            if (codePoint == U'\n') {
                baseline += item.size * kLineSpacing;
                // decodeUtf8 has already moved offset past the line feed, so it is the first byte
                // of the new line.
                pen = lineStart(offset);
                continue;
            }
            const Glyph* g = glyph(codePoint);
            if (g == nullptr) {
                continue;
            }
            // The width test uses unscaled offsets, so whether a glyph is drawn does not depend on
            // the text size.
            const bool blank = codePoint == U' ' || codePoint == kHudNoBreakSpace || g->atlasX0 >= g->atlasX1 ||
                               g->offsetX1 - g->offsetX0 < kHudMinimumGlyphWidth;
            if (!blank) {
                const float atlasScale = 1.0f / static_cast<float>(kAtlasSize);
                appendHudQuad(vertices, {pen + g->offsetX0 * scale, baseline + g->offsetY0 * scale},
                              {pen + g->offsetX1 * scale, baseline + g->offsetY1 * scale},
                              glm::vec2(g->atlasX0, g->atlasY0) * atlasScale,
                              glm::vec2(g->atlasX1, g->atlasY1) * atlasScale, item.color);
            }
            pen += g->advance * scale;
        }
    };

    // Both lists are in draw order; merge them, a rectangle first on equal orders.
    std::size_t rect = 0;
    std::size_t text = 0;
    while (rect < canvas.rects.size() || text < canvas.texts.size()) {
        // The end-of-texts test must come before the order comparison, which would otherwise read
        // past the list. The else branch is reached only while a text remains.
        if (rect < canvas.rects.size() &&
            (text == canvas.texts.size() || canvas.texts[text].order >= canvas.rects[rect].order)) {
            const HudCanvas::Rect& r = canvas.rects[rect++];
            appendHudQuad(vertices, r.position, r.position + r.size, kSolidColorUv, kSolidColorUv, r.color);
        } else {
            appendText(canvas.texts[text++]);
        }
    }
}

} // namespace orvane::render
