#pragma once

// The bytes of the HUD's TrueType font (DejaVu Sans), compiled into the library by
// the build; nothing is read from disk.

#include <span>

namespace orvane::render {

std::span<const unsigned char> hudFontData();

} // namespace orvane::render
