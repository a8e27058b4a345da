/*
 * Exercises Image on small pixel blocks whose expected bytes can be worked out by hand. Most
 * geometry tests fill an image so that each pixel stores its own coordinates, run one operation,
 * then read the bytes back to see which source pixel landed where. The other tests check storage
 * reuse, format conversion, fills and refused loads. Each test builds its own images, so no state
 * passes between them.
 */
#include "engine/images/Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace VelkorEngine;

namespace {

// An image whose pixel (x, y) holds bytes x, y, 7 (and 9).
void MakeCoordinates(Image& image, uint32_t w, uint32_t h, uint32_t bits)
{
    // Coordinates are cut to a byte, so they stay distinct only for sides up to 256.
    image.Create(w, h, bits, true);
    const uint32_t n = bits / 8;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = image.Pixels() + (y * w + x) * n;
            const uint8_t values[4] = {uint8_t(x), uint8_t(y), 7, 9};
            std::memcpy(p, values, n);
        }
}

// Assumes tightly packed rows and checks no bounds; the pointer is good only while the image keeps
// its block.
const uint8_t* At(const Image& image, uint32_t x, uint32_t y)
{
    return image.Pixels() + (y * image.width + x) * image.BytesPerPixel();
}

} // namespace

TEST(Image, CreateKeepsPixelsForSameShapeAndDerivesChannelCode)
{
    Image image;
    image.Create(4, 2, 24, true);
    EXPECT_EQ(image.byteSize, 24u);
    EXPECT_EQ(image.channelCode, 2u);
    const uint8_t* block = image.Pixels();
    image.Create(4, 2, 24, true);
    EXPECT_EQ(image.Pixels(), block);
    image.Create(2, 2, 32, true);
    EXPECT_EQ(image.channelCode, 4u);
    EXPECT_EQ(image.byteSize, 16u);
    image.Reset();
    EXPECT_TRUE(image.empty);
    EXPECT_EQ(image.Pixels(), nullptr);
}

TEST(Image, ResizeMapsCornersToCornersAndHandlesSideOfOne)
{
    Image source;
    MakeCoordinates(source, 4, 4, 24);
    Image out;
    Image::ResizeInto(out, source, 2, 2);
    ASSERT_EQ(out.width, 2u);
    // Corner mapping scales by (4 - 1) / (2 - 1) = 3, so output indices 0 and 1 read source
    // indices 0 and 3.
    const uint8_t expected[4][2] = {{0, 0}, {3, 0}, {0, 3}, {3, 3}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(At(out, i % 2, i / 2)[0], expected[i][0]);
        EXPECT_EQ(At(out, i % 2, i / 2)[1], expected[i][1]);
    }
    // A side of 1 samples index 0 instead of dividing by zero.
    Image::ResizeInto(out, source, 1, 3);
    ASSERT_EQ(out.width, 1u);
    EXPECT_EQ(At(out, 0, 2)[0], 0);
    EXPECT_EQ(At(out, 0, 2)[1], 3);
    source.Resize(1, 1);
    EXPECT_EQ(source.width, 1u);
    EXPECT_EQ(source.Pixels()[0], 0);
}

TEST(Image, BlitCopiesClippedBlockFromRowStarts)
{
    Image source;
    MakeCoordinates(source, 10, 10, 24);
    Image target;
    target.Create(8, 8, 24, true);
    target.Blit(5, 5, source);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            const uint8_t* p = At(target, x, y);
            // Only a 3x3 block of the source fits, and its pixel (0, 0) lands at (5, 5). Every
            // source pixel has 7 in its third byte, so a 0 there proves the target pixel was left
            // untouched.
            if (x >= 5 && y >= 5) {
                EXPECT_EQ(p[0], x - 5);
                EXPECT_EQ(p[1], y - 5);
            } else {
                EXPECT_EQ(p[2], 0);
            }
        }
}

