#pragma once
// Writers of the files a GUI font is made of: the glyph file ".fnt", the
// material ".srf" the glyphs are drawn with, the glyph texture as PNG and the
// metrics "font.xml". Used by the font baker, the content build and tests.
#include "tools/materials/MaterialWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VelkorTools {

// One record of the glyph file. Texture coordinates have v = 0 at the bottom
// of the picture; (u, v) is the glyph's lower-left corner.
struct FntGlyph {
    uint16_t code = 0;
    float u = 0.0f;
    float v = 0.0f;
    float uvWidth = 0.0f;
    float uvHeight = 0.0f;
    float aspect = 0.0f;  // glyph width / glyph height
    float xOffset = 0.0f; // horizontal bearing, in pixels of the baked size
    uint32_t word1 = 0;   // kept by readers, used by nothing: we store the
    uint32_t word2 = 0;   // glyph's ink width and height in pixels
    int32_t advance = 0;  // pen advance, in pixels of the baked size
    bool typeable = true; // stored by version 202 only
};

struct FntKerningPair {
    uint16_t first = 0;
    uint16_t second = 0;
    int32_t value = 0;
};

// The eight informational metric words of the trailer (versions 300 and 301).
struct FntMetrics {
    uint32_t a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, h = 0;
};

struct FntFile {
    uint32_t version = 301; // 202, 203, 300 or 301
    std::vector<FntGlyph> glyphs;
    std::vector<FntKerningPair> kerning;
    FntMetrics metrics;
};

// Whether a kerning pair can be stored in a version-300 file, whose keys are
// two bytes widened as signed values: codes 1 to 0x7F and 0xFF80 to 0xFFFF.
bool FitsVersion300Key(uint16_t code);

// The bytes of a glyph file. Version 300 keeps only the pairs whose codes fit
// its keys (see above); version 202 and 203 files have no kerning or trailer.
// Throws std::invalid_argument for another version or more glyphs or pairs
// than the format can count.
std::string WriteFnt(const FntFile& font);

// The material the glyphs are drawn with, in the records of the material
// writer.
using SrfLayer = tools::materials::LayerRecord;
using SrfMaterial = tools::materials::MaterialRecord;

// The bytes of a version-302 material file. Throws std::invalid_argument for
// a texture name that cannot be stored (longer than 254 bytes, or holding a
// zero byte).
std::string WriteSrf(const SrfMaterial& material);

// An 8-bit RGBA PNG of `rgba` (rows top-down, as PNG stores them). Throws
// std::runtime_error when the encoder fails.
std::string WritePngRgba(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height);

// Metrics of "font.xml"; a virtual size of 0 is left out of the file.
struct FontMetricsXml {
    float size = 10.0f;
    float virtualSize = 0.0f;
    float space = 1.0f;
    float shiftRatio = 1.0f;
    float lineSpacing = 1.2f;
};
std::string WriteFontXml(const FontMetricsXml& metrics);

// Writes `bytes` to `path`, creating missing folders; throws
// std::runtime_error on failure.
void WriteWholeFile(const std::string& path, const std::string& bytes);

} // namespace VelkorTools
