// JP2 palettes, component mappings and channel definitions: the reader shows
// what the library's whole decode makes of them, for any number of
// components, while building only the channels the picture shows; the
// palette's other columns cost nothing.
#include "Jp2Encoder.h"
#include "Jp2Writer.h"
#include "ReaderDecode.h"

#include <gtest/gtest.h>

#include <openjpeg.h>
#include <string>
#include <vector>

using namespace jp2test;
using readertest::Decode;
using readertest::Decoded;

namespace {

// A lossless picture of `components` components whose samples run over
// every value, so that indices pass the end of a shorter palette.
std::string Indexed(uint32_t components, bool transform = false)
{
    constexpr uint32_t kSide = 24;
    std::vector<uint8_t> samples(kSide * kSide * components);
    for (uint32_t i = 0; i < kSide * kSide; ++i)
        for (uint32_t c = 0; c < components; ++c)
            samples[i * components + c] = uint8_t(i * 7 + c * 91);
    return EncodeJp2(samples, kSide, kSide, components, 0,
                     [&](opj_cparameters_t& s) { s.tcp_mct = char(transform ? 1 : 0); });
}

// A palette of `entries` rows of `columns` values, each below 2^`depth`.
std::string Palette(uint32_t entries, uint32_t columns, uint8_t depth = 8)
{
    std::vector<std::vector<uint32_t>> rows(entries, std::vector<uint32_t>(columns));
    for (uint32_t e = 0; e < entries; ++e)
        for (uint32_t k = 0; k < columns; ++k)
            rows[e][k] = (e * 13 + k * 101 + e * k * 7 + 5) & ((uint64_t(1) << depth) - 1);
    return PaletteBox(rows, depth);
}

// Every column of the palette over one component.
std::vector<Mapping> Over(uint16_t component, uint32_t columns)
{
    std::vector<Mapping> map;
    for (uint32_t k = 0; k < columns; ++k)
        map.push_back({component, 1, uint8_t(k)});
    return map;
}

// Whatever the palette, its mapping and the channel definitions say, the
// reader's picture is the library's whole decode shown as the reader shows
// pictures (three channels in colour, others grey from the first); where
// the library fails the whole decode, the reader refuses the file. Among
// them: two components, and four without the transform, whose palette the
// library applies only to a whole decode.
TEST(EmberJpeg2000Palette, PicturesShowWhatTheWholeDecodeMakes)
{
    const std::string rgb = Palette(200, 3);
    const struct {
        const char* name;
        std::string bytes;
        bool read;
    } cases[] = {
        {"one component, three columns", WithHeaderBoxes(Indexed(1), rgb + MappingBox(Over(0, 3))), true},
        {"two components, the palette over the first", WithHeaderBoxes(Indexed(2), rgb + MappingBox(Over(0, 3))), true},
        {"two components, the palette over the second", WithHeaderBoxes(Indexed(2), rgb + MappingBox(Over(1, 3))), true},
        {"four components, no transform", WithHeaderBoxes(Indexed(4), rgb + MappingBox(Over(0, 3))), true},
        {"four components, the transform", WithHeaderBoxes(Indexed(4, true), rgb + MappingBox(Over(0, 3))), true},
        {"three components, one column over the third",
         WithHeaderBoxes(Indexed(3), Palette(256, 1) + MappingBox(Over(2, 1))), true},
        {"one component, 136 columns", WithHeaderBoxes(Indexed(1), Palette(40, 136) + MappingBox(Over(0, 136))), true},
        {"one component, 16-bit values", WithHeaderBoxes(Indexed(1), Palette(256, 3, 16) + MappingBox(Over(0, 3))),
         true},
        {"one component, 32-bit values", WithHeaderBoxes(Indexed(1), Palette(7, 3, 32) + MappingBox(Over(0, 3))),
         true},
        {"the second channel the second component itself",
         WithHeaderBoxes(Indexed(2), rgb + MappingBox({{0, 1, 0}, {1, 0, 0}, {0, 1, 2}})), true},
        {"a mapping leaving columns out, over one component",
         WithHeaderBoxes(Indexed(1), rgb + MappingBox({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}})), true},
        {"the palette and its mapping after the header box",
         WithHeaderBoxes(Indexed(2), "", rgb + MappingBox(Over(0, 3))), true},
        {"a palette without its mapping", WithHeaderBoxes(Indexed(1), rgb), true},
        {"definitions swapping the palette's red and blue",
         WithHeaderBoxes(Indexed(1), rgb + MappingBox(Over(0, 3)) + DefinitionBox({{0, 0, 3}, {1, 0, 2}, {2, 0, 1}})),
         true},
        {"definitions swapping three components",
         WithHeaderBoxes(Indexed(3), DefinitionBox({{0, 0, 2}, {1, 0, 1}, {2, 0, 3}})), true},
        {"definitions putting the fourth of four components first",
         WithHeaderBoxes(Indexed(4), DefinitionBox({{3, 0, 1}, {0, 0, 4}, {1, 0, 2}, {2, 0, 3}})), true},
        {"an opacity channel associated with the first",
         WithHeaderBoxes(Indexed(2), DefinitionBox({{1, 0, 1}, {0, 1, 2}})), true},
        {"definitions on the palette's 136 channels, the last first",
         WithHeaderBoxes(
             Indexed(1), Palette(40, 136) + MappingBox(Over(0, 136)) + [] {
                 std::vector<Definition> all{{135, 0, 1}};
                 for (uint16_t k = 0; k < 135; ++k)
                     all.push_back({k, 0, uint16_t(k + 1)});
                 return DefinitionBox(all);
             }()),
         true},
        // Refused by the library's whole decode, and by the reader before it
        // decodes anything.
        {"a mapping naming a missing component", WithHeaderBoxes(Indexed(1), rgb + MappingBox(Over(1, 3))), false},
        {"a column mapped twice", WithHeaderBoxes(Indexed(2), rgb + MappingBox({{0, 1, 0}, {0, 1, 0}, {0, 1, 2}})), false},
        {"a mapping of an unknown type", WithHeaderBoxes(Indexed(2), rgb + MappingBox({{0, 1, 0}, {0, 2, 1}, {0, 1, 2}})), false},
        {"a column mapped to another channel", WithHeaderBoxes(Indexed(2), rgb + MappingBox({{0, 1, 1}, {0, 1, 0}, {0, 1, 2}})), false},
        {"incomplete definitions", WithHeaderBoxes(Indexed(3), DefinitionBox({{0, 0, 1}, {1, 0, 2}})), false},
        {"a definition naming a channel past the last", WithHeaderBoxes(Indexed(1), rgb + MappingBox(Over(0, 3)) + DefinitionBox({{0, 0, 1}, {1, 0, 2}, {3, 0, 3}})), false},
        {"a mapping before its palette", WithHeaderBoxes(Indexed(1), MappingBox(Over(0, 3)) + rgb), false},
        {"two palettes", WithHeaderBoxes(Indexed(1), rgb + rgb + MappingBox(Over(0, 3))), false},
        {"a palette cut short", WithHeaderBoxes(Indexed(1), Box("pclr", std::string("\x00\x10\x03\x07\x07\x07", 6))), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        const std::vector<uint8_t> whole = LibraryDecode(c.bytes);
        EXPECT_EQ(!whole.empty(), c.read);
        EXPECT_EQ(readertest::Measured(c.bytes), c.read);
        const Decoded d = Decode(c.bytes);
        ASSERT_EQ(d.ok, c.read);
        if (c.read) {
            EXPECT_TRUE(d.rgba == whole);
        }
    }
}

// A palette of many columns over a large picture asks the library's whole
// decode to write every column out at four bytes a sample (gigabytes from a
// file of a few kilobytes); the reader decodes the one component and builds
// the shown channels alone, so such files cost what a grey picture of their
// size costs. (The benchmark measures what they cost.)
TEST(EmberJpeg2000Palette, ManyColumnsCostOnlyTheShownChannels)
{
    const struct {
        const char* name;
        uint32_t side;
        uint32_t columns;
        std::size_t packetBytes;
    } cases[] = {
        {"1000 x 1000, 136 columns, under 1 KB", 1000, 136, 8},
        {"1448 x 1448, 255 columns", 1448, 255, 8},
        {"3840 x 3840, 40 columns", 3840, 40, 14000},
        {"3840 x 3840, 3 columns", 3840, 3, 14000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Jp2Picture p;
        p.width = p.height = c.side;
        p.packetBytes = c.packetBytes;
        const std::string bytes = WithHeaderBoxes(Jp2File(p), Palette(1, c.columns) + MappingBox(Over(0, c.columns)));
        CBitmapIO::Jpeg2000Work work;
        ASSERT_TRUE(readertest::Measure(bytes, work));
        EXPECT_EQ(work.decodedMask, 1u);
        EXPECT_EQ(work.channels.count, c.columns);
        // One component and the picture's pixels, nothing for the columns.
        EXPECT_LT(work.memory, (8u << 20) + 12 * work.pixels);
        const Decoded d = Decode(bytes);
        ASSERT_TRUE(d.ok);
        ASSERT_EQ(d.width, c.side);
        // Every sample is index 0: the first entry's colour (or grey).
        const uint8_t first[3] = {5, uint8_t(c.columns == 3 ? 106 : 5), uint8_t(c.columns == 3 ? 207 : 5)};
        for (std::size_t i = 0; i < d.rgba.size(); i += 4)
            ASSERT_TRUE(d.rgba[i] == first[0] && d.rgba[i + 1] == first[1] && d.rgba[i + 2] == first[2]) << i;
    }
}

} // namespace
