#pragma once
// The font baker: renders the glyphs of an outline font file (through
// FreeType) into one texture and describes them in a glyph file, a material
// and a metrics file, as the engine's bitmap fonts read them.
//
// Units: a glyph's quad is as high as the font's size, which is the baked
// cell height in pixels (ascender + descender), so at scale 1 one GUI unit is
// one texel. Each glyph's cell is its ink width by the cell height, with the
// baseline at the ascender; the x offset is the horizontal bearing and the
// advance the rounded pen advance, both in pixels.
#include "tools/fonts/FontFiles.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace VelkorTools {

struct BakeOptions {
    std::string fontPath;    // outline font file (TrueType, OpenType, ...)
    uint32_t pixelSize = 16; // nominal size (em) in pixels
    uint32_t version = 301;  // 300 or 301 (both carry kerning)
    uint32_t padding = 1;    // empty texels around every cell
    uint32_t maxTexture = 2048;
    float virtualSize = 0.0f; // written to font.xml when above 0
    // Inclusive ranges of UTF-16 codes to bake; codes the font lacks are left out.
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
};

// ASCII, Latin-1 and the extra letters and signs of Windows-1252.
std::vector<std::pair<uint32_t, uint32_t>> DefaultCharacterRanges();
// "32-126,160-255,0x2026": decimal or 0x-hexadecimal codes and ranges.
// Throws std::invalid_argument on a malformed list or a code above 0xFFFF.
std::vector<std::pair<uint32_t, uint32_t>> ParseCharacterRanges(const std::string& text);

struct BakedFont {
    FntFile fnt;
    uint32_t textureWidth = 0;
    uint32_t textureHeight = 0;
    std::vector<uint8_t> rgba; // white texels, alpha = coverage; rows top-down
    FontMetricsXml metrics;
};

// Throws std::runtime_error when the font cannot be loaded or the glyphs do
// not fit the largest texture.
BakedFont BakeFont(const BakeOptions& options);

// Writes "font.fnt", "font.png", "font.srf" (alpha-blended, clamped, one
// layer "font") and "font.xml" into `folder`.
void WriteFontFolder(const BakedFont& font, const std::string& folder);

} // namespace VelkorTools
