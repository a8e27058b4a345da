// The reference-picture comparison over small pictures made here: what a
// player would see (an icon turned over, a label gone, one sign in place of
// another) fails; a level of rounding here and there passes.
#include "support/GoldenImage.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using goldenimage::Compare;
using goldenimage::Picture;

struct Rgb {
    uint8_t r, g, b;
};

Picture Filled(uint32_t width, uint32_t height, Rgb colour)
{
    Picture picture{width, height, {}};
    for (uint32_t i = 0; i < width * height; ++i)
        picture.rgba.insert(picture.rgba.end(), {colour.r, colour.g, colour.b, 255});
    return picture;
}

void Set(Picture& picture, uint32_t x, uint32_t y, Rgb colour)
{
    uint8_t* pixel = &picture.rgba[(size_t(y) * picture.width + x) * 4];
    pixel[0] = colour.r;
    pixel[1] = colour.g;
    pixel[2] = colour.b;
}

Rgb Get(const Picture& picture, uint32_t x, uint32_t y)
{
    const uint8_t* pixel = &picture.rgba[(size_t(y) * picture.width + x) * 4];
    return {pixel[0], pixel[1], pixel[2]};
}

const Rgb kBackground{40, 30, 20};
const Rgb kInk{220, 200, 120};

// A 20 x 20 arrow pointing up at (x, y): a triangle over a stem, so that it
// turned upside down covers other pixels.
void DrawArrow(Picture& picture, uint32_t x, uint32_t y, bool upsideDown)
{
    for (uint32_t row = 0; row < 20; ++row)
        for (uint32_t column = 0; column < 20; ++column) {
            const bool head = row < 10 && column + row >= 9 && column <= 10 + row;
            const bool stem = row >= 10 && column >= 8 && column < 12;
            if (head || stem)
                Set(picture, x + column, upsideDown ? y + 19 - row : y + row, kInk);
        }
}

// Glyphs of three rows by two columns of 2 x 2 pixel blocks, one bit a
// block, each followed by a gap: a stand-in for a short label's letters.
void DrawLabel(Picture& picture, uint32_t x, uint32_t y, const std::string& text)
{
    for (char letter : text) {
        const unsigned bits = static_cast<unsigned char>(letter) * 37u;
        for (uint32_t block = 0; block < 6; ++block)
            if (bits & (1u << block))
                for (uint32_t dy = 0; dy < 2; ++dy)
                    for (uint32_t dx = 0; dx < 2; ++dx)
                        Set(picture, x + (block % 2) * 2 + dx, y + (block / 2) * 2 + dy, kInk);
        x += 6;
    }
}

// A frame drawn as a game screen: a few icons and labels on a background.
Picture Screen()
{
    Picture picture = Filled(160, 120, kBackground);
    DrawArrow(picture, 20, 20, false);
    DrawArrow(picture, 100, 70, false);
    DrawLabel(picture, 60, 30, "Back");
    DrawLabel(picture, 20, 90, "Ant maze");
    return picture;
}

TEST(GoldenImageCompare, TheSameFramePasses)
{
    EXPECT_EQ(Compare(Screen(), Screen()), "");
}

TEST(GoldenImageCompare, WhatAPlayerWouldSeeFails)
{
    struct Case {
        const char* what;
        Picture frame;
    };
    Picture flipped = Filled(160, 120, kBackground);
    DrawArrow(flipped, 20, 20, false);
    DrawArrow(flipped, 100, 70, true);
    DrawLabel(flipped, 60, 30, "Back");
    DrawLabel(flipped, 20, 90, "Ant maze");
    Picture noLabel = Filled(160, 120, kBackground);
    DrawArrow(noLabel, 20, 20, false);
    DrawArrow(noLabel, 100, 70, false);
    DrawLabel(noLabel, 20, 90, "Ant maze");
    Picture otherSign = Filled(160, 120, kBackground);
    DrawArrow(otherSign, 20, 20, false);
    DrawArrow(otherSign, 100, 70, false);
    DrawLabel(otherSign, 60, 30, "Back");
    DrawLabel(otherSign, 20, 90, "Ant mazf");
    // One icon's pixels a little off in colour, well past rounding.
    Picture tinted = Screen();
    for (uint32_t y = 70; y < 90; ++y)
        for (uint32_t x = 100; x < 120; ++x)
            if (Get(tinted, x, y).r == kInk.r)
                Set(tinted, x, y, {uint8_t(kInk.r - 12), kInk.g, kInk.b});
    // A short line of pixels, as a stroke of a letter: no pixel is alone.
    Picture stroke = Screen();
    for (uint32_t y = 50; y < 53; ++y)
        Set(stroke, 140, y, kInk);
    // More lone pixels than rounding makes.
    Picture speckled = Screen();
    for (uint32_t i = 0; i < 9; ++i)
        Set(speckled, 5 + i * 16, 5, kInk);
    Case cases[] = {{"a 20 x 20 icon upside down", flipped},
                    {"a short label missing", noLabel},
                    {"one letter of a sign changed", otherSign},
                    {"an icon tinted by 12 levels", tinted},
                    {"a stroke of three pixels", stroke},
                    {"nine lone pixels", speckled}};
    for (const Case& c : cases)
        EXPECT_NE(Compare(Screen(), c.frame), "") << c.what;
}

