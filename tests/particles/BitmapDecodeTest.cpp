// Decoding of the images that effect files embed.
#include "particles/images/BitmapDecode.h"
#include "particles/images/Jpeg2000Work.h"
#include "particles/images/PictureCost.h"
#include "Jp2Encoder.h"
#include "Jp2Writer.h"
#include "ReaderDecode.h"
#include "tools/ember/EmberWriter.h"
#include "tools/images/ImageWriters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <openjpeg.h>
#include <vector>

using namespace CBitmapIO;
using jp2test::EncodeJp2;
using jp2test::LibraryDecode;
using readertest::Decode;
using readertest::Decoded;

namespace {

int32_t Detect(const std::string& bytes)
{
    CMemoryInput input(bytes.data(), bytes.size());
    const int32_t format = DetectBitmapFormat(input);
    EXPECT_EQ(input.Tell(), 0);
    return format;
}

std::vector<uint8_t> Pixels(std::initializer_list<uint8_t> values)
{
    return std::vector<uint8_t>(values);
}

// A 3 x 2 picture with distinct colours and alphas.
const std::vector<uint8_t> kPicture = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0,
                                       10, 20, 30, 40, 200, 100, 50, 255, 7, 7, 7, 7};

std::string Tga(std::initializer_list<uint8_t> header, std::initializer_list<uint8_t> body)
{
    std::string bytes(header.begin(), header.end());
    bytes.append(body.begin(), body.end());
    return bytes;
}

TEST(EmberBitmapDecode, DetectionOrder)
{
    const std::string png = tools::images::EncodePng(kPicture.data(), 3, 2, 4);
    EXPECT_EQ(Detect(png), FormatPng);
    EXPECT_EQ(Detect(tools::ember::EncodeDdsArgb(kPicture.data(), 3, 2)), FormatDds);
    EXPECT_EQ(Detect(tools::ember::EncodePsd(1, 1, 2, 1, {1, 2}, false)), FormatPsd);
    EXPECT_EQ(Detect(tools::ember::EncodeTga(kPicture.data(), 3, 2, 24, false)), FormatTga);
    std::string twelveBits = tools::ember::EncodeTga(kPicture.data(), 3, 2, 24, false);
    twelveBits[16] = 12;
    EXPECT_EQ(Detect(twelveBits), FormatNone);
    EXPECT_EQ(Detect("short"), FormatNone);
    EXPECT_FALSE(Decode("\x01\x02\x03\x04\x05\x06\x07\x08\x09").ok);
}

TEST(EmberBitmapDecode, TgaOrientationAndPackets)
{
    // 2 x 2, 24 bits, bottom-up: the bottom row comes first in the file.
    const Decoded bottomUp = Decode(Tga({0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0},
                                        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    ASSERT_TRUE(bottomUp.ok);
    EXPECT_EQ(bottomUp.rgba, Pixels({9, 8, 7, 255, 12, 11, 10, 255, 3, 2, 1, 255, 6, 5, 4, 255}));

    // Run-length: 0x83 repeats one pixel four times; top-down, right-to-left.
    const Decoded packets = Decode(Tga({0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 3, 0, 32, 0x30},
                                       {0x83, 1, 2, 3, 4, 0x01, 5, 6, 7, 8, 9, 10, 11, 12}));
    ASSERT_TRUE(packets.ok);
    EXPECT_EQ(packets.rgba[4 * 4], 11); // row 2 is written right to left
    EXPECT_EQ(packets.rgba[5 * 4], 7);
    EXPECT_EQ(packets.rgba[0], 3);
    EXPECT_EQ(packets.rgba[3], 4);

    // Every depth and encoding of the writer comes back as written (16 bits
    // keeps the top five bits of each channel).
    for (uint32_t bits : {16u, 24u, 32u})
        for (bool rle : {false, true}) {
            const Decoded d = Decode(tools::ember::EncodeTga(kPicture.data(), 3, 2, bits, rle));
            ASSERT_TRUE(d.ok) << bits << rle;
            for (std::size_t i = 0; i < kPicture.size(); ++i) {
                const uint8_t expected = (i % 4 == 3) ? (bits == 32 ? kPicture[i] : 255)
                                                      : (bits == 16 ? kPicture[i] & 0xF8 : kPicture[i]);
                ASSERT_EQ(d.rgba[i], expected) << bits << " " << rle << " " << i;
            }
        }
}

TEST(EmberBitmapDecode, TgaColourMapsAndGrey)
{
    const std::vector<uint8_t> palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    const uint8_t indices[4] = {2, 2, 0, 1};
    for (bool rle : {false, true}) {
        const Decoded d = Decode(tools::ember::EncodeTgaMapped(indices, 2, 2, palette, rle));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.rgba, Pixels({0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255}));
    }
    const uint8_t outside[4] = {0, 3, 0, 0};
    EXPECT_FALSE(Decode(tools::ember::EncodeTgaMapped(outside, 2, 2, palette, false)).ok);
    const Decoded grey = Decode(Tga({0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 8, 0}, {77}));
    ASSERT_TRUE(grey.ok);
    EXPECT_EQ(grey.rgba, Pixels({77, 77, 77, 255}));
    std::string truncated = tools::ember::EncodeTga(kPicture.data(), 3, 2, 32, false);
    truncated.pop_back();
    EXPECT_FALSE(Decode(truncated).ok);
}

// One DXT colour block: end points and 2-bit indices, pixel 0 in the low bits.
std::vector<uint8_t> ColorBlock(uint16_t c0, uint16_t c1, uint32_t indices)
{
    return {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8), uint8_t(indices), uint8_t(indices >> 8),
            uint8_t(indices >> 16), uint8_t(indices >> 24)};
}

