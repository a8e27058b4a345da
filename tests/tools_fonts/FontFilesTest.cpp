/*
 * Checks the font tools from both ends: hand-made fonts and materials are written and read back
 * field by field, and installed fonts are baked and their pictures examined. Glyph files go
 * through ParseFnt, which takes its bytes from Reader, while baked pictures go through the
 * engine's own PNG reader. The tests share no state, but they need files from outside: the baking
 * tests open fonts at fixed system paths, and the player-name test reads the content texts and the
 * game fonts already built.
 */
#include "tools/fonts/FontBaker.h"
#include "tools/fonts/FontFiles.h"

#include "engine/core/Helpers.h"
#include "engine/files/FileBinary.h"
#include "engine/images/Image.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

using namespace VelkorTools;

namespace {

// The baking checks rely on traits of these two faces: the first kerns "A" with "V", the second
// has one advance for its letters and no kerning.
const char* const DejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const DejaVuSansMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// A reader of the glyph file written from its published layout alone, so
// that the writer is checked against the format rather than against itself.
class Reader {
public:
    // Only a reference is kept, so the string must outlive the Reader; do not pass it a temporary.
    explicit Reader(const std::string& bytes) : data(bytes) {}
    uint8_t U8() { return static_cast<uint8_t>(Take(1)[0]); }
    uint16_t U16() { return static_cast<uint16_t>(Le(Take(2), 2)); }
    uint32_t U32() { return static_cast<uint32_t>(Le(Take(4), 4)); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    // The four bytes are taken as an integer first, then copied bit for bit into the float:
    // 0x3F800000 becomes 1.0. A cast would convert the number instead.
    float F32()
    {
        uint32_t bits = U32();
        float value = 0;
        std::memcpy(&value, &bits, 4);
        return value;
    }
    std::string Bytes(std::size_t n) { return std::string(Take(n), n); }
    std::size_t position = 0;
    const std::string& data;

private:
    // The field readers all come through here, so a file that is too short throws instead of
    // yielding stray bytes. The position moves only after the check has passed.
    const char* Take(std::size_t n)
    {
        if (position + n > data.size())
            throw std::out_of_range("read past the end");
        const char* at = data.data() + position;
        position += n;
        return at;
    }
    // Goes from the last byte to the first, so that the first ends up lowest: 34 12 gives 0x12,
    // then 0x1234. The cast to uint8_t keeps a byte such as 0xEF from being sign-extended over the
    // higher bits.
    static uint64_t Le(const char* p, int n)
    {
        uint64_t value = 0;
        for (int i = n - 1; i >= 0; --i)
            value = (value << 8) | static_cast<uint8_t>(p[i]);
        return value;
    }
};

// What ParseFnt found. Parts that a version does not store stay zero or empty: keyCount is filled
// for 300 only, wordCount for 301 only, valueCount and metricWords for both.
struct ParsedFont {
    uint32_t version = 0;
    std::vector<FntGlyph> glyphs;
    std::map<std::pair<uint16_t, uint16_t>, int32_t> kerning; // later pairs overwrite
    uint32_t keyCount = 0, valueCount = 0, wordCount = 0;
    std::vector<uint32_t> metricWords;
};

// Reads header, glyph records, kerning and metric words in file order, choosing the fields by the
// version just read. It returns a value, so it can only use EXPECT checks, which record a failure
// and carry on; ASSERT needs a void function.
ParsedFont ParseFnt(const std::string& bytes)
{
    Reader r(bytes);
    ParsedFont font;
    // The size at the front counts the whole file, its own four bytes included.
    EXPECT_EQ(r.U32(), bytes.size()) << "stored size";
    EXPECT_EQ(r.Bytes(5), "VEFNT");
    font.version = r.U32();
    const uint32_t count = r.U32();
    for (uint32_t i = 0; i < count; ++i) {
        const std::size_t start = r.position;
        FntGlyph glyph;
        glyph.code = r.U16();
        glyph.u = r.F32();
        glyph.v = r.F32();
        glyph.uvWidth = r.F32();
        glyph.uvHeight = r.F32();
        glyph.aspect = r.F32();
        // Versions 202 and 203 end the common part at aspect; these four fields, 16 bytes
        // together, come with 300.
        if (font.version >= 300) {
            glyph.xOffset = r.F32();
            glyph.word1 = r.U32();
            glyph.word2 = r.U32();
            glyph.advance = r.I32();
        }
        if (font.version == 202)
            glyph.typeable = r.U8() != 0;
        // The common part is 2 + 5 x 4 = 22 bytes; 202 adds one flag byte for 23, and 300 and 301
        // add 16 for 38.
        const std::size_t recordSize = font.version == 202   ? 23
                                       : font.version == 203 ? 22
                                                             : 38;
        EXPECT_EQ(r.position - start, recordSize);
        font.glyphs.push_back(glyph);
    }
    if (font.version == 300) {
        font.keyCount = r.U32();
        std::vector<std::string> keys;
        // The keys come first as one block and the values follow as another, so key i can be
        // matched with value i only after both are read. A key's count byte includes its closing
        // zero, which is cut off here.
        for (uint32_t i = 0; i < font.keyCount; ++i) {
            std::string text = r.Bytes(r.U8());
            keys.push_back(text.substr(0, text.find('\0')));
        }
        font.valueCount = r.U32();
        EXPECT_GE(font.valueCount, font.keyCount);
        std::vector<int32_t> values;
        for (uint32_t i = 0; i < font.valueCount; ++i)
            values.push_back(r.I32());
        for (uint32_t i = 0; i < font.keyCount; ++i) {
            EXPECT_EQ(keys[i].size(), 2u);
            // Bytes are signed and widened to 16 bits.
            auto widen = [](char c) { return static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(c))); };
            // The byte 0x80 comes back as 0xFF80, while 'A' stays 0x41. That is why SmallFont
            // names its high letter 0xFF80.
            font.kerning[{widen(keys[i][0]), widen(keys[i][1])}] = values[i];
        }
    } else if (font.version == 301) {
        // Here a pair takes two 32-bit words, one letter in the low half of each, so words 2i and
        // 2i + 1 belong to value i.
        font.wordCount = r.U32();
        std::vector<uint32_t> words;
        for (uint32_t i = 0; i < font.wordCount; ++i)
            words.push_back(r.U32());
        font.valueCount = r.U32();
        EXPECT_GE(font.wordCount, 2 * font.valueCount);
        for (uint32_t i = 0; i < font.valueCount; ++i)
            font.kerning[{uint16_t(words[2 * i] & 0xFFFF), uint16_t(words[2 * i + 1] & 0xFFFF)}] = r.I32();
    }
    // Kept as raw words, since the tests compare them as whole numbers.
    if (font.version >= 300)
        for (int i = 0; i < 8; ++i)
            font.metricWords.push_back(r.U32());
    EXPECT_EQ(r.position, bytes.size()) << "bytes left behind the last field";
    return font;
}

