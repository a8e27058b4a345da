/*
 * Turns an outline font into one texture of glyph cells plus the tables needed to draw text with
 * it. BakeFont renders each wanted character to a coverage bitmap, lets PackCells try texture
 * sizes until all cells fit, then copies the coverage into the alpha channel and derives the glyph
 * records from the same cell positions. Kerning, which needs the face still open, and the
 * font-wide metrics come last. WriteFontFolder then saves the finished bake as four files.
 */
#include "tools/fonts/FontBaker.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <stdexcept>

namespace VelkorTools {

namespace {

// Owns the library and the face for the length of one bake.
class FreeTypeFace {
public:
    // A constructor that throws gets no destructor call, so each failing step here releases what
    // the earlier ones acquired.
    FreeTypeFace(const std::string& path, uint32_t pixelSize)
    {
        if (FT_Init_FreeType(&library) != 0)
            throw std::runtime_error("FreeType cannot be initialised");
        // Face index 0 takes the first font when the file is a collection.
        if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
            FT_Done_FreeType(library);
            throw std::runtime_error("cannot load the font '" + path + "'");
        }
        if (FT_Set_Pixel_Sizes(face, 0, pixelSize) != 0) {
            FT_Done_Face(face);
            FT_Done_FreeType(library);
            throw std::runtime_error("the font '" + path + "' has no size " + std::to_string(pixelSize));
        }
    }
    // FT_Done_FreeType also destroys the faces that belong to the library, so the face must go
    // first.
    ~FreeTypeFace()
    {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    // A copy would hold the same two handles and release them a second time.
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// Holds a glyph's own copy of its pixels, because the face has a single glyph slot that the next
// load overwrites. The glyph index is kept beside the code since kerning is looked up by index but
// stored by code.
struct RenderedGlyph {
    uint16_t code = 0;
    FT_UInt index = 0;
    int32_t left = 0;
    // Height of the top bitmap row above the baseline, positive upwards.
    int32_t top = 0;
    uint32_t width = 0;
    uint32_t rows = 0;
    int32_t advance = 0;
    std::vector<uint8_t> coverage; // width x rows, top-down
    uint32_t x = 0;                // cell position in the texture (top-down)
    uint32_t y = 0;
};

// FreeType's 26.6 values count 64ths of a pixel. Halves round away from zero: 96 is 1.5 pixels and
// gives 2, -96 gives -2.
int32_t RoundedPixels(FT_Pos value26_6) { return static_cast<int32_t>(std::lround(double(value26_6) / 64.0)); }

uint32_t ParseCode(const std::string& text)
{
    if (text.empty())
        throw std::invalid_argument("empty character code");
    char* end = nullptr;
    // Base 0 lets the prefix choose: "0x20" is hexadecimal, "32" decimal, and a leading zero means
    // octal, so "010" is 8.
    unsigned long value = std::strtoul(text.c_str(), &end, 0);
    // The end pointer stops at the first character that is no digit, which catches both "12x" and
    // text without any number. Signs are tested separately because strtoul accepts them and wraps
    // negative values.
    if (*end != '\0' || text[0] == '-' || text[0] == '+')
        throw std::invalid_argument("bad character code '" + text + "'");
    // Also catches numbers too long for the type, for which strtoul returns ULONG_MAX.
    if (value > 0xFFFF)
        throw std::invalid_argument("character code above 0xFFFF: '" + text + "'");
    return static_cast<uint32_t>(value);
}

// Places cells of equal height in rows, left to right. Returns false when
// they do not fit `width` x `height`.
bool PackCells(std::vector<RenderedGlyph>& glyphs, uint32_t cellHeight, uint32_t padding, uint32_t width,
               uint32_t height)
{
    // Padding surrounds each cell, so the inner areas of two neighbours lie 2 * padding texels
    // apart.
    const uint32_t rowHeight = cellHeight + 2 * padding;
    uint32_t x = 0;
    uint32_t y = 0;
    for (RenderedGlyph& glyph : glyphs) {
        const uint32_t cellWidth = glyph.width + 2 * padding;
        // Such a cell would not fit even an empty row, so wrapping could not help.
        if (cellWidth > width)
            return false;
        // With a width of 64 and cells of 22 including padding, two cells end at 44; the third
        // would reach 66 and starts the next row.
        if (x + cellWidth > width) {
            x = 0;
            y += rowHeight;
        }
        // Failing here leaves the earlier glyphs with positions for a size that was rejected. The
        // caller must not use them before a later call succeeds.
        if (y + rowHeight > height)
            return false;
        // The stored position is the corner of the cell proper, inside its padding.
        glyph.x = x + padding;
        glyph.y = y + padding;
        x += cellWidth;
    }
    return true;
}

} // namespace

std::vector<std::pair<uint32_t, uint32_t>> DefaultCharacterRanges()
{
    // Printable ASCII, Latin-1, and the letters and signs Windows-1252 puts at
    // 0x80 to 0x9F (Œ œ Š š Ž ž Ÿ ƒ ˆ ˜ – — ‘ ’ ‚ “ ” „ † ‡ • … ‰ ‹ › € ™).
    // clang-format off
    return {{32, 126},        {160, 255},       {0x152, 0x153}, {0x160, 0x161}, {0x178, 0x178},
            {0x17D, 0x17E},   {0x192, 0x192},   {0x2C6, 0x2C6}, {0x2DC, 0x2DC}, {0x2013, 0x2014},
            {0x2018, 0x201A}, {0x201C, 0x201E}, {0x2020, 0x2022}, {0x2026, 0x2026}, {0x2030, 0x2030},
            {0x2039, 0x203A}, {0x20AC, 0x20AC}, {0x2122, 0x2122}};
    // clang-format on
}

std::vector<std::pair<uint32_t, uint32_t>> ParseCharacterRanges(const std::string& text)
{
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    std::size_t start = 0;
    // The <= lets a trailing comma or an empty text produce one last empty item, which ParseCode
    // refuses, rather than being silently accepted.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // The dash of a range is searched after the first character so that
        // the item cannot start with it.
        std::size_t dash = item.find('-', 1);
        // Without a dash the length is npos and the whole item is parsed. "32-126" splits into 32
        // and 126, while "32-" fails on its empty second half.
        uint32_t first = ParseCode(item.substr(0, dash));
        uint32_t last = dash == std::string::npos ? first : ParseCode(item.substr(dash + 1));
        if (last < first)
            throw std::invalid_argument("reversed character range '" + item + "'");
        ranges.emplace_back(first, last);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return ranges;
}

BakedFont BakeFont(const BakeOptions& options)
{
    if (options.pixelSize == 0 || options.pixelSize > 512)
        throw std::runtime_error("pixel size must lie between 1 and 512");
    if (options.version != 300 && options.version != 301)
        throw std::runtime_error("the baker writes font versions 300 and 301");
    if (options.padding > 16)
        throw std::runtime_error("padding must not exceed 16");
    // Must outlive the kerning loop below; the face pointer taken from it is only borrowed.
    FreeTypeFace ft(options.fontPath, options.pixelSize);
    FT_Face face = ft.face;

    // Adding 63 before the shift rounds 64ths up to whole pixels: 909 (about 14.2 pixels) becomes
    // 972 >> 6 = 15.
    const int32_t ascender = std::max(0, static_cast<int32_t>((face->size->metrics.ascender + 63) >> 6));
    // FreeType gives the descender as negative below the baseline, so it is negated first: -288
    // becomes (288 + 63) >> 6 = 5.
    const int32_t descender = std::max(0, static_cast<int32_t>((-face->size->metrics.descender + 63) >> 6));
    // At least 1, because the aspect and the line spacing divide by it.
    const uint32_t cellHeight = static_cast<uint32_t>(std::max(1, ascender + descender));
    const int32_t lineHeight = std::max(1, RoundedPixels(face->size->metrics.height));

    // The set drops codes repeated by overlapping ranges and yields them in ascending order, which
    // the glyph records and kerning pairs inherit.
    std::set<uint32_t> codes;
    const auto ranges = options.ranges.empty() ? DefaultCharacterRanges() : options.ranges;
    // The 0xFFFF bound keeps the later narrowing to 16 bits lossless and ends the loop even if a
    // range reaches the largest uint32_t.
    for (const auto& [first, last] : ranges)
        for (uint32_t code = first; code <= last && code <= 0xFFFF; ++code)
            codes.insert(code);

    std::vector<RenderedGlyph> glyphs;
    int32_t spaceAdvance = -1;
    for (uint32_t code : codes) {
        FT_UInt index = FT_Get_Char_Index(face, code);
        // Index 0 is the font's missing-glyph symbol; skipping it avoids baking the same box for
        // each absent character.
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // The copy below assumes one byte of coverage per pixel. Empty bitmaps pass whatever their
        // mode, so that a space keeps its record and advance.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows != 0 && bitmap.width != 0)
            continue;
        RenderedGlyph glyph;
        glyph.code = static_cast<uint16_t>(code);
        glyph.index = index;
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.width = bitmap.width;
        glyph.rows = bitmap.rows;
        glyph.advance = RoundedPixels(slot->advance.x);
        glyph.coverage.resize(std::size_t(glyph.width) * glyph.rows);
        for (uint32_t row = 0; row < glyph.rows; ++row) {
            // Pitch is the byte distance between rows and may exceed the width, so just width
            // bytes are copied from each. A negative pitch means the buffer begins with the bottom
            // row; the second form then counts from the end to keep coverage top-down.
            const unsigned char* source = bitmap.pitch >= 0
                                              ? bitmap.buffer + std::ptrdiff_t(row) * bitmap.pitch
                                              : bitmap.buffer + std::ptrdiff_t(bitmap.rows - 1 - row) * -bitmap.pitch;
            std::copy(source, source + glyph.width, glyph.coverage.begin() + std::ptrdiff_t(row) * glyph.width);
        }
        if (code == 32)
            spaceAdvance = glyph.advance;
        glyphs.push_back(std::move(glyph));
    }
    // Still negative when the font gave no usable space; a third of the nominal size stands in, 5
    // pixels for a size of 16.
    if (spaceAdvance < 0)
        spaceAdvance = static_cast<int32_t>(options.pixelSize / 3);

    // The smallest power-of-two texture, no taller than wide, that holds
    // every cell.
    uint32_t width = 0;
    uint32_t height = 0;
    // Each width tries heights from a quarter of it up to a square, so 128 tries 32, 64 and 128.
    // An empty glyph list fits the first size, 16 x 16.
    for (uint32_t w = 16; w <= options.maxTexture && width == 0; w *= 2)
        for (uint32_t h = std::max<uint32_t>(16, w / 4); h <= w; h *= 2)
            if (PackCells(glyphs, cellHeight, options.padding, w, h)) {
                // The glyphs now hold the positions of this successful call, so PackCells must not
                // run again before they are drawn.
                width = w;
                height = h;
                break;
            }
    if (width == 0)
        throw std::runtime_error("the glyphs do not fit a texture of " + std::to_string(options.maxTexture) +
                                 " texels");

    BakedFont baked;
    baked.textureWidth = width;
    baked.textureHeight = height;
    // Colour stays white even where alpha is 0, so texture filtering at a glyph's edge does not
    // blend in a dark fringe.
    baked.rgba.assign(std::size_t(width) * height * 4, 255);
    for (std::size_t i = 3; i < baked.rgba.size(); i += 4)
        baked.rgba[i] = 0;

    baked.fnt.version = options.version;
    for (const RenderedGlyph& glyph : glyphs) {
        // Bitmap row r lies (ascender - top + r) rows below the cell's top;
        // whatever falls outside the cell is cut.
        for (uint32_t row = 0; row < glyph.rows; ++row) {
            // With an ascender of 15 and a top of 12, row 0 lands on cell row 3; a top of 17 gives
            // -2 and that row is cut.
            const int32_t cellRow = ascender - glyph.top + static_cast<int32_t>(row);
            if (cellRow < 0 || cellRow >= static_cast<int32_t>(cellHeight))
                continue;
            // Ink starts at the cell's left edge; the bearing is not drawn in but recorded as
            // xOffset.
            uint8_t* target = baked.rgba.data() + (std::size_t(glyph.y + uint32_t(cellRow)) * width + glyph.x) * 4;
            for (uint32_t column = 0; column < glyph.width; ++column)
                target[column * 4 + 3] = glyph.coverage[std::size_t(row) * glyph.width + column];
        }
        FntGlyph record;
        record.code = glyph.code;
        record.u = float(glyph.x) / float(width);
        // v runs upwards from the image's bottom while y runs downwards, so this is the cell's
        // lower edge: y 1, cell height 20 and texture height 64 give 1 - 21/64 = 0.671875.
        record.v = 1.0f - float(glyph.y + cellHeight) / float(height);
        record.uvWidth = float(glyph.width) / float(width);
        record.uvHeight = float(cellHeight) / float(height);
        record.aspect = float(glyph.width) / float(cellHeight);
        record.xOffset = float(glyph.left);
        record.word1 = glyph.width;
        record.word2 = glyph.rows;
        record.advance = glyph.advance;
        baked.fnt.glyphs.push_back(record);
    }

    // Order matters in a pair, so each glyph is tried on both sides; the work grows with the
    // square of the glyph count.
    if (FT_HAS_KERNING(face)) {
        for (const RenderedGlyph& left : glyphs)
            for (const RenderedGlyph& right : glyphs) {
                FT_Vector delta{};
                if (FT_Get_Kerning(face, left.index, right.index, FT_KERNING_DEFAULT, &delta) != 0)
                    continue;
                const int32_t value = RoundedPixels(delta.x);
                // Pairs that round to no whole pixel are left out to keep the table small.
                if (value != 0)
                    baked.fnt.kerning.push_back({left.code, right.code, value});
            }
    }

    FntMetrics& m = baked.fnt.metrics;
    m.a = options.pixelSize;
    m.b = static_cast<uint32_t>(ascender);
    m.c = static_cast<uint32_t>(descender);
    m.d = cellHeight;
    m.e = width;
    m.f = height;
    m.g = options.padding;
    m.h = static_cast<uint32_t>(lineHeight);

    baked.metrics.size = float(cellHeight);
    baked.metrics.virtualSize = options.virtualSize;
    // A space moves the pen by twice this value plus one scale unit, as a
    // glyph moves it by its advance plus one.
    baked.metrics.space = float(spaceAdvance) / 2.0f;
    baked.metrics.shiftRatio = 1.0f;
    // Cells already span ascender to descender; lines never overlap them.
    baked.metrics.lineSpacing = std::max(1.0f, std::round(float(lineHeight) / float(cellHeight) * 1000.0f) / 1000.0f);
    return baked;
}

void WriteFontFolder(const BakedFont& font, const std::string& folder)
{
    SrfMaterial material;
    material.filtering = true;
    material.alphaBlend = true;
    material.blendSource = 4;      // source alpha
    material.blendDestination = 5; // one minus source alpha
    SrfLayer layer;
    // The base name shared with font.png below; renaming one means renaming the other.
    layer.textureName = "font";
    material.layers.push_back(layer);

    // Each write throws on failure, so files written before it stay in the folder.
    WriteWholeFile(folder + "/font.fnt", WriteFnt(font.fnt));
    WriteWholeFile(folder + "/font.png", WritePngRgba(font.rgba, font.textureWidth, font.textureHeight));
    WriteWholeFile(folder + "/font.srf", WriteSrf(material));
    WriteWholeFile(folder + "/font.xml", WriteFontXml(font.metrics));
}

} // namespace VelkorTools
