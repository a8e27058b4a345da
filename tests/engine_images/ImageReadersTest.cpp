/*
 * Checks the BMP, TGA, PNG and JPEG readers on small pictures built in memory, byte by byte or by
 * an encoder; the load test alone goes through a temporary folder. Builders make a well-formed
 * picture, tests then cut it short or overwrite header bytes at fixed offsets, and Read runs the
 * chosen reader and turns a FileError into false. The fixtures list picture rows from the top
 * while an Image keeps its bottom row first, so comparisons flip the rows. Several tests also
 * require Pixels() to stay null after a refusal or a size-only read.
 */
#include "engine/files/FileBinary.h"
#include "engine/images/Image.h"
#include "support/TempFolder.h"
#include "tools/images/ImageWriters.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <png.h>
#include <string>
#include <vector>

using namespace VelkorEngine;
using Bytes = std::vector<uint8_t>;

namespace {

// Low byte first, as BMP and TGA store numbers: 0x1234 becomes 34 12. Bits above the sixteenth are
// dropped.
void Put16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
// Low half first, so 4000 becomes A0 0F 00 00.
void Put32(Bytes& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// The 3 x 2 test picture, top row first: red, green, blue / white, black, grey.
const uint8_t kPicture[2][3][3] = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
                                   {{255, 255, 255}, {0, 0, 0}, {128, 128, 128}}};

// Builds the test picture as an uncompressed BMP of 8, 24 or 32 bits a pixel. `gap` puts filler
// bytes before the pixels, which a reader passes correctly if it follows the offset in the header.
Bytes Bmp(uint16_t bits, bool topDown, uint32_t gap = 0)
{
    const uint32_t w = 3, h = 2;
    // BMP rows are padded to a multiple of four bytes: three 8-bit pixels take 4, three 24-bit
    // pixels take 9 padded to 12, and three 32-bit pixels take exactly 12.
    const uint32_t stride = bits == 8 ? 4 : ((w * bits / 8 + 3) & ~3u);
    // 256 entries of four bytes each.
    const uint32_t palette = bits == 8 ? 1024 : 0;
    Bytes b = {'B', 'M'};
    // File size: 14 bytes of file header and 40 of picture header make 54. A 24-bit picture
    // without a gap comes to 54 + 2 * 12 = 78.
    Put32(b, 54 + palette + gap + stride * h);
    Put32(b, 0);
    // Where the pixels start, counted from the start of the file. It has to include the palette
    // and the gap.
    Put32(b, 54 + palette + gap);
    Put32(b, 40);
    Put32(b, w);
    // A negative height marks rows stored top first; -2 is written as FE FF FF FF.
    Put32(b, topDown ? uint32_t(-int32_t(h)) : h);
    Put16(b, 1);
    Put16(b, bits);
    // Compression method, 0 for none. It lies at byte 30, which the rejection test overwrites.
    Put32(b, 0);
    // The remaining header fields. Zero for the number of colours used means a full palette.
    for (int i = 0; i < 5; ++i)
        Put32(b, 0);
    if (bits == 8) {
        for (int i = 0; i < 256; ++i) {
            // The six picture colours repeat through the palette, so index row * 3 + x finds its
            // own pixel: index 4 is row 1, column 1, black. Entries are blue, green, red and a
            // spare byte.
            const uint8_t* c = kPicture[i / 3 % 2][i % 3];
            b.insert(b.end(), {c[2], c[1], c[0], 0});
        }
    }
    // A value unlike the picture's colours, so pixels read from the gap would not match.
    b.insert(b.end(), gap, 0xEE);
    for (uint32_t k = 0; k < h; ++k) {
        const uint32_t row = topDown ? k : h - 1 - k; // picture row, top first
        Bytes line;
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* c = kPicture[row][x];
            if (bits == 8)
                line.push_back(uint8_t(row * 3 + x));
            else
                line.insert(line.end(), {c[2], c[1], c[0]});
            // The fourth byte of a 32-bit pixel. ExpectPicture compares three bytes a pixel, so
            // this value is not checked.
            if (bits == 32)
                line.push_back(200);
        }
        // Zero padding up to the row size counted in the header.
        line.resize(stride, 0);
        b.insert(b.end(), line.begin(), line.end());
    }
    return b;
}

// The 18-byte TGA header with no identification text and no colour map. Type 2 is raw true colour,
// type 10 the same with run lengths.
Bytes TgaHeader(uint8_t type, uint16_t w, uint16_t h, uint8_t bits, uint8_t descriptor)
{
    Bytes b = {0, 0, type, 0, 0, 0, 0, 0};
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, w);
    Put16(b, h);
    b.push_back(bits);
    b.push_back(descriptor);
    return b;
}