// A font with the edge cases of the formats: a glyph that is not typeable, the highest 16-bit
// code, a negative offset, and kerning pairs with letters beyond ASCII. The same content is used
// for each version, so a test can see what a version leaves out.
FntFile SmallFont(uint32_t version)
{
    FntFile font;
    font.version = version;
    FntGlyph a;
    a.code = 'A';
    a.u = 0.25f;
    a.v = 0.5f;
    a.uvWidth = 0.125f;
    a.uvHeight = 0.0625f;
    a.aspect = 0.75f;
    a.xOffset = -1.5f;
    a.word1 = 7;
    a.word2 = 9;
    a.advance = 12;
    FntGlyph space;
    space.code = ' ';
    space.advance = 5;
    space.typeable = false;
    FntGlyph high = a;
    high.code = 0xFFFF;
    font.glyphs = {a, space, high};
    // 0x100 fits no single byte, so that pair survives only in version 301; 0xFF80 is the widened
    // form of byte 0x80 and survives in both.
    font.kerning = {{'A', 'V', -2}, {0x100, 'A', 3}, {0xFF80, 'A', 4}, {'T', 'o', -1}};
    // Eight different values, so that two metrics written in the wrong order would show.
    font.metrics = {1, 2, 3, 4, 5, 6, 7, 8};
    return font;
}

// The engine's PNG reader over the written texture (rows bottom-up).
void ReadTexture(const std::string& png, VelkorEngine::Image& image)
{
    auto file = VelkorEngine::FileBinary::FromMemory(L"font.png", png.data(), png.size());
    ASSERT_TRUE(VelkorEngine::ReadPNG(*file, image, true));
    // AlphaAt steps four bytes a pixel, which holds only for 32-bit pictures.
    ASSERT_EQ(image.bits, 32u);
}

