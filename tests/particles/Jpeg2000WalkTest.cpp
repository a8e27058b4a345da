// The JPEG 2000 pre-reader reads the packets and the bytes the library
// reads, and no others: in the position-driven progression orders it leaves
// out the resolutions the library's walk never visits, and the library is
// given the file up to the code stream box's end and nothing after it.
#include "particles/images/BitmapDecode.h"
#include "particles/images/Jpeg2000Work.h"
#include "particles/images/PictureCost.h"
#include "Jp2Encoder.h"
#include "Jp2Writer.h"
#include "ReaderDecode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace CBitmapIO;
using readertest::Measure;

namespace {

// Through the reader: the picture, or empty when refused.
std::vector<uint8_t> Shown(const std::string& bytes)
{
    return readertest::Decode(bytes).rgba;
}

// A square grey picture in 20 decomposition levels with the largest
// precincts, every code-block claiming 88 coding passes in the first layer,
// written in `order` as the library reads it: in the position-driven
// orders, the five lowest resolutions (precinct and level 31 bits and more
// on the picture's grid) have no packets.
jp2test::Jp2Picture TwentyLevels(uint32_t side, uint8_t order)
{
    jp2test::Jp2Picture p;
    p.width = p.height = side;
    p.style.levels = 20;
    p.style.order = order;
    p.packetBytes = 0;
    p.claimedPasses = 88;
    p.claimedBytes = 1;
    p.exponent = 24;
    return p;
}

} // namespace

// The packets of every order are walked as the library reads them: the
// passes counted are those of the resolutions the library visits (in the
// position-driven orders all but the lowest, whose one sample the
// crafted packets leave out), the picture decodes as the library alone
// decodes it, and at 4096 x 4096 (19 KB that cost the library seconds) the
// file is refused.
TEST(EmberJpeg2000Walk, PositionOrdersWalkThePacketsTheLibraryReads)
{
    const char* names[] = {"layer-resolution", "resolution-layer", "resolution-position", "position-component",
                           "component-position"};
    for (uint8_t order = 0; order < 5; ++order) {
        SCOPED_TRACE(names[order]);
        const std::string bytes = jp2test::Jp2File(TwentyLevels(256, order));
        Jpeg2000Work work;
        ASSERT_TRUE(Measure(bytes, work));
        EXPECT_TRUE(work.packetsWalked);
        const uint64_t unread = order >= 2 ? 1 : 0; // the lowest resolution's sample
        EXPECT_EQ(work.passSamples, 88u * (256u * 256u - unread));
        const std::vector<uint8_t> expected = jp2test::LibraryDecode(bytes);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(Shown(bytes), expected);

        const std::string large = jp2test::Jp2File(TwentyLevels(4096, order));
        EXPECT_LT(large.size(), 20000u);
        EXPECT_FALSE(Measure(large, work));
        EXPECT_TRUE(Shown(large).empty());
    }
}

