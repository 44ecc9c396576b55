// HudFont's construction: stb_truetype packs the glyphs of the embedded font into the
// coverage atlas. stb's implementation is compiled here with static linkage, so none
// of its names leave this file.

#include "hud/HudFont.h"

#include <array>

#include <orvane/core/Log.h>

#include "hud/HudFontData.h"

#define STBRP_STATIC
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace orvane::render {
namespace {

// A run of consecutive code points packed by one call. The first run's count of 95 is also the
// offset that HudFont::glyph adds for the second run, so the two must change together.
struct GlyphRange {
    int first;
    int count;
};

// U+0020..U+007E, then U+00A0..U+017F.
constexpr std::array<GlyphRange, 2> kHudGlyphRanges{{{0x20, 95}, {0xA0, 224}}};
constexpr int kHudAtlasPadding = 1;
// Doubles the rasterised resolution on both axes. Atlas boxes grow with it, while the quad offsets
// and advances stay in 48-pixel units.
constexpr unsigned kHudOversampling = 2;

} // namespace

HudFont::HudFont() : atlas_(static_cast<std::size_t>(kAtlasSize) * kAtlasSize, 0)
{
    const std::span<const unsigned char> font = hudFontData();
    const int size = static_cast<int>(kAtlasSize);
    stbtt_pack_context packing;
    if (stbtt_PackBegin(&packing, atlas_.data(), size, size, size, kHudAtlasPadding, nullptr) == 0) {
        log::error("Renderer", "could not start packing the HUD font");
        return;
    }
    stbtt_PackSetOversampling(&packing, kHudOversampling, kHudOversampling);
    // With 0, a code point the font lacks gets the font's missing-glyph shape instead of being
    // left out.
    stbtt_PackSetSkipMissingCodepoints(&packing, 0);
    for (const GlyphRange& range : kHudGlyphRanges) {
        // The slots start zeroed and are all appended below, even after a partial failure, so
        // glyph indices never shift.
        std::vector<stbtt_packedchar> packed(static_cast<std::size_t>(range.count));
        if (stbtt_PackFontRange(&packing, font.data(), 0, kPixelHeight, range.first, range.count, packed.data()) == 0) {
            log::warn("Renderer", "the HUD font atlas holds only part of the glyphs from U+{:04X}", range.first);
        }
        for (const stbtt_packedchar& p : packed) {
            glyphs_.push_back(Glyph{static_cast<float>(p.x0), static_cast<float>(p.y0), static_cast<float>(p.x1),
                                    static_cast<float>(p.y1), p.xoff, p.yoff, p.xoff2, p.yoff2, p.xadvance});
        }
    }
    // Frees the packer's working memory; the pixels stay in atlas_.
    stbtt_PackEnd(&packing);

    stbtt_fontinfo info;
    if (stbtt_InitFont(&info, font.data(), stbtt_GetFontOffsetForIndex(font.data(), 0)) != 0) {
        int fontAscent = 0;
        int fontDescent = 0;
        int lineGap = 0;
        stbtt_GetFontVMetrics(&info, &fontAscent, &fontDescent, &lineGap);
        // The descent is normally negative, so the difference is the full height. An ascent of
        // 1900 and a descent of -500 give 48 / 2400 * 1900 = 38 pixels.
        if (fontAscent != fontDescent) {
            ascent_ = kPixelHeight / static_cast<float>(fontAscent - fontDescent) * static_cast<float>(fontAscent);
        }
    }
}

} // namespace orvane::render