Bytes Tga(bool topOrigin)
{
    // Descriptor bit 0x20 says the first stored row is the top one; without it the rows run from
    // the bottom up.
    Bytes b = TgaHeader(2, 3, 2, 24, topOrigin ? 0x20 : 0);
    for (uint32_t k = 0; k < 2; ++k) {
        const uint32_t row = topOrigin ? k : 1 - k;
        for (uint32_t x = 0; x < 3; ++x)
            b.insert(b.end(), {kPicture[row][x][2], kPicture[row][x][1], kPicture[row][x][0]});
    }
    return b;
}

// Returns what the reader returns, or false when it throws a FileError. `error` is set just on
// that throw, so a reader that merely returns false leaves it as it was. Other exceptions pass
// through to the test.
bool Read(bool (*reader)(FileBinary&, Image&, bool), const Bytes& bytes, Image& image, std::wstring* error = nullptr,
          bool withPixels = true)
{
    // The name shows up in the error messages that the BMP test compares.
    auto file = FileBinary::FromMemory(L"fixture", bytes.data(), bytes.size());
    try {
        return reader(*file, image, withPixels);
    } catch (const FileError& e) {
        if (error)
            *error = e.message;
        return false;
    }
}

// Image row 0 is the bottom picture row.
void ExpectPicture(const Image& image)
{
    // A failed ASSERT leaves this helper but not the test that called it. Here it keeps the loop
    // from comparing a picture of the wrong size.
    ASSERT_EQ(image.width, 3u);
    ASSERT_EQ(image.height, 2u);
    // 3 or 4 bytes. The step uses it, but the comparison takes the three colour bytes and ignores
    // alpha.
    const uint32_t n = image.BytesPerPixel();
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 3; ++x)
            EXPECT_EQ(std::memcmp(image.Pixels() + (y * 3 + x) * n, kPicture[1 - y][x], 3), 0) << x << "," << y;
}

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// `channels` samples a pixel: 2 grey and alpha, 3 RGB.
Bytes Png(const uint8_t* pixels, uint32_t w, uint32_t h, uint32_t channels)
{
    return AsBytes(tools::images::EncodePng(pixels, w, h, channels));
}

// Two flat halves keep lossy coding close to the source colours away from the line where they
// meet.
Bytes Jpeg(uint32_t w, uint32_t h)
{
    // Top half red, bottom half blue.
    Bytes rgb(std::size_t(w) * h * 3, 0);
    // Channel 0 is red and channel 2 is blue; the other two channels of the pixel stay zero.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            rgb[(std::size_t(y) * w + x) * 3 + (y < h / 2 ? 0 : 2)] = 255;
    return AsBytes(tools::images::EncodeJpeg(rgb.data(), w, h, 3, 95));
}

} // namespace

TEST(BmpReader, PaletteTrueColourAndTopDownGiveTheSamePicture)
{
    struct Case {
        uint16_t bits;
        bool topDown;
        uint32_t gap;
    } cases[] = {{24, false, 0}, {8, false, 0}, {24, true, 0}, {32, false, 0}, {24, false, 6}, {8, true, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " top-down " << c.topDown << " gap " << c.gap);
        Image image;
        ASSERT_TRUE(Read(ReadBMP, Bmp(c.bits, c.topDown, c.gap), image));
        // Palette pictures come out expanded to 24 bits; 32-bit ones keep their fourth channel.
        EXPECT_EQ(image.bits, c.bits == 32 ? 32u : 24u);
        ExpectPicture(image);
    }
}