TEST(Image, CheckerboardHasYellowAtOrigin)
{
    Image image;
    image.MakeCheckerboard();
    // 64 * 64 pixels of 3 bytes. Squares are 8 wide and yellow where x / 8 + y / 8 is even: (15,
    // 15) gives 1 + 1, (63, 0) gives 7.
    ASSERT_EQ(image.byteSize, 12288u);
    const uint8_t yellow[3] = {255, 255, 0}, black[3] = {0, 0, 0};
    EXPECT_EQ(std::memcmp(At(image, 0, 0), yellow, 3), 0);
    EXPECT_EQ(std::memcmp(At(image, 8, 0), black, 3), 0);
    EXPECT_EQ(std::memcmp(At(image, 15, 15), yellow, 3), 0);
    EXPECT_EQ(std::memcmp(At(image, 63, 0), black, 3), 0);
}

TEST(Image, ConvertBitsTable)
{
    // Grey spreads to all channels, alpha included, while 24 to 32 sets alpha to 255. Going to 8
    // bits, 24 takes a weighted sum (167.15 becomes 167) but 32 keeps just the fourth byte.
    struct Case {
        uint32_t from, to;
        uint8_t in[4];
        uint8_t out[4];
    } cases[] = {
        {8, 24, {100}, {100, 100, 100}},
        {8, 32, {100}, {100, 100, 100, 100}},
        {24, 8, {100, 200, 50}, {uint8_t(0.707f * 200 + 0.222f * 100 + 0.071f * 50)}},
        {24, 32, {1, 2, 3}, {1, 2, 3, 255}},
        {32, 24, {1, 2, 3, 4}, {1, 2, 3}},
        {32, 8, {1, 2, 3, 4}, {4}},
    };
    for (const auto& c : cases) {
        Image image;
        image.Create(1, 1, c.from, true);
        std::memcpy(image.Pixels(), c.in, c.from / 8);
        image.ConvertBits(c.to);
        ASSERT_EQ(image.byteSize, c.to / 8);
        EXPECT_EQ(std::memcmp(image.Pixels(), c.out, c.to / 8), 0) << c.from << "->" << c.to;
    }
}

TEST(Image, FillSwapFlipAndRegion)
{
    Image image;
    image.Create(3, 1, 32, true);
    image.Fill(1.0f, 0.5f, 0.0f, 0.25f);
    EXPECT_EQ(At(image, 2, 0)[0], 255);
    // 127.5 and 63.75 are truncated, not rounded.
    EXPECT_EQ(At(image, 2, 0)[1], 127);
    EXPECT_EQ(At(image, 2, 0)[3], 63);
    image.SwapRedBlue();
    EXPECT_EQ(At(image, 0, 0)[0], 0);
    EXPECT_EQ(At(image, 0, 0)[2], 255);

    // Channels outside 0..1 are held to the ends, not wrapped.
    Image outside;
    outside.Create(1, 1, 32, true);
    outside.Fill(2.0f, -1.0f, 1e30f, std::nanf(""));
    EXPECT_EQ(At(outside, 0, 0)[0], 255);
    EXPECT_EQ(At(outside, 0, 0)[1], 0);
    EXPECT_EQ(At(outside, 0, 0)[2], 255);
    EXPECT_EQ(At(outside, 0, 0)[3], 0);

    Image coords;
    MakeCoordinates(coords, 4, 3, 24);
    coords.FlipHorizontal();
    EXPECT_EQ(At(coords, 0, 1)[0], 3);
    EXPECT_EQ(At(coords, 3, 1)[0], 0);

    Image region;
    // Clipped to 4 - 1 = 3 columns and 3 - 1 = 2 rows. The flip left 3 - x in the first byte, so
    // column 1 holds 2.
    region.CopyRegion(10, coords, 1, 1, 10);
    EXPECT_EQ(region.width, 3u);
    EXPECT_EQ(region.height, 2u);
    EXPECT_EQ(At(region, 0, 0)[0], 2);
    EXPECT_EQ(At(region, 0, 1)[1], 2);
    region.CopyRegion(1, coords, 4, 0, 1); // corner outside the source
    EXPECT_TRUE(region.empty);
}

TEST(Image, LoadRefusesUnknownAndCapitalExtensions)
{
    Image image;
    EXPECT_FALSE(image.Load("picture.JPG", true));
    EXPECT_FALSE(image.Load("picture", true));
    EXPECT_TRUE(image.empty);
}