TEST(EmberBitmapDecode, DdsBlocks)
{
    // DXT1 with equal end points: index 3 is transparent.
    const Decoded dxt1 = Decode(tools::ember::EncodeDdsBlocks("DXT1", 4, 4, ColorBlock(0xF800, 0xF800, 0xC0)));
    ASSERT_TRUE(dxt1.ok);
    EXPECT_EQ(dxt1.rgba[0], 248);
    EXPECT_EQ(dxt1.rgba[3], 255);
    EXPECT_EQ(dxt1.rgba[3 * 4 + 3], 0);
    // Four-colour mode: the thirds between the end points.
    const Decoded four = Decode(tools::ember::EncodeDdsBlocks("DXT1", 4, 4, ColorBlock(0xF800, 0x001F, 0xE4)));
    ASSERT_TRUE(four.ok);
    EXPECT_EQ(four.rgba[1 * 4 + 2], 248); // index 1: blue end point
    EXPECT_EQ(four.rgba[2 * 4 + 0], (2 * 248 + 0 + 1) / 3);
    EXPECT_EQ(four.rgba[2 * 4 + 3], 255);

    // DXT2: explicit alpha 8 (-> 0x88 = 136) and premultiplied colour undone.
    std::vector<uint8_t> dxt2(8, 0x88);
    const auto grey = ColorBlock(0x8410, 0x8410, 0); // 128, 128, 128
    dxt2.insert(dxt2.end(), grey.begin(), grey.end());
    const Decoded premultiplied = Decode(tools::ember::EncodeDdsBlocks("DXT2", 4, 4, dxt2));
    ASSERT_TRUE(premultiplied.ok);
    EXPECT_EQ(premultiplied.rgba[3], 136);
    EXPECT_EQ(premultiplied.rgba[0], 128 * 256 / 136);
    // DXT4 with alpha end point 128 exactly: 128 * 256 / 128 is limited to 255.
    std::vector<uint8_t> dxt4 = {128, 128, 0, 0, 0, 0, 0, 0};
    dxt4.insert(dxt4.end(), grey.begin(), grey.end());
    const Decoded saturated = Decode(tools::ember::EncodeDdsBlocks("DXT4", 4, 4, dxt4));
    ASSERT_TRUE(saturated.ok);
    EXPECT_EQ(saturated.rgba[3], 128);
    EXPECT_EQ(saturated.rgba[0], 255); // 128 * 256 / 128 = 256, limited

    // DXT5 interpolated alpha: a0 = 255, a1 = 0, index 2 = (6 * 255 + 0) / 7.
    std::vector<uint8_t> dxt5 = {255, 0, 2, 0, 0, 0, 0, 0};
    dxt5.insert(dxt5.end(), grey.begin(), grey.end());
    const Decoded interpolated = Decode(tools::ember::EncodeDdsBlocks("DXT5", 4, 4, dxt5));
    ASSERT_TRUE(interpolated.ok);
    EXPECT_EQ(interpolated.rgba[3], 6 * 255 / 7);
    EXPECT_EQ(interpolated.rgba[4 + 3], 255);
    EXPECT_EQ(interpolated.rgba[0], 128);

    EXPECT_FALSE(Decode(tools::ember::EncodeDdsBlocks("DXT9", 4, 4, dxt5)).ok);
    EXPECT_FALSE(Decode(tools::ember::EncodeDdsBlocks("DXT5", 8, 8, dxt5)).ok); // data too short

    const Decoded argb = Decode(tools::ember::EncodeDdsArgb(kPicture.data(), 3, 2));
    ASSERT_TRUE(argb.ok);
    EXPECT_EQ(argb.rgba, kPicture);
}