// Damaged or impossible data must give the "Incorrect" message, and a well-formed variant the
// reader does not handle the "Unsupported" one.
TEST(BmpReader, RejectsBadSignatureUnsupportedAndTruncatedFiles)
{
    Bytes bad = Bmp(24, false);
    bad[0] = 'X';
    Bytes compressed = Bmp(8, false);
    // Marks the 8-bit picture as run-length coded.
    compressed[30] = 1;
    Bytes truncated = Bmp(24, false);
    // Leaves 11 of the 24 pixel bytes, less than one row.
    truncated.resize(truncated.size() - 13);
    Bytes huge = Bmp(24, false);
    // The highest width byte stays zero, so the width reads as a large positive number and not as
    // a negative one.
    huge[18] = huge[19] = huge[20] = 0xFF; // width 16M, far beyond the data
    Bytes fourBit = Bmp(24, false);
    // The low byte of the bits-per-pixel field.
    fourBit[28] = 4;
    // A header claiming 4000 x 3000 over a few pixel bytes (36 MB if made).
    Bytes bigClaim = Bmp(24, false);
    // 0x0FA0 is 4000 and 0x0BB8 is 3000, low byte first; at three bytes a pixel that is 36,000,000
    // bytes.
    bigClaim[18] = 0xA0, bigClaim[19] = 0x0F, bigClaim[20] = 0;
    bigClaim[22] = 0xB8, bigClaim[23] = 0x0B, bigClaim[24] = 0;
    struct Case {
        const Bytes* bytes;
        const wchar_t* message;
    } cases[] = {{&bad, L"Incorrect 'fixture' file format"},
                 {&compressed, L"Unsupported 'fixture' file format"},
                 {&truncated, L"Incorrect 'fixture' file format"},
                 {&huge, L"Incorrect 'fixture' file format"},
                 {&fourBit, L"Unsupported 'fixture' file format"},
                 {&bigClaim, L"Incorrect 'fixture' file format"}};
    for (const auto& c : cases) {
        Image image;
        std::wstring error;
        EXPECT_FALSE(Read(ReadBMP, *c.bytes, image, &error));
        EXPECT_EQ(error, c.message);
        // The file is checked before any pixel memory is made.
        EXPECT_EQ(image.Pixels(), nullptr);
    }
}

TEST(BmpReader, WithoutPixelsReadsOnlyTheSize)
{
    Image image;
    ASSERT_TRUE(Read(ReadBMP, Bmp(32, false), image, nullptr, false));
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.bits, 32u);
    EXPECT_EQ(image.Pixels(), nullptr);
}

TEST(TgaReader, OriginsAndRunLengthDecodeToTheSamePicture)
{
    Image bottom, top, packed;
    ASSERT_TRUE(Read(ReadTGA, Tga(false), bottom));
    ASSERT_TRUE(Read(ReadTGA, Tga(true), top));
    ExpectPicture(bottom);
    ExpectPicture(top);

    // Bottom row (white, black, grey) then top row (red, green, blue):
    // a raw packet of 2 crossing nothing, a raw packet of 2 crossing the row
    // end, then a raw packet of 2.
    Bytes rle = TgaHeader(10, 3, 2, 24, 0);
    auto bgr = [&](const uint8_t* c) { rle.insert(rle.end(), {c[2], c[1], c[0]}); };
    // A clear high bit marks a raw packet, and the low seven bits hold the count less one, so 1
    // announces two pixels.
    rle.push_back(1);
    bgr(kPicture[1][0]);
    bgr(kPicture[1][1]);
    // This packet holds the last pixel of the bottom row and the first of the top row, so decoding
    // must carry a packet over a row end.
    rle.push_back(1);
    bgr(kPicture[1][2]);
    bgr(kPicture[0][0]);
    rle.push_back(1);
    bgr(kPicture[0][1]);
    bgr(kPicture[0][2]);
    ASSERT_TRUE(Read(ReadTGA, rle, packed));
    ExpectPicture(packed);
}

TEST(TgaReader, SixteenBitPixelsAndRepeatPacketsAreClipped)
{
    Bytes b = TgaHeader(10, 2, 1, 16, 0);
    b.push_back(0x80 | 100); // asks for 101 pixels, only 2 fit
    // 0xFC00: the top bit is alpha and the next five are red at full strength. Five bits widen by
    // a shift of three, so 31 becomes 248, not 255.
    Put16(b, 0x8000 + (31 << 10));
    Image image;
    ASSERT_TRUE(Read(ReadTGA, b, image));
    ASSERT_EQ(image.bits, 32u);
    const uint8_t expected[8] = {248, 0, 0, 255, 248, 0, 0, 255};
    EXPECT_EQ(std::memcmp(image.Pixels(), expected, 8), 0);
}