// A resolution whose precinct reaches 31 bits on the picture's grid on one
// axis alone, or whose sampling shifted by its precinct and level leaves 32
// bits, is not walked in the position-driven orders; its packet would be
// read there otherwise, and every packet after it be read as another.
TEST(EmberJpeg2000Walk, ResolutionsBeyondThirtyOneBitsAreNotWalked)
{
    struct Case {
        const char* name;
        uint8_t order, sampling;
        std::pair<uint8_t, uint8_t> precinct; // exponents of every resolution
        uint64_t passSamples;
    };
    // 64 x 64 in 16 levels and 64 x 64 code-blocks: one code-block a
    // sub-band, the lowest resolution a single sample.
    const Case cases[] = {
        {"x at 31 bits", 2, 1, {15, 14}, 88u * (64 * 64 - 1)},
        {"y at 31 bits", 4, 1, {14, 15}, 88u * (64 * 64 - 1)},
        {"both below", 3, 1, {14, 14}, 88u * 64 * 64},
        {"layer order reads every resolution", 0, 1, {15, 15}, 88u * 64 * 64},
        // Sampled every 4 pixels (16 x 16 samples): level 15 with precincts
        // of 2^15 is 2^30 samples, 2^32 on the grid: its empty packet is not
        // read either.
        {"sampled every 4 pixels", 2, 4, {15, 15}, 88u * (16 * 16 - 1)},
        {"sampled every 2 pixels", 3, 2, {14, 14}, 88u * 32 * 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        jp2test::Jp2Picture p;
        p.width = p.height = 64;
        p.sampling = c.sampling;
        p.style.levels = 16;
        p.style.order = c.order;
        p.style.precincts.assign(17, c.precinct);
        p.packetBytes = 0;
        p.claimedPasses = 88;
        p.claimedBytes = 1;
        p.exponent = 24;
        const std::string bytes = jp2test::Jp2File(p);
        Jpeg2000Work work;
        ASSERT_TRUE(Measure(bytes, work));
        EXPECT_TRUE(work.packetsWalked);
        EXPECT_EQ(work.passSamples, c.passSamples);
        if (c.sampling == 1) {
            const std::vector<uint8_t> expected = jp2test::LibraryDecode(bytes);
            ASSERT_FALSE(expected.empty());
            EXPECT_EQ(Shown(bytes), expected);
        }
    }
}

// A tile-part after the code stream box is not read: the library is given
// the file up to the box's end, so the data it would find after it costs
// nothing and is measured nowhere; the picture is what the library makes of
// the bytes up to the box's end.
TEST(EmberJpeg2000Walk, BytesAfterTheCodeStreamBoxAreNotGiven)
{
    for (const uint32_t side : {256u, 1024u}) {
        SCOPED_TRACE(side);
        jp2test::Jp2Picture p;
        p.width = p.height = side;
        p.packetBytes = 0;
        p.claimedPasses = 88;
        p.claimedBytes = 1;
        p.exponent = 24;
        p.dataAfterBox = true;
        const std::string bytes = jp2test::Jp2File(p);
        Jpeg2000Work work;
        ASSERT_TRUE(Measure(bytes, work));
        const std::size_t box = bytes.find("jp2c") - 4;
        const std::size_t boxEnd = box + (uint32_t(uint8_t(bytes[box])) << 24 | uint8_t(bytes[box + 1]) << 16 |
                                          uint8_t(bytes[box + 2]) << 8 | uint8_t(bytes[box + 3]));
        ASSERT_LT(boxEnd, bytes.size());
        EXPECT_EQ(work.libraryBytes, boxEnd);
        EXPECT_EQ(work.passSamples, 0u);
        EXPECT_LE(work.seconds, PictureSecondsAllowed(work.libraryBytes));
        const std::vector<uint8_t> given = jp2test::LibraryDecode(bytes.substr(0, boxEnd));
        EXPECT_EQ(Shown(bytes), given);
        if (side == 256) {
            // The bytes after the box are a picture to the library.
            EXPECT_NE(jp2test::LibraryDecode(bytes), given);
        }
    }
    // The allowance is that of the bytes given, not of the file: padding
    // after the box buys no larger one. 4 x 4 code-blocks over 2048 x 2048
    // in under 1 KB cost more than such a file may.
    jp2test::Jp2Picture p;
    p.width = p.height = 2048;
    p.style.blockWidthExp = p.style.blockHeightExp = 2;
    p.packetBytes = 800;
    std::string bytes = jp2test::Jp2File(p);
    ASSERT_LT(bytes.size(), kSmallFileBytes);
    bytes += std::string(100000, '\0');
    Jpeg2000Work work;
    EXPECT_FALSE(Measure(bytes, work));
    EXPECT_EQ(work.libraryBytes, bytes.size() - 100000);
    EXPECT_TRUE(Shown(bytes).empty());
}

// The high-throughput code-block style (bit 0x40, and 0x80 with it) splits a
// code-block's passes into two segments with a length each, which the walk
// does not follow: a code stream with it in any coding style is refused
// before the library decodes anything, in every progression order, while
// the library alone decodes the same crafted packets. The other style bits
// leave one segment a code-block and are walked.
TEST(EmberJpeg2000Walk, HighThroughputCodeBlocksAreRefused)
{
    enum Where { kMain,
                 kMainComponent,
                 kTile,
                 kTileComponent };
    const struct {
        const char* name;
        Where where;
        uint8_t blockStyle;
    } cases[] = {
        {"main style, 0x40", kMain, 0x40},
        {"main style, 0x40 with termination on every pass", kMain, 0x44},
        {"main style, 0xC0", kMain, 0xC0},
        {"main style, 0x80", kMain, 0x80},
        {"component 0's style, 0x40", kMainComponent, 0x40},
        {"the first tile's style, 0x40", kTile, 0x40},
        {"the first tile's component 0, 0x40", kTileComponent, 0x40},
    };
    for (uint8_t order = 0; order < 5; ++order)
        for (const auto& c : cases)
            for (const uint32_t side : {256u, 4096u}) {
                SCOPED_TRACE(testing::Message() << c.name << ", order " << int(order) << ", " << side);
                jp2test::Jp2Picture p;
                p.width = p.height = side;
                p.style.order = order;
                p.packetBytes = 0;
                p.exponent = 24;
                jp2test::CodingStyle& style = c.where == kMain            ? p.style
                                              : c.where == kMainComponent ? p.mainComponent
                                              : c.where == kTile          ? p.tile
                                                                          : p.tileComponent;
                p.mainComponentStyle = c.where == kMainComponent;
                p.tileStyle = c.where == kTile;
                p.tileComponentStyle = c.where == kTileComponent;
                style.order = order;
                style.blockStyle = c.blockStyle;
                // Packets as the library reads them where the writer knows
                // the style they are read in.
                if (c.where == kMain || c.where == kMainComponent) {
                    p.claimedPasses = 100;
                    p.claimedBytes = 1;
                } else {
                    p.packetBytes = 64;
                }
                const std::string bytes = jp2test::Jp2File(p);
                EXPECT_LT(bytes.size(), kAllowanceStepBytes);
                if (side == 256 && c.where == kMain && c.blockStyle == 0x40) {
                    EXPECT_FALSE(jp2test::LibraryDecode(bytes).empty());
                }
                Jpeg2000Work work;
                EXPECT_FALSE(Measure(bytes, work));
                EXPECT_TRUE(Shown(bytes).empty());
            }
    // Resetting, vertically causal, predictable termination and
    // segmentation symbols keep one segment: the passes are counted and the
    // picture is the library's.
    jp2test::Jp2Picture p;
    p.width = p.height = 256;
    p.style.blockStyle = 0x02 | 0x08 | 0x10 | 0x20;
    p.packetBytes = 0;
    p.claimedPasses = 100;
    p.claimedBytes = 1;
    p.exponent = 24;
    const std::string bytes = jp2test::Jp2File(p);
    Jpeg2000Work work;
    ASSERT_TRUE(Measure(bytes, work));
    EXPECT_EQ(work.passSamples, 100u * 256 * 256);
    const std::vector<uint8_t> expected = jp2test::LibraryDecode(bytes);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Shown(bytes), expected);
}