TEST(EmberBitmapDecode, PsdModes)
{
    struct Case {
        const char* name;
        uint32_t mode, channels;
        std::vector<uint8_t> planes;
        std::vector<uint8_t> palette;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"grey", 1, 1, {10, 200}, {}, {10, 10, 10, 255, 200, 200, 200, 255}},
        {"indexed", 2, 1, {1, 0}, {1, 2, 3, 4, 5, 6}, {2, 4, 6, 255, 1, 3, 5, 255}},
        {"rgb", 3, 3, {1, 2, 3, 4, 5, 6}, {}, {1, 3, 5, 255, 2, 4, 6, 255}},
        {"rgba and extra", 3, 5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 9}, {}, {1, 3, 5, 7, 2, 4, 6, 8}},
        {"cmyk", 4, 4, {255, 0, 255, 0, 255, 0, 255, 255}, {}, {254, 254, 254, 255, 0, 0, 0, 255}},
        {"cmyk alpha", 4, 5, {255, 0, 255, 0, 255, 0, 255, 255, 9, 8}, {}, {254, 254, 254, 9, 0, 0, 0, 8}},
    };
    for (const Case& c : cases)
        for (bool rle : {false, true}) {
            const Decoded d = Decode(tools::ember::EncodePsd(c.mode, c.channels, 2, 1, c.planes, rle, c.palette));
            ASSERT_TRUE(d.ok) << c.name << rle;
            EXPECT_EQ(d.rgba, c.expected) << c.name << rle;
        }
    // A palette index past the entries and an unsupported mode fail.
    EXPECT_FALSE(Decode(tools::ember::EncodePsd(2, 1, 2, 1, {2, 0}, false, {1, 2, 3, 4, 5, 6})).ok);
    EXPECT_FALSE(Decode(tools::ember::EncodePsd(9, 1, 2, 1, {2, 0}, false)).ok);
    // A run longer than the plane's data.
    std::string cut = tools::ember::EncodePsd(3, 3, 2, 1, {1, 2, 3, 4, 5, 6}, true);
    cut.resize(cut.size() - 3);
    EXPECT_FALSE(Decode(cut).ok);
}

// Writers of run-length PSDs end every row with the scheme's no-op, 128:
// it is skipped, so each row starts where the one before ended.
TEST(EmberBitmapDecode, PsdRowsEndingInTheRunLengthNoOp)
{
    // 3 x 2 RGB; each channel's rows: literal runs, repeat runs and both.
    const std::vector<std::string> rows = {
        std::string("\x02\x0A\x14\x1E\x80", 5), std::string("\xFE\x28\x80", 3),         // red
        std::string("\x02\x01\x02\x03\x80", 5), std::string("\xFE\x04\x80", 3),         // green
        std::string("\xFF\x05\x00\x06\x80", 5), std::string("\x02\x07\x08\x09\x80", 5), // blue
    };
    std::string psd("8BPS\x00\x01\x00\x00\x00\x00\x00\x00\x00\x03", 14);
    psd += std::string("\x00\x00\x00\x02\x00\x00\x00\x03\x00\x08\x00\x03", 12); // height, width, depth, RGB
    psd += std::string(12, '\0') + std::string("\x00\x01", 2);                  // empty sections, run-length
    for (const std::string& row : rows)
        psd += std::string{'\0', char(row.size())};
    for (const std::string& row : rows)
        psd += row;
    const Decoded d = Decode(psd);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.rgba, (std::vector<uint8_t>{10, 1, 5, 255, 20, 2, 5, 255, 30, 3, 6, 255, //
                                            40, 4, 7, 255, 40, 4, 8, 255, 40, 4, 9, 255}));
}