// Row 0 is the bottom of the picture, as ReadTexture loads it; alpha is the fourth byte of a
// pixel.
uint8_t AlphaAt(const VelkorEngine::Image& image, uint32_t x, uint32_t row)
{
    return image.Pixels()[(std::size_t(row) * image.width + x) * 4 + 3];
}

} // namespace

TEST(FontFiles, GlyphFileFollowsTheLayoutOfEveryVersion)
{
    for (uint32_t version : {202u, 203u, 300u, 301u}) {
        SCOPED_TRACE(version);
        const FntFile source = SmallFont(version);
        const std::string bytes = WriteFnt(source);
        const std::size_t record = version == 202   ? 23
                                   : version == 203 ? 22
                                                    : 38;
        // Version 300 has a count, three keys of four bytes (count byte, two letters, zero), a
        // count and three values: 32 bytes. Version 301 has a count, eight words, a count and four
        // values: 56 bytes.
        const std::size_t kerning = version == 300   ? 4 + 3 * 4 + 4 + 3 * 4
                                    : version == 301 ? 4 + 8 * 4 + 4 + 4 * 4
                                                     : 0;
        // The header is 17 bytes: size 4, mark 5, version 4, glyph count 4. The metrics add 32, so
        // version 203 comes to 83 bytes and version 300 to 195.
        EXPECT_EQ(bytes.size(), 17 + 3 * record + kerning + (version >= 300 ? 32 : 0));

        const ParsedFont parsed = ParseFnt(bytes);
        EXPECT_EQ(parsed.version, version);
        ASSERT_EQ(parsed.glyphs.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            const FntGlyph& in = source.glyphs[i];
            const FntGlyph& out = parsed.glyphs[i];
            EXPECT_EQ(out.code, in.code);
            EXPECT_EQ(out.u, in.u);
            EXPECT_EQ(out.v, in.v);
            EXPECT_EQ(out.uvWidth, in.uvWidth);
            EXPECT_EQ(out.uvHeight, in.uvHeight);
            EXPECT_EQ(out.aspect, in.aspect);
            // Older versions do not store these, so the parsed glyph would only show its defaults.
            if (version >= 300) {
                EXPECT_EQ(out.xOffset, in.xOffset);
                EXPECT_EQ(out.word1, in.word1);
                EXPECT_EQ(out.word2, in.word2);
                EXPECT_EQ(out.advance, in.advance);
            }
            if (version == 202) {
                EXPECT_EQ(out.typeable, in.typeable);
            }
        }
        using Pairs = std::map<std::pair<uint16_t, uint16_t>, int32_t>;
        if (version == 300) {
            // The pair with 0x100 has no two-byte key and is left out.
            EXPECT_EQ(parsed.kerning, (Pairs{{{'A', 'V'}, -2}, {{0xFF80, 'A'}, 4}, {{'T', 'o'}, -1}}));
            EXPECT_EQ(parsed.keyCount, 3u);
        } else if (version == 301) {
            EXPECT_EQ(parsed.kerning, (Pairs{{{'A', 'V'}, -2}, {{0x100, 'A'}, 3}, {{0xFF80, 'A'}, 4}, {{'T', 'o'}, -1}}));
            EXPECT_EQ(parsed.wordCount, 8u);
        } else {
            EXPECT_TRUE(parsed.kerning.empty());
        }
        if (version >= 300) {
            EXPECT_EQ(parsed.metricWords, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
        }
    }
    // 302 is the version of the material file below, but not one the glyph writer takes.
    EXPECT_THROW(WriteFnt(SmallFont(302)), std::invalid_argument);
}

TEST(FontFiles, MaterialFileBytes)
{
    SrfMaterial material;
    material.alphaBlend = true;
    material.blendSource = 4;
    material.blendDestination = 5;
    SrfLayer layer;
    layer.kind = 1;
    layer.columns = 2;
    layer.rows = 3;
    layer.frameCount = 6;
    layer.framesPerSecond = 12.5f;
    layer.wrap = 1;
    layer.mipMaps = true;
    layer.textureName = "font";
    material.layers = {layer};

    const std::string bytes = WriteSrf(material);
    // The order of the reads below is the layout under test; each one moves the reader on to the
    // next field.
    Reader r(bytes);
    EXPECT_EQ(r.U32(), bytes.size());
    EXPECT_EQ(r.Bytes(5), "VESRF");
    EXPECT_EQ(r.U32(), 302u);
    // Nothing above sets filtering, so this 1 is what the writer puts without being asked.
    EXPECT_EQ(r.U8(), 1); // filtering
    EXPECT_EQ(r.U8(), 1); // alpha blend
    EXPECT_EQ(r.U32(), 4u);
    EXPECT_EQ(r.U32(), 5u);
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U8(), 1);
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.U32(), 3u);
    EXPECT_EQ(r.U16(), 6u);
    EXPECT_EQ(r.F32(), 12.5f);
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U8(), 5u); // length counts the terminating zero
    EXPECT_EQ(r.Bytes(5), std::string("font", 5));
    EXPECT_EQ(r.position, bytes.size());

    // 255 letters and the closing zero make 256, one more than the count byte can hold; 254 is the
    // longest name.
    material.layers[0].textureName.assign(255, 'x');
    EXPECT_THROW(WriteSrf(material), std::invalid_argument);
}