TEST(TgaReader, TruncatedAndOversizedDataFailWithoutOverrun)
{
    Bytes raw = Tga(false);
    // One byte short of the 18 that the pixels need.
    raw.resize(raw.size() - 1);
    Bytes rle = TgaHeader(10, 3, 2, 24, 0);
    rle.push_back(5); // a raw packet of 6 pixels with 1 given
    rle.insert(rle.end(), {1, 2, 3});
    // 65535 x 65535 pixels of four bytes exceed 17 billion bytes, which a 32-bit size would wrap.
    Bytes huge = TgaHeader(10, 0xFFFF, 0xFFFF, 32, 0);
    huge.insert(huge.end(), {0xFF, 1, 2, 3, 4});
    // Two bytes are enough for one 15-bit pixel, so a lack of data is not what makes this one
    // fail.
    Bytes depth = TgaHeader(2, 1, 1, 15, 0);
    depth.insert(depth.end(), {0, 0});
    for (const Bytes* bytes : {&raw, &rle, &huge, &depth}) {
        Image image;
        std::wstring error;
        EXPECT_FALSE(Read(ReadTGA, *bytes, image, &error));
        // Requires a FileError with a message; a plain false would leave the text empty.
        EXPECT_FALSE(error.empty());
    }
}

TEST(PngReader, ExpandsGreyWithTransparencyAndKeepsRowsBottomUp)
{
    // Grey with alpha written through the simple interface gives a grey
    // image with an alpha channel; the reader must expand it to RGBA.
    const uint8_t greyAlpha[2 * 2 * 2] = {10, 255, 20, 128, 30, 0, 40, 255};
    Image image;
    ASSERT_TRUE(Read(ReadPNG, Png(greyAlpha, 2, 2, 2), image));
    ASSERT_EQ(image.bits, 32u);
    // PNG row 0 (10, 20) is the top: image row 1.
    const uint8_t top[8] = {10, 10, 10, 255, 20, 20, 20, 128};
    // Skips image row 0, two pixels of four bytes.
    EXPECT_EQ(std::memcmp(image.Pixels() + 8, top, 8), 0);

    // The same colours as kPicture, laid out flat, so ExpectPicture can check the result.
    const uint8_t rgb[3 * 2 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128};
    Image colour;
    ASSERT_TRUE(Read(ReadPNG, Png(rgb, 3, 2, 3), colour));
    EXPECT_EQ(colour.bits, 24u);
    ExpectPicture(colour);
}

TEST(PngReader, TransparencyChunkBecomesAlpha)
{
    // A palette picture with a tRNS chunk, written by hand through libpng.
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng hands the pointer to `out` back through png_get_io_ptr, so the encoded bytes gather
    // there.
    png_set_write_fn(
        png, &out, [](png_structp p, png_bytep d, png_size_t n) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), d, d + n);
        },
        nullptr);
    png_set_IHDR(png, info, 2, 1, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[2] = {{255, 0, 0}, {0, 0, 255}};
    png_set_PLTE(png, info, palette, 2);
    // One alpha value for two palette entries. Entries past the end of the list are opaque, hence
    // 0 for the red pixel and 255 for the blue one.
    png_byte alpha[1] = {0};
    png_set_tRNS(png, info, alpha, 1, nullptr);
    png_write_info(png, info);
    png_byte row[2] = {0, 1};
    png_write_row(png, row);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);

    Image image;
    ASSERT_TRUE(Read(ReadPNG, out, image));
    ASSERT_EQ(image.bits, 32u);
    const uint8_t expected[8] = {255, 0, 0, 0, 0, 0, 255, 255};
    EXPECT_EQ(std::memcmp(image.Pixels(), expected, 8), 0);
}

// One input ends halfway through, the other is shorter than the eight-byte PNG signature.
TEST(PngReader, DamagedDataFailsQuietly)
{
    const uint8_t rgb[3] = {1, 2, 3};
    Bytes truncated = Png(rgb, 1, 1, 3);
    truncated.resize(truncated.size() / 2);
    Image image;
    EXPECT_FALSE(Read(ReadPNG, truncated, image));
    EXPECT_FALSE(Read(ReadPNG, Bytes{1, 2, 3}, image));
}

TEST(JpegReader, DecodesRowsBottomUpAndSizeOnly)
{
    Bytes jpeg = Jpeg(16, 16);
    Image image;
    ASSERT_TRUE(Read(ReadJPEG, jpeg, image));
    ASSERT_EQ(image.width, 16u);
    ASSERT_EQ(image.bits, 24u);
    // Image row 1 lies near the bottom and row 14 near the top, both well away from the colour
    // border. The bounds are loose because JPEG is lossy.
    const uint8_t* bottom = image.Pixels() + (1 * 16 + 8) * 3;
    const uint8_t* top = image.Pixels() + (14 * 16 + 8) * 3;
    EXPECT_GT(top[0], 200);
    EXPECT_LT(top[2], 60);
    EXPECT_GT(bottom[2], 200);
    EXPECT_LT(bottom[0], 60);

    Image sizeOnly;
    ASSERT_TRUE(Read(ReadJPEG, jpeg, sizeOnly, nullptr, false));
    EXPECT_EQ(sizeOnly.height, 16u);
    EXPECT_EQ(sizeOnly.Pixels(), nullptr);
}

