#pragma once

// The HUD's font and its layout of a HUD canvas into 2D vertices.
//
// Construction rasterises the embedded font (DejaVu Sans) once into a 1024 x 1024
// one-channel coverage atlas at a pixel height of 48, oversampled 2 x 2 with a gap of
// one pixel between glyph boxes: the printable ASCII range U+0020..U+007E (glyphs 0
// to 94), then U+00A0..U+017F (glyphs 95 to 318). Every other code point, U+FFFD for
// broken UTF-8 included, uses the question mark. Text is decoded as in Utf8Decode.h.
//
// layout appends the canvas's rectangles and texts in draw order (a rectangle before
// a text of the same order), six vertices (two triangles) per rectangle and per drawn
// glyph, positions in canvas units. Texts: the text size scales the 48-pixel glyphs;
// the first baseline is the ascent below the position; a line feed moves down by
// 1.2 x size; left-aligned lines start at the position, centred ones at
// (box width - line width) / 2 after it, right-aligned ones (any alignment but left
// and centre) at box width - line width after it. Spaces and no-break spaces only
// advance the pen, as do glyphs without coverage. No kerning.
//
// Never fails for the embedded font; const after construction, so layout and measure
// may run on several threads at once.

#include <cstdint>
#include <string_view>
#include <vector>

#include <orvane/frame/HudVertex.h>
#include <orvane/renderer/Export.h>

namespace orvane {
struct HudCanvas;
}

namespace orvane::render {

class ORVANE_RENDERER_API HudFont {
public:
    // One packed glyph at the rasterised size of 48 pixels; y grows downwards.
    struct Glyph {
        float atlasX0 = 0.0f; // the glyph's box in the atlas, in pixels
        float atlasY0 = 0.0f;
        float atlasX1 = 0.0f;
        float atlasY1 = 0.0f;
        float offsetX0 = 0.0f; // the quad relative to the pen on the baseline
        float offsetY0 = 0.0f;
        float offsetX1 = 0.0f;
        float offsetY1 = 0.0f;
        float advance = 0.0f; // horizontal pen advance
    };

    static constexpr std::uint32_t kAtlasSize = 1024;
    static constexpr float kPixelHeight = 48.0f;
    static constexpr float kLineSpacing = 1.2f; // line height per text size

    HudFont();

    const std::vector<std::uint8_t>& atlas() const { return atlas_; }
    std::uint32_t atlasWidth() const { return kAtlasSize; }
    std::uint32_t atlasHeight() const { return kAtlasSize; }
    // Glyphs in range order, 319 of them.
    const std::vector<Glyph>& glyphs() const { return glyphs_; }
    // From the top of a line to its baseline at 48 pixels.
    float ascent() const { return ascent_; }

    void layout(const HudCanvas& canvas, std::vector<HudVertex>& vertices) const;
    // The width of the widest line of `text` at text size `size`; 0 for an empty text.
    float measure(std::string_view text, float size) const;

private:
    // The glyph of a code point, or the question mark's.
    const Glyph* glyph(char32_t codePoint) const;

    std::vector<std::uint8_t> atlas_;
    std::vector<Glyph> glyphs_;
    float ascent_ = 0.0f;
};

} // namespace orvane::render