TEST(FontFiles, CharacterRanges)
{
    using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;
    // Decimal and hexadecimal may be mixed, and a single code becomes a range with equal ends.
    EXPECT_EQ(ParseCharacterRanges("32-126,160-255,0x2026"), (Ranges{{32, 126}, {160, 255}, {0x2026, 0x2026}}));
    EXPECT_EQ(ParseCharacterRanges("0x41-0x5A"), (Ranges{{0x41, 0x5A}}));
    // In order: nothing at all, no number, an open end, an open start, a range running backwards,
    // a code beyond 16 bits, an empty item, and two dashes in one item.
    for (const char* bad : {"", "a", "5-", "-5", "9-3", "0x10000", "1,,2", "1-2-3"})
        EXPECT_THROW(ParseCharacterRanges(bad), std::invalid_argument) << bad;
}

TEST(FontBaker, BakedFontReadsBackWithGlyphsInTheTexture)
{
    for (uint32_t version : {300u, 301u}) {
        SCOPED_TRACE(version);
        BakeOptions options;
        options.fontPath = DejaVuSans;
        options.pixelSize = 20;
        options.version = version;
        const BakedFont baked = BakeFont(options);
        // The baked font is checked as read back from its bytes, so baker and writer are tested
        // together.
        const ParsedFont parsed = ParseFnt(WriteFnt(baked.fnt));

        // Glyphs: ascending unique codes, every default letter the font has.
        std::set<uint16_t> codes;
        uint16_t previous = 0;
        for (const FntGlyph& glyph : parsed.glyphs) {
            // Strictly greater rules out duplicates as well as disorder; the first glyph has
            // nothing before it to compare with.
            EXPECT_TRUE(codes.empty() || glyph.code > previous);
            previous = glyph.code;
            codes.insert(glyph.code);
        }
        for (uint16_t code : {uint16_t(' '), uint16_t('A'), uint16_t('~'), uint16_t(0xE9), uint16_t(0x20AC)})
            EXPECT_TRUE(codes.count(code)) << code;

        // Kerning: DejaVu Sans pulls "A" and "V" together; version 300 keeps
        // only pairs its two-byte keys can name.
        ASSERT_TRUE(parsed.kerning.count({'A', 'V'}));
        EXPECT_LT(parsed.kerning.at({'A', 'V'}), 0);
        for (const auto& [pair, value] : parsed.kerning) {
            EXPECT_NE(value, 0);
            if (version == 300) {
                EXPECT_TRUE(FitsVersion300Key(pair.first) && FitsVersion300Key(pair.second));
            }
        }
        if (version == 301) {
            bool wide = false;
            for (const auto& [pair, value] : parsed.kerning)
                wide = wide || pair.first > 0xFF || pair.second > 0xFF || pair.first >= 0x80;
            EXPECT_TRUE(wide) << "pairs beyond ASCII are kept";
        }

        // Texture: power-of-two sides; every glyph with ink has opaque texels
        // inside its box (v = 0 at the picture's bottom); nothing outside the
        // boxes is drawn.
        VelkorEngine::Image image;
        ReadTexture(WritePngRgba(baked.rgba, baked.textureWidth, baked.textureHeight), image);
        // A power of two shares no bit with the number below it: 256 & 255 is 0, while 384 & 383
        // is 256.
        EXPECT_EQ(image.width & (image.width - 1), 0u);
        EXPECT_EQ(image.height & (image.height - 1), 0u);
        // One flag a texel, set for the boxes of the glyphs in the first loop and read in the next
        // to find ink that lies outside them.
        std::vector<bool> covered(std::size_t(image.width) * image.height, false);
        for (const FntGlyph& glyph : parsed.glyphs) {
            // The file holds fractions of the texture's sides. Rounding, not truncation, recovers
            // the texel, as the product may fall a hair below the whole number.
            const uint32_t x0 = uint32_t(std::lround(glyph.u * float(image.width)));
            const uint32_t y0 = uint32_t(std::lround(glyph.v * float(image.height)));
            const uint32_t w = uint32_t(std::lround(glyph.uvWidth * float(image.width)));
            const uint32_t h = uint32_t(std::lround(glyph.uvHeight * float(image.height)));
            // These must stop the test: the loops below index the picture and the flags with the
            // box.
            ASSERT_LE(x0 + w, image.width);
            ASSERT_LE(y0 + h, image.height);
            EXPECT_FLOAT_EQ(float(h), baked.metrics.size) << "cells are as high as the font";
            EXPECT_FLOAT_EQ(glyph.aspect, float(w) / float(h));
            EXPECT_EQ(glyph.word1, w);
            uint32_t ink = 0;
            for (uint32_t row = y0; row < y0 + h; ++row)
                for (uint32_t x = x0; x < x0 + w; ++x) {
                    ink += AlphaAt(image, x, row) != 0;
                    covered[std::size_t(row) * image.width + x] = true;
                }
            if (glyph.code == ' ') {
                EXPECT_EQ(w, 0u);
            } else if (glyph.code == 'A' || glyph.code == 0xE9) {
                // More than an eighth of the box, so a stray texel does not pass for a letter: a
                // box of 16 x 24 needs over 48.
                EXPECT_GT(ink, w * h / 8) << glyph.code;
            }
            // 0xA0 is the no-break space and 0xAD the soft hyphen; both may have a width and yet
            // no ink.
            if (w > 0 && glyph.code != 0xA0 && glyph.code != 0xAD) {
                EXPECT_GT(ink, 0u) << glyph.code;
            }
        }
        for (uint32_t row = 0; row < image.height; ++row)
            for (uint32_t x = 0; x < image.width; ++x)
                if (!covered[std::size_t(row) * image.width + x]) {
                    // Stops at the first stray texel, which would otherwise bring a message for
                    // each one.
                    ASSERT_EQ(AlphaAt(image, x, row), 0) << x << "," << row;
                }

        // "A" stands on the baseline: its lowest ink row is the descender's
        // height above the cell's bottom (rows bottom-up).
        for (const FntGlyph& glyph : parsed.glyphs) {
            if (glyph.code != 'A')
                continue;
            const uint32_t x0 = uint32_t(std::lround(glyph.u * float(image.width)));
            const uint32_t y0 = uint32_t(std::lround(glyph.v * float(image.height)));
            // Means that no ink was found yet. The outer loop runs only while it holds, because
            // the break leaves just the inner one; if no row has ink, the value stays and the
            // comparison below fails.
            uint32_t lowest = ~0u;
            for (uint32_t row = y0; row < y0 + uint32_t(baked.metrics.size) && lowest == ~0u; ++row)
                for (uint32_t x = x0; x < x0 + glyph.word1; ++x)
                    if (AlphaAt(image, x, row) > 64) {
                        // Counted from the bottom of the cell: first ink five rows up gives 5.
                        // Texels with an alpha of 64 or less are passed over, so a faint smoothed
                        // edge does not count as the foot of the letter.
                        lowest = row - y0;
                        break;
                    }
            EXPECT_EQ(lowest, parsed.metricWords[2]) << "descender rows below the baseline";
        }
    }
}