// libjpeg's default error handler exits the program, so reaching the checks at all is part of the
// test.
TEST(JpegReader, LibraryErrorsReturnFalseInsteadOfEndingTheProcess)
{
    Bytes garbage(64, 0x42);
    Bytes header = Jpeg(16, 16);
    // Keeps the start marker but ends before any picture data.
    header.resize(20);
    for (const Bytes* bytes : {&garbage, &header}) {
        Image image;
        EXPECT_FALSE(Read(ReadJPEG, *bytes, image));
    }
}

TEST(JpegReader, ASizeNoTextureOrFileCouldHoldIsRefusedBeforeAllocating)
{
    // A small picture whose frame header claims another size.
    const Bytes jpeg = Jpeg(16, 16);
    // Zero stands for "not found", which works because a JPEG opens with its start marker and not
    // with a frame header.
    std::size_t frame = 0;
    for (std::size_t i = 0; i + 1 < jpeg.size() && frame == 0; ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0)
            frame = i;
    ASSERT_NE(frame, 0u);
    const struct {
        uint32_t width, height;
        bool read;
    } cases[] = {
        {16, 16, true},
        {2048, 63744, false}, // taller than any texture
        {8192, 8192, false},  // fits a texture, but not in a few hundred bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Bytes claimed = jpeg;
        // After the marker come two length bytes and one precision byte, then height and width,
        // high byte first: 63744 is stored as F9 00.
        claimed[frame + 5] = uint8_t(c.height >> 8);
        claimed[frame + 6] = uint8_t(c.height);
        claimed[frame + 7] = uint8_t(c.width >> 8);
        claimed[frame + 8] = uint8_t(c.width);
        // The size-only read has to refuse the claim too, so the verdict cannot depend on decoding
        // pixels.
        for (bool withPixels : {false, true}) {
            Image image;
            EXPECT_EQ(Read(ReadJPEG, claimed, image, nullptr, withPixels), c.read);
            EXPECT_EQ(image.Pixels() != nullptr, c.read && withPixels);
        }
    }
}

TEST(ImageLoad, ChoosesReaderByExtensionFromDisk)
{
    testsupport::TempFolder folder;
    const Bytes bmp = Bmp(24, false);
    folder.Write("picture.bmp", std::string(bmp.begin(), bmp.end()));
    Image image;
    ASSERT_TRUE(image.Load(folder.File("picture.bmp"), true));
    ExpectPicture(image);
    EXPECT_FALSE(image.Load(folder.File("missing.png"), true));
}