TEST(GoldenImageCompare, RoundingInAFewPixelsPasses)
{
    // Every pixel of an icon one level off in each channel, and a handful
    // of lone pixels on its edges wholly different, as a rasteriser that
    // rounds otherwise may draw them.
    Picture frame = Screen();
    for (uint32_t y = 20; y < 40; ++y)
        for (uint32_t x = 20; x < 40; ++x) {
            const Rgb c = Get(frame, x, y);
            Set(frame, x, y, {uint8_t(c.r + 1), uint8_t(c.g - 1), uint8_t(c.b + 1)});
        }
    for (uint32_t x : {101u, 104u, 107u, 110u, 113u, 116u, 119u})
        Set(frame, x, 80, Get(frame, x, 80).r == kInk.r ? kBackground : kInk);
    EXPECT_EQ(Compare(Screen(), frame), "");
    // A row of four pixels off by three levels passes; by four it fails.
    for (int levels : {3, 4}) {
        Picture row = Screen();
        for (uint32_t x = 24; x < 28; ++x) {
            const Rgb c = Get(row, x, 35);
            Set(row, x, 35, {c.r, uint8_t(c.g + levels), c.b});
        }
        EXPECT_EQ(Compare(Screen(), row).empty(), levels == 3) << levels << " levels";
    }
    // The alpha channel is not compared: the frame's is whatever the
    // device left there.
    Picture alpha = Screen();
    for (size_t i = 3; i < alpha.rgba.size(); i += 4)
        alpha.rgba[i] = 0;
    EXPECT_EQ(Compare(Screen(), alpha), "");
}

TEST(GoldenImageCompare, TheMessageSaysWhereToLook)
{
    Picture flipped = Screen();
    DrawArrow(flipped, 100, 70, true);
    // The turned head's two halves either side of the stem are two groups.
    EXPECT_EQ(Compare(Screen(), flipped), "74 pixels differ by more than 3 levels, neighbouring ones among them: "
                                          "largest group 36 in (100,80)-(107,87)");

    EXPECT_EQ(Compare(Screen(), Filled(160, 100, kBackground)), "the reference is 160x120, the frame 160x100");
    Picture cut = Screen();
    cut.rgba.resize(100);
    EXPECT_NE(Compare(Screen(), cut), "");
}

TEST(GoldenImageCompare, AFailedComparisonKeepsTheFrameDrawn)
{
    testsupport::TempFolder folder;
    const char* source = std::getenv("VELKOR_TEST_SOURCE");
    const char* golden = std::getenv("VELKOR_GOLDEN_FOLDER");
    const char* temporary = std::getenv("TMPDIR");
    const std::string keepSource = source ? source : "";
    const std::string keepTemporary = temporary ? temporary : "";
    setenv("VELKOR_TEST_SOURCE", folder.Path().c_str(), 1);
    setenv("VELKOR_GOLDEN_FOLDER", "golden", 1);
    setenv("TMPDIR", folder.File("scratch").c_str(), 1);
    std::filesystem::create_directories(folder.File("golden"));
    ASSERT_TRUE(goldenimage::WritePng(folder.File("golden/screen.png"), Screen()));

    EXPECT_EQ(goldenimage::CompareWithReference(Screen(), "screen"), "");
    Picture flipped = Screen();
    DrawArrow(flipped, 100, 70, true);
    const std::string message = goldenimage::CompareWithReference(flipped, "screen");
    EXPECT_NE(message.find(folder.File("golden/screen.png")), std::string::npos) << message;
    Picture kept;
    ASSERT_TRUE(goldenimage::ReadPng(folder.File("scratch/golden-frames/screen.png"), kept)) << message;
    EXPECT_EQ(kept.rgba, flipped.rgba);
    EXPECT_EQ(goldenimage::CompareWithReference(flipped, "missing"), "missing reference " +
                                                                         folder.File("golden/missing.png"));

    setenv("VELKOR_TEST_SOURCE", keepSource.c_str(), 1);
    if (golden)
        setenv("VELKOR_GOLDEN_FOLDER", golden, 1);
    else
        unsetenv("VELKOR_GOLDEN_FOLDER");
    setenv("TMPDIR", keepTemporary.c_str(), 1);
}

} // namespace