TEST(FontBaker, TheSampleFontsCarryEveryLetterAPlayerNameMayHold)
{
    // The letters the texts let edit boxes take, and Latin-1 whole: a
    // letter without a glyph would be refused by the name boxes, so a name
    // typed with it could not be saved as typed.
    const std::string texts =
        testsupport::TempFolder::ReadFile(std::string(VELKOR_TEST_SOURCE_DIR) + "/content/data/texts/texts.xml");
    // The attribute is found by plain text search, not by an XML parser, so it must be written
    // exactly like this and its escapes stay undecoded.
    const std::string key = "<input_letters letters=\"";
    const std::size_t from = texts.find(key);
    ASSERT_NE(from, std::string::npos);
    const std::size_t start = from + key.size();
    std::wstring letters = VelkorEngine::Utf8ToWide(texts.substr(start, texts.find('"', start) - start));
    // Must come before the loop below, which adds this letter itself and would hide a list that
    // was cut out or decoded wrongly.
    ASSERT_NE(letters.find(L'\u00eb'), std::wstring::npos) << "the texts allow accented letters";
    for (wchar_t c = 0xA0; c <= 0xFF; ++c)
        letters.push_back(c);
    // The fonts of the menus (name boxes, player rows, the player's box and
    // its dialogs) and of the titles.
    for (const char* folder : {"main", "title"}) {
        SCOPED_TRACE(folder);
        const std::string path = std::string(VELKOR_TEST_BUILD_DIR) + "/game/data/fonts/" + folder + "/font.fnt";
        // ReadFile gives an empty string for a missing file, on which ParseFnt would throw without
        // saying what to build.
        ASSERT_TRUE(std::filesystem::exists(path)) << "build the content_fonts target";
        std::set<uint16_t> codes;
        // The loop holds on to a member of the temporary font, which keeps the whole font alive
        // until the loop ends.
        for (const FntGlyph& glyph : ParseFnt(testsupport::TempFolder::ReadFile(path)).glyphs)
            codes.insert(glyph.code);
        for (wchar_t c : letters) {
            if (c != L'&' && c != L';') { // the XML escape of the ampersand
                EXPECT_TRUE(codes.count(uint16_t(c))) << "U+" << std::hex << int(c);
            }
        }
    }
}