namespace {

// Writes a new size into the first frame header (baseline, extended or
// progressive; Huffman or arithmetic coding) of a JPEG.
Bytes WithJpegSize(Bytes jpeg, uint32_t width, uint32_t height)
{
    // Starts after the two-byte start marker; the bound keeps the last byte written, i + 8, inside
    // the data.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        // 0xC4 and 0xCC lie in the same range but introduce coding tables, so they are left out.
        const uint8_t m = jpeg[i + 1];
        if (jpeg[i] == 0xFF && (m == 0xC0 || m == 0xC1 || m == 0xC2 || m == 0xC9 || m == 0xCA)) {
            jpeg[i + 5] = uint8_t(height >> 8);
            jpeg[i + 6] = uint8_t(height);
            jpeg[i + 7] = uint8_t(width >> 8);
            jpeg[i + 8] = uint8_t(width);
            return jpeg;
        }
    }
    // Records a failure and hands the bytes back unchanged; the calling test still runs on.
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// The checksum PNG chunks use, worked out bit by bit without a table. Empty data gives 0.
uint32_t Crc32(const uint8_t* data, std::size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is mixed in without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// Writes a new size, colour type and interlace method into a PNG's header
// chunk, with its checksum.
Bytes WithPngHeader(Bytes png, uint32_t width, uint32_t height, uint8_t colourType, bool interlaced)
{
    // PNG numbers go high byte first: 8192 is written as 00 00 20 00.
    auto put32 = [&](std::size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            png[at + k] = uint8_t(v >> (24 - 8 * k));
    };
    // The width follows the 8-byte signature, the 4-byte chunk length and the 4-byte chunk type.
    put32(16, width);
    put32(20, height);
    png[25] = colourType;
    png[28] = interlaced ? 1 : 0;
    // Must come last, as it covers the fields just written: 4 type bytes and 13 data bytes from
    // offset 12. With a stale checksum the file could be refused for that instead of its size.
    put32(29, Crc32(png.data() + 12, 17));
    return png;
}

} // namespace

// Small files claiming huge pictures are refused on their header, before the
// picture or the libraries' buffers are made: the size-only read, which
// allocates nothing, already refuses them. Pictures their bytes can hold,
// flat ones included, are still read.
TEST(ImageReaders, APictureIsBoundedByWhatItsBytesCanHold)
{
    const Bytes grey(16 * 16, 128);
    const Bytes rgb(16 * 16 * 3, 128);
    auto jpeg = [](const Bytes& pixels, uint32_t channels, bool progressive, bool arithmetic) {
        return AsBytes(tools::images::EncodeJpeg(pixels.data(), 16, 16, channels, 75, progressive, arithmetic));
    };
    const Bytes rgba(4, 200);
    const Bytes png1x1 = AsBytes(tools::images::EncodePng(rgba.data(), 1, 1, 4));
    // One megabyte of a single value packs into a small file, the case a size limit must not
    // refuse by mistake.
    const Bytes flat(512 * 512 * 4, 77);
    const Bytes flatPng = AsBytes(tools::images::EncodePng(flat.data(), 512, 512, 4));
    const struct Case {
        const char* name;
        bool (*reader)(FileBinary&, Image&, bool);
        Bytes bytes;
        bool read;
    } cases[] = {
        {"arithmetic grey 16384 x 16384", ReadJPEG, WithJpegSize(jpeg(grey, 1, false, true), 16384, 16384), false},
        {"arithmetic progressive grey 16384 x 16384", ReadJPEG,
         WithJpegSize(jpeg(grey, 1, true, true), 16384, 16384), false},
        {"arithmetic colour 9459 x 9459", ReadJPEG, WithJpegSize(jpeg(rgb, 3, false, true), 9459, 9459), false},
        {"arithmetic progressive colour 9459 x 9459", ReadJPEG,
         WithJpegSize(jpeg(rgb, 3, true, true), 9459, 9459), false},
        {"Huffman progressive colour 4096 x 4096", ReadJPEG, WithJpegSize(jpeg(rgb, 3, true, false), 4096, 4096),
         false},
        {"arithmetic colour 16 x 16", ReadJPEG, jpeg(rgb, 3, false, true), true},
        {"arithmetic progressive grey 16 x 16", ReadJPEG, jpeg(grey, 1, true, true), true},
        {"PNG RGBA 8192 x 8192", ReadPNG, WithPngHeader(png1x1, 8192, 8192, 6, false), false},
        {"PNG RGBA 8192 x 8192 interlaced", ReadPNG, WithPngHeader(png1x1, 8192, 8192, 6, true), false},
        {"PNG RGBA 32768 x 2048", ReadPNG, WithPngHeader(png1x1, 32768, 2048, 6, false), false},
        {"PNG RGB 9459 x 9459", ReadPNG, WithPngHeader(png1x1, 9459, 9459, 2, false), false},
        {"PNG flat RGBA 512 x 512", ReadPNG, flatPng, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Guards the fixtures themselves: a refused file stays under 1024 bytes, and a readable
        // one under 20000, so the claims are tested against truly small data.
        EXPECT_LT(c.bytes.size(), c.read ? 20000u : 1024u);
        for (bool withPixels : {false, true}) {
            Image image;
            EXPECT_EQ(Read(c.reader, c.bytes, image, nullptr, withPixels), c.read);
            EXPECT_EQ(image.Pixels() != nullptr, c.read && withPixels);
        }
    }
}

TEST(ImageReaders, FileCouldHoldBoundsJpegPicturesAtAThousandPixelsAByte)
{
    EXPECT_TRUE(JpegFileCouldHold(1024, 1));
    EXPECT_FALSE(JpegFileCouldHold(1025, 1));
    // 16384 * 16384 is 268,435,456, exactly 262144 * 1024, so the limit itself is accepted.
    EXPECT_TRUE(JpegFileCouldHold(uint64_t(16384) * 16384, 262144));
    EXPECT_FALSE(JpegFileCouldHold(uint64_t(16384) * 16384, 124));
    // No bytes can hold no pixels, but not even one.
    EXPECT_FALSE(JpegFileCouldHold(1, 0));
    EXPECT_TRUE(JpegFileCouldHold(0, 0));
}