TEST(EmberBitmapDecode, JpegAndPng)
{
    std::vector<uint8_t> rgb(16 * 8 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint8_t(i * 7);
    const Decoded jpeg = Decode(tools::images::EncodeJpeg(rgb.data(), 16, 8, 3, 90));
    ASSERT_TRUE(jpeg.ok);
    EXPECT_EQ(jpeg.width, 16u);
    for (std::size_t i = 3; i < jpeg.rgba.size(); i += 4)
        ASSERT_EQ(jpeg.rgba[i], 255);
    const Decoded greyJpeg = Decode(tools::images::EncodeJpeg(rgb.data(), 8, 8, 1, 90));
    ASSERT_TRUE(greyJpeg.ok);
    EXPECT_EQ(greyJpeg.rgba[0], greyJpeg.rgba[1]);

    EXPECT_EQ(Decode(tools::images::EncodePng(kPicture.data(), 3, 2, 4)).rgba, kPicture);
    const uint8_t greyAlpha[4] = {9, 100, 50, 0};
    EXPECT_EQ(Decode(tools::images::EncodePng(greyAlpha, 2, 1, 2)).rgba, Pixels({9, 9, 9, 100, 50, 50, 50, 0}));
    const uint8_t grey[2] = {9, 50};
    EXPECT_EQ(Decode(tools::images::EncodePng(grey, 2, 1, 1)).rgba, Pixels({9, 9, 9, 255, 50, 50, 50, 255}));
    std::string broken = tools::images::EncodePng(kPicture.data(), 3, 2, 4);
    broken.resize(broken.size() / 2);
    EXPECT_FALSE(Decode(broken).ok);
}

TEST(EmberBitmapDecode, Jpeg2000)
{
    std::vector<uint8_t> rgb(8 * 4 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint8_t(i * 11);
    const std::string jp2 = EncodeJp2(rgb, 8, 4);
    ASSERT_FALSE(jp2.empty());
    EXPECT_EQ(Detect(jp2), FormatJpeg2000);
    const Decoded d = Decode(jp2);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.width, 8u);
    for (std::size_t i = 0; i < 8 * 4; ++i) {
        ASSERT_EQ(d.rgba[i * 4], rgb[i * 3]) << i;
        ASSERT_EQ(d.rgba[i * 4 + 2], rgb[i * 3 + 2]) << i;
        ASSERT_EQ(d.rgba[i * 4 + 3], 255);
    }
    std::string cut = jp2.substr(0, jp2.size() / 2);
    EXPECT_FALSE(Decode(cut).ok);
}

// Writes a new image size and tile size into a JP2 file's code stream.
std::string WithJp2Size(std::string jp2, uint32_t width, uint32_t height, uint32_t tile)
{
    const std::size_t siz = jp2.find("\xFF\x51");
    EXPECT_NE(siz, std::string::npos);
    auto put32 = [&](std::size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            jp2[at + k] = char(v >> (24 - 8 * k));
    };
    put32(siz + 6, width);
    put32(siz + 10, height);
    put32(siz + 22, tile);
    put32(siz + 26, tile);
    return jp2;
}

std::string WithJpegSize(std::string jpeg, uint32_t width, uint32_t height)
{
    const std::size_t frame = jpeg.find("\xFF\xC2");
    EXPECT_NE(frame, std::string::npos);
    jpeg[frame + 5] = char(height >> 8);
    jpeg[frame + 6] = char(height);
    jpeg[frame + 7] = char(width >> 8);
    jpeg[frame + 8] = char(width);
    return jpeg;
}

uint32_t Crc32(const std::string& bytes, std::size_t from, std::size_t count)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = from; i < from + count; ++i) {
        crc ^= uint8_t(bytes[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

std::string WithPngSize(std::string png, uint32_t width, uint32_t height)
{
    auto put32 = [&](std::size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            png[at + k] = char(v >> (24 - 8 * k));
    };
    put32(16, width);
    put32(20, height);
    put32(29, Crc32(png, 12, 17));
    return png;
}

// Small files claiming huge pictures, more components than a picture has
// channels, or more tiles than their bytes can head, are refused before the
// libraries make anything; pictures their bytes hold still decode.
TEST(EmberBitmapDecode, APictureIsBoundedByWhatItsBytesCanHold)
{
    std::vector<uint8_t> samples(64 * 64 * 64);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint8_t(i * 13);
    const std::string jp2 = EncodeJp2(samples, 8, 4);
    const std::string progressive = tools::images::EncodeJpeg(samples.data(), 16, 16, 3, 75, true);
    const std::string png = tools::images::EncodePng(samples.data(), 1, 1, 4);
    const struct {
        const char* name;
        std::string bytes;
        bool read;
    } cases[] = {
        {"JPEG 2000 of 3 components, 4096 x 4096", WithJp2Size(jp2, 4096, 4096, 4096), false},
        {"JPEG 2000 of 16 components", EncodeJp2(samples, 4, 4, 16), false},
        {"JPEG 2000 of 64 components", EncodeJp2(samples, 2, 2, 64), false},
        {"JPEG 2000 of 255 x 255 tiles", WithJp2Size(jp2, 255, 255, 1), false},
        {"JPEG 2000 of 4 components", EncodeJp2(samples, 8, 8, 4), true},
        {"JPEG 2000 of 64 tiles", EncodeJp2(samples, 64, 64, 3, 8), true},
        {"progressive JPEG 4096 x 4096", WithJpegSize(progressive, 4096, 4096), false},
        {"progressive JPEG 16 x 16", progressive, true},
        {"PNG 8192 x 8192", WithPngSize(png, 8192, 8192), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        const Decoded d = Decode(c.bytes);
        EXPECT_EQ(d.ok, c.read);
        if (!c.read) {
            EXPECT_LT(c.bytes.size(), 2048u);
        }
    }
}

// The work a JPEG 2000 code stream's headers ask of the library (precincts
// and code-blocks per component and resolution, packets per layer, in the
// main header and in a tile's own, the code-blocks each present packet
// walks over and the passes it claims for them) is bounded by what a file
// of its size may cost: small files that declare the smallest precincts or
// code-blocks over a large picture, layers of packets that walk over
// thousands of code-blocks, or dozens of passes for every code-block in a
// few header bits, are refused before the library lays anything out, while
// the same settings at a cost the bytes allow, and pictures made with such
// settings by an encoder, still decode.
TEST(EmberBitmapDecode, Jpeg2000WorkIsBoundedByTheBytes)
{
    using jp2test::CodingStyle;
    using jp2test::Jp2Picture;
    auto picture = [](uint32_t side, uint16_t components, std::size_t packetBytes,
                      const std::function<void(Jp2Picture&)>& adjust) {
        Jp2Picture p;
        p.width = p.height = side;
        p.components = components;
        p.packetBytes = packetBytes;
        adjust(p);
        return jp2test::Jp2File(p);
    };
    const auto smallest = [](CodingStyle& s) { s.precincts = CodingStyle::Smallest(s.levels); };
    std::vector<uint8_t> noise(96 * 64 * 3);
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t((i * 2654435761u) >> 13);
    const struct {
        const char* name;
        std::string bytes;
        bool read;
    } cases[] = {
        // Written here: empty packets after the headers.
        {"16 x 16, one packet a resolution", picture(16, 1, 8, [](Jp2Picture&) {}), true},
        {"32 x 32, smallest precincts, a byte a packet", picture(32, 1, 360, [&](Jp2Picture& p) { smallest(p.style); }),
         true},
        {"32 x 32, smallest precincts, too few bytes", picture(32, 1, 200, [&](Jp2Picture& p) { smallest(p.style); }),
         false},
        {"450 x 450, smallest precincts", picture(450, 1, 40, [&](Jp2Picture& p) { smallest(p.style); }), false},
        {"960 x 960, smallest precincts", picture(960, 1, 800, [&](Jp2Picture& p) { smallest(p.style); }), false},
        {"960 x 960 x 3, smallest precincts", picture(960, 3, 600, [&](Jp2Picture& p) { smallest(p.style); }), false},
        {"256 x 256, 4096 layers", picture(256, 1, 800, [](Jp2Picture& p) { p.style.layers = 4096; }), false},
        {"2048 x 2048, 4 x 4 code-blocks",
         picture(2048, 1, 800, [](Jp2Picture& p) { p.style.blockWidthExp = p.style.blockHeightExp = 2; }), false},
        {"512 x 512, 4 x 4 code-blocks in 700 empty layers", picture(512, 1, 700, [](Jp2Picture& p) {
             p.style.levels = 0;
             p.style.layers = 700;
             p.style.blockWidthExp = p.style.blockHeightExp = 2;
         }),
         true},
        {"512 x 512, 700 layers walking over 4 x 4 code-blocks", picture(512, 1, 0, [](Jp2Picture& p) {
             p.style.levels = 0;
             p.style.layers = 700;
             p.style.blockWidthExp = p.style.blockHeightExp = 2;
             p.visitingPackets = true;
         }),
         false},
        {"1024 x 1024, every code-block claiming 3 passes", picture(1024, 1, 300, [](Jp2Picture& p) {
             p.claimedPasses = 3;
             p.claimedBytes = 1;
         }),
         true},
        {"4096 x 4096, every code-block claiming 88 passes", picture(4096, 1, 0, [](Jp2Picture& p) {
             p.claimedPasses = 88;
             p.claimedBytes = 1;
             p.exponent = 24;
         }),
         false},
        {"2048 x 2048 x 4, 4 x 4 code-blocks in component 0 by its own style", picture(2048, 4, 800, [](Jp2Picture& p) {
             p.mainComponentStyle = true;
             p.mainComponent.blockWidthExp = p.mainComponent.blockHeightExp = 2;
         }),
         false},
        {"960 x 960, the first tile's own smallest precincts", picture(960, 1, 700, [&](Jp2Picture& p) {
             p.tileStyle = true;
             smallest(p.tile);
         }),
         false},
        {"960 x 960 x 3, component 0's smallest precincts", picture(960, 3, 600, [&](Jp2Picture& p) {
             p.mainComponentStyle = true;
             smallest(p.mainComponent);
         }),
         false},
        {"1100 x 1100, the first tile's component 0 in 4 x 4 code-blocks", picture(1100, 1, 700, [](Jp2Picture& p) {
             p.tileComponentStyle = true;
             p.tileComponent.blockWidthExp = p.tileComponent.blockHeightExp = 2;
         }),
         false},
        {"256 x 256 in 16 tiles, 400 layers in the first", picture(256, 1, 8, [](Jp2Picture& p) {
             p.tileSide = 64;
             p.tileStyle = true;
             p.tile.layers = 400;
         }),
         false},
        {"32 x 32, 33 decomposition levels", picture(32, 1, 60, [](Jp2Picture& p) { p.style.levels = 33; }), false},
        // Made by the library's encoder with the same kinds of settings.
        {"encoded, 5 layers in precincts of 16 x 16", EncodeJp2(noise, 96, 64, 3, 0, [](opj_cparameters_t& s) {
             s.tcp_numlayers = 5;
             for (int i = 0; i < 5; ++i)
                 s.tcp_rates[i] = float(40 >> i);
             s.numresolution = 4;
             s.csty |= 0x01;
             s.res_spec = 1;
             s.prcw_init[0] = s.prch_init[0] = 16;
         }),
         true},
        {"encoded, precincts of 8 x 8 and 4 x 4 code-blocks", EncodeJp2(noise, 32, 32, 1, 0, [](opj_cparameters_t& s) {
             s.numresolution = 4;
             s.cblockw_init = s.cblockh_init = 4;
             s.csty |= 0x01;
             s.res_spec = 1;
             s.prcw_init[0] = s.prch_init[0] = 8;
         }),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        const Decoded d = Decode(c.bytes);
        EXPECT_EQ(d.ok, c.read);
        if (!c.read) {
            EXPECT_LT(c.bytes.size(), CBitmapIO::kAllowanceStepBytes);
        }
    }
}

// The packet headers are read as the library will read them: every pass a
// crafted packet claims is counted over the samples of its code-block, and
// every code-block a present packet walks over, whatever the tiles,
// components, decomposition levels and code-block sizes.
TEST(EmberBitmapDecode, Jpeg2000PacketHeadersAreCounted)
{
    struct Case {
        const char* name;
        uint32_t side, tile;
        uint16_t components;
        uint8_t levels, blockExp, passes;
        uint16_t layers;
    };
    const Case cases[] = {
        {"one component, 64 x 64 code-blocks", 200, 0, 1, 5, 6, 3, 1},
        {"three components, 16 x 16 code-blocks", 100, 0, 3, 3, 4, 30, 1},
        {"four tiles of two components", 96, 48, 2, 2, 3, 7, 1},
        {"layers walking over 4 x 4 code-blocks", 64, 0, 1, 2, 2, 0, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        jp2test::Jp2Picture p;
        p.width = p.height = c.side;
        p.tileSide = c.tile;
        p.components = c.components;
        p.style.levels = c.levels;
        p.style.blockWidthExp = p.style.blockHeightExp = c.blockExp;
        p.style.layers = c.layers;
        p.claimedPasses = c.passes;
        p.claimedBytes = 1;
        p.visitingPackets = c.passes == 0;
        p.packetBytes = 0;
        const std::string bytes = jp2test::Jp2File(p);
        Jpeg2000Work work;
        ASSERT_TRUE(MeasureJpeg2000Work(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), work));
        EXPECT_TRUE(work.packetsWalked);
        EXPECT_EQ(work.passSamples, uint64_t(c.passes) * c.side * c.side * c.components);
        EXPECT_EQ(work.visits, work.codeBlocks * c.layers);
        EXPECT_TRUE(Decode(bytes).ok);
    }
}

// Pictures made by the library's encoder decode as the library alone
// decodes them over a sweep of its settings: ratios from lossless to 1:1000,
// code-blocks down to 4 x 4, up to 20 layers, precincts, tiles, every
// progression order, the code-block modes that split a code-block's data in
// segments, and start-of-packet and end-of-header markers. The smallest of
// them pack thousands of code-blocks in a few hundred bytes, nearly all of
// them never included, and the lossless ones claim dozens of passes for
// every code-block.
TEST(EmberBitmapDecode, Jpeg2000PicturesOfEverySettingDecode)
{
    struct Picture {
        const char* name;
        uint32_t width, height, components;
        std::vector<uint8_t> samples;
    };
    std::vector<Picture> pictures = {
        {"gradient", 96, 96, 3, {}}, {"noise", 100, 75, 1, {}}, {"shapes", 64, 96, 4, {}}, {"gradient", 256, 256, 3, {}}};
    for (Picture& p : pictures) {
        p.samples.resize(std::size_t(p.width) * p.height * p.components);
        for (uint32_t y = 0; y < p.height; ++y)
            for (uint32_t x = 0; x < p.width; ++x)
                for (uint32_t c = 0; c < p.components; ++c) {
                    const std::size_t i = (std::size_t(y) * p.width + x) * p.components + c;
                    const uint32_t noise = uint32_t(i * 2654435761u) >> 24;
                    p.samples[i] = p.name[0] == 'g'   ? uint8_t(x + y * c + 40 * c)
                                   : p.name[0] == 'n' ? uint8_t(noise)
                                                      : uint8_t(((x / 16 + y / 24) % 3) * 90 + c * 20 + noise / 16);
                }
    }
    struct Settings {
        float ratio;
        int block, layers, order, mode;
        bool precincts, tiles, markers, irreversible;
    };
    auto check = [](const Picture& p, const Settings& c) {
        const std::string bytes = EncodeJp2(
            p.samples, p.width, p.height, p.components, c.tiles ? 64 : 0, [&](opj_cparameters_t& s) {
                s.tcp_numlayers = c.layers;
                // Each layer twice the bytes of the one before, the last at
                // the ratio (lossless at 1).
                for (int i = 0; i < c.layers; ++i)
                    s.tcp_rates[i] = c.ratio == 1 && i == c.layers - 1
                                         ? 0
                                         : c.ratio * float(1 << std::min(c.layers - 1 - i, 8));
                s.numresolution = 6;
                s.cblockw_init = s.cblockh_init = c.block;
                s.prog_order = OPJ_PROG_ORDER(c.order);
                s.mode = c.mode;
                s.irreversible = c.irreversible;
                if (c.markers)
                    s.csty |= 0x02 | 0x04;
                if (c.precincts) {
                    s.csty |= 0x01;
                    s.res_spec = 2;
                    s.prcw_init[0] = s.prch_init[0] = 32;
                    s.prcw_init[1] = s.prch_init[1] = 16;
                }
            });
        SCOPED_TRACE(testing::Message() << p.name << " " << p.width << " x " << p.height << " 1:" << c.ratio << ", "
                                        << c.block << " x " << c.block << " code-blocks, " << c.layers
                                        << " layers, order " << c.order << ", mode " << c.mode
                                        << (c.precincts ? ", precincts" : "") << (c.tiles ? ", tiles" : "")
                                        << (c.markers ? ", markers" : "") << (c.irreversible ? ", 9-7" : "") << ": "
                                        << bytes.size() << " bytes");
        ASSERT_FALSE(bytes.empty());
        const std::vector<uint8_t> expected = LibraryDecode(bytes);
        ASSERT_FALSE(expected.empty());
        const Decoded d = Decode(bytes);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.rgba, expected);
    };
    // Every ratio and code-block size, the other settings taking turns.
    const float ratios[] = {1, 10, 40, 200, 600, 1000};
    const int blocks[] = {64, 16, 8, 4};
    const int layerCounts[] = {1, 3, 8, 5};
    const int modes[] = {0, 1, 4, 5, 1 | 4 | 32};
    int k = 0;
    for (std::size_t i = 0; i < 3; ++i)
        for (float ratio : ratios)
            for (int block : blocks) {
                Settings c{ratio, block, 0, k % 5, modes[(k / 2) % 5], false, false, false, false};
                // Layers cost the encoder most with small code-blocks, and
                // it cannot code noise losslessly in segments.
                c.layers = std::min(layerCounts[(k + k / 4) % 4], block >= 16 ? 8 : 3);
                c.mode = ratio == 1 ? 0 : c.mode;
                c.precincts = (k / 5) % 2 == 1;
                c.tiles = (k / 3) % 3 == 0;
                c.markers = k % 7 == 0;
                c.irreversible = ratio > 1 && k % 3 == 1;
                check(pictures[i], c);
                ++k;
            }
    // Thousands of 4 x 4 code-blocks in under a kilobyte, and twenty layers
    // of small code-blocks.
    check(pictures[3], Settings{200, 4, 1, 0, 0, false, false, false, false});
    check(pictures[3], Settings{1000, 4, 1, 2, 0, true, false, false, false});
    check(pictures[0], Settings{1000, 4, 20, 0, 0, false, false, false, false});
    check(pictures[0], Settings{320, 8, 20, 1, 4, true, false, false, false});
    check(pictures[3], Settings{600, 16, 20, 4, 1, false, false, true, true});
}

TEST(EmberBitmapDecode, SizesBeyondTheLimitsAreRefused)
{
    // A TGA that claims 32767 x 32767 pixels with a few bytes of data.
    EXPECT_FALSE(Decode(Tga({0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x7F, 0xFF, 0x7F, 32, 0}, {0xFF, 1, 2, 3, 4})).ok);
    EXPECT_FALSE(Decode(tools::ember::EncodeDdsBlocks("DXT1", 40000, 4, std::vector<uint8_t>(8, 0))).ok);
    DecodedImage image;
    EXPECT_FALSE(image.Allocate(32769, 1));
    EXPECT_FALSE(image.Allocate(32768, 32768));
    EXPECT_TRUE(image.Allocate(100, 60));
}

} // namespace