TEST(FontBaker, MonospaceFontHasEqualAdvancesAndNoKerning)
{
    BakeOptions options;
    options.fontPath = DejaVuSansMono;
    options.pixelSize = 14;
    options.ranges = ParseCharacterRanges("32-126");
    const BakedFont baked = BakeFont(options);
    // 32 to 126 with both ends counted: 126 - 32 + 1 = 95.
    ASSERT_EQ(baked.fnt.glyphs.size(), 95u);
    std::set<int32_t> advances;
    for (const FntGlyph& glyph : baked.fnt.glyphs)
        advances.insert(glyph.advance);
    ASSERT_EQ(advances.size(), 1u);
    EXPECT_TRUE(baked.fnt.kerning.empty());
    // A space moves the pen by 2 x space + 1, a glyph by advance + 1.
    EXPECT_FLOAT_EQ(2.0f * baked.metrics.space, float(*advances.begin()));
}

TEST(FontBaker, WritesTheFontFolderAndRefusesBadInput)
{
    testsupport::TempFolder folder;
    BakeOptions options;
    options.fontPath = DejaVuSans;
    options.pixelSize = 12;
    options.ranges = ParseCharacterRanges("65-70");
    // The test does not make the subfolder itself; WriteFontFolder has to.
    WriteFontFolder(BakeFont(options), folder.Path() + "/small");
    for (const char* name : {"font.fnt", "font.png", "font.srf", "font.xml"})
        EXPECT_TRUE(std::filesystem::is_regular_file(folder.File("small/") + name)) << name;
    const std::string xml = folder.Read("small/font.xml");
    EXPECT_NE(xml.find("<font size=\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("shift_ratio=\"1\""), std::string::npos) << xml;
    EXPECT_EQ(xml.find("virtual_size"), std::string::npos) << xml;
    // The material names its texture beside it, relative to its folder.
    const std::string srf = folder.Read("small/font.srf");
    // clang-format off
    EXPECT_EQ(srf.substr(srf.size() - 6), std::string("\x05" "font", 5) + '\0');
    // clang-format on

    options.fontPath = folder.File("small/font.xml"); // not a font
    // Each refusal below should have one cause only, so the option that was spoilt is put right
    // before the next is changed.
    EXPECT_THROW(BakeFont(options), std::runtime_error);
    options.fontPath = DejaVuSans;
    // A side of 16 texels has no room for the default letters at this size, and the baker must
    // refuse rather than leave some out.
    options.maxTexture = 16;
    options.ranges = DefaultCharacterRanges();
    EXPECT_THROW(BakeFont(options), std::runtime_error);
    options.maxTexture = 2048;
    // WriteFnt accepts version 203, but the baker does not make it.
    options.version = 203;
    EXPECT_THROW(BakeFont(options), std::runtime_error);
}
