// The texture table, texture discovery, padding and mip chains, the DDS and
// PVR readers and the texture budget.
#include "RenderTestSupport.h"

#include "engine/core/Errors.h"
#include "engine/core/Published.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileManager.h"
#include "engine/images/Image.h"
#include "engine/render/TextureFiles.h"
#include "engine/render/TextureImage.h"
#include "engine/render/TextureManager.h"
#include "support/TempFolder.h"
#include "tools/textures/TextureWriters.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace VelkorEngine;
using namespace rendertest;
using TextureTools::TsfRecord;

namespace {

std::unique_ptr<FileBinary> Memory(const std::string& bytes)
{
    return FileBinary::FromMemory(L"mem", bytes.data(), bytes.size());
}

// Overwrites four bytes in place, low byte first, so the string must already reach at + 4. The
// value 300 is stored as 2C 01 00 00.
void PutU32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = char((v >> (8 * i)) & 0xFF);
}

// A 24-bit BMP of one colour.
std::string Bmp(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b)
{
    // BMP rows are padded to a multiple of four bytes: 150 pixels take 450 bytes and are stored in
    // 452.
    const uint32_t row = (w * 3 + 3) & ~3u;
    // The pixels start at 54, after the file header of 14 bytes and the info header of 40. Fields
    // that are not set below stay zero, which for the compression field means plain pixels.
    std::string s(54 + size_t(row) * h, '\0');
    s[0] = 'B';
    s[1] = 'M';
    PutU32(s, 2, uint32_t(s.size()));
    PutU32(s, 10, 54);
    PutU32(s, 14, 40);
    PutU32(s, 18, w);
    PutU32(s, 22, h);
    s[26] = 1;
    s[28] = 24;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const size_t p = 54 + size_t(y) * row + x * 3;
            // BMP stores blue first. Rows run from the bottom up, which does not matter here
            // because the picture has a single colour.
            s[p] = char(b);
            s[p + 1] = char(g);
            s[p + 2] = char(r);
        }
    return s;
}

std::vector<uint8_t> Gradient(uint32_t w, uint32_t h)
{
    // Red grows with x, green with y, and alpha wraps to 0 each time x + y reaches a multiple of
    // 64, so neighbouring blocks differ and misplaced data shows.
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(x * 255 / w);
            p[1] = uint8_t(y * 255 / h);
            p[2] = 128;
            p[3] = uint8_t((x + y) * 4);
        }
    return rgba;
}

bool IsCheckerboard(const Image* image)
{
    // The placeholder for a failed load is recognised by its 64 x 64 size and a first pixel with
    // full red and no blue. A null or empty image gives false.
    return image && image->width == 64 && image->height == 64 && image->Pixels() && image->Pixels()[0] == 255 &&
           image->Pixels()[2] == 0;
}

// ---- texture table ---------------------------------------------------------------

TEST(TextureTable, RecordsAreFoundByBinarySearch)
{
    // The records are deliberately not in name order, while a binary search needs sorted names, so
    // a lookup that finds them also proves that the order was put right on the way.
    const std::string bytes = TextureTools::WriteTsf({
        {"data\\textures\\sky", ".dds", "", 512, 256, 32, 11, 1},
        {"data\\textures\\grass", ".jpg", "_alpha.tga", 300, 200, 32, 3, 0},
        {"data\\textures\\a", ".png", "", 8, 8, 24, 1, 0},
    });
    TextureInfoBox box(nullptr);
    auto file = Memory(bytes);
    box.Read(*file);
    ASSERT_EQ(box.records.size(), 3u);
    // The alpha path starts as "x", so an empty result shows that the lookup cleared it and did
    // not merely leave it alone.
    std::string colour, alpha = "x";
    const TextureRecord* sky = box.FindTextureFiles("data\\textures\\sky", &colour, &alpha);
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(colour, "data\\textures\\sky.dds");
    EXPECT_EQ(alpha, "");
    EXPECT_EQ(sky->width, 512u);
    EXPECT_EQ(sky->format, 11u);
    box.FindTextureFiles("data\\textures\\grass", &colour, &alpha);
    EXPECT_EQ(alpha, "data\\textures\\grass_alpha.tga");
    // Both output strings may be null when the caller only wants the record.
    EXPECT_EQ(box.FindTextureFiles("data\\textures\\zzz", nullptr, nullptr), nullptr);
}

TEST(TextureTable, MalformedTablesFailCleanly)
{
    // The cases below patch this table by byte position: the version is at 9, the record count at
    // 13, and the first record starts at 17 with the length byte of its name, followed by the
    // letter at 18 and the terminator at 19.
    const std::string good = TextureTools::WriteTsf({{"a", ".png", "", 8, 8, 24, 1, 0}, {"b", ".png", "", 8, 8, 24, 1, 0}});
    struct Case {
        const char* what;
        std::string bytes;
        size_t recordsKept;
    };
    std::vector<Case> cases;
    std::string magic = good;
    magic[4] = 'X';
    cases.push_back({"magic", magic, 0});
    std::string version = good;
    PutU32(version, 9, 101);
    cases.push_back({"version", version, 0});
    // One extra byte makes the file size disagree with the contents, and this is found before any
    // record is kept.
    cases.push_back({"size", good + "x", 0});
    std::string count = good;
    PutU32(count, 13, 3); // more records than present
    // Both records present are read and kept before the third turns out to be missing, so a throw
    // does not mean that the table is empty.
    cases.push_back({"count", count, 2});
    std::string zeroLength = good;
    zeroLength[17] = 0;
    cases.push_back({"zero length", zeroLength, 0});
    std::string longString = good;
    longString[17] = char(200);
    cases.push_back({"string past the end", longString, 0});
    std::string noTerminator = good;
    noTerminator[19] = 'x';
    cases.push_back({"no terminator", noTerminator, 0});
    for (const Case& c : cases) {
        TextureInfoBox box(nullptr);
        auto file = Memory(c.bytes);
        EXPECT_THROW(box.Read(*file), FileError) << c.what;
        EXPECT_EQ(box.records.size(), c.recordsKept) << c.what;
    }
}

// ---- discovery ---------------------------------------------------------------------

class TextureFilesTest : public testing::Test {
protected:
    // Each test gets its own file manager rooted at a fresh temporary folder. The folder is
    // declared first, so it outlives the manager.
    void SetUp() override { files.Make(Utf8ToWideLocal(folder.Path()), false); }
    void TearDown() override { files.Reset(); }
    static std::wstring Utf8ToWideLocal(const std::string& s) { return std::wstring(s.begin(), s.end()); }
    // Files go below data/, which the tests then name with a backslash, as the engine's own paths
    // do.
    void Put(const std::string& name, const std::string& bytes) { folder.Write("data/" + name, bytes); }

    testsupport::TempFolder folder;
    Published<FileManager> files;
};

TEST_F(TextureFilesTest, DiscoveryOrderAndAlphaCompanions)
{
    // Every file holds the same BMP bytes, whatever its extension, because only the names matter
    // here and nothing is decoded.
    const std::string bmp = Bmp(4, 4, 1, 2, 3);
    Put("a.jpg", bmp);
    Put("a.png", bmp);
    Put("b.jpg", bmp);
    Put("b_alpha.tga", bmp);
    Put("c.png", bmp);
    Put("c_alpha.tga", bmp);
    Put("e.bmp", bmp);
    Put("e_alpha.jpg", bmp);
    Put("e_alpha.bmp", bmp);
    // clang-format off
    const struct { const char* name; const char* colour; const char* alpha; } cases[] = {
        {"data\\a", "data\\a.jpg", ""},
        {"data\\b", "data\\b.jpg", "data\\b_alpha.tga"},
        {"data\\c", "data\\c.png", ""},
        {"data\\d", "data\\d.bmp", ""},
        {"data\\e", "data\\e.bmp", "data\\e_alpha.jpg"},
    };
    // clang-format on
    TextureInfoBox box(nullptr);
    // The table is empty, so each name falls through to a search on disk. A .jpg wins over a .png,
    // a .png takes no alpha companion even if one exists, and a .jpg companion wins over a .bmp
    // one. A name without any file still gets a .bmp path, and the null result only says that
    // there is no record.
    for (const auto& c : cases) {
        std::string colour, alpha;
        EXPECT_EQ(box.FindTextureFiles(c.name, &colour, &alpha), nullptr);
        EXPECT_EQ(colour, c.colour);
        EXPECT_EQ(alpha, c.alpha);
    }
}

TEST_F(TextureFilesTest, PicturesArePaddedToPowersOfTwoWithTransparentPadding)
{
    Put("pic.bmp", Bmp(300, 200, 200, 100, 50));
    Put("pic_alpha.bmp", Bmp(150, 100, 255, 255, 255));
    TextureImage image("data\\pic", false, false);
    // Reading the info gives the size of the picture in the file; Load replaces it with the padded
    // size, 300 to 512 and 200 to 256.
    image.ReadInfo();
    EXPECT_EQ(image.width, 300u);
    EXPECT_EQ(image.height, 200u);
    image.Load();
    EXPECT_EQ(image.width, 512u);
    EXPECT_EQ(image.height, 256u);
    EXPECT_EQ(image.bits, 32u);
    ASSERT_NE(image.alphaImage, nullptr);
    // The mask is only half the size of the picture, yet it must end up at the same padded size so
    // that the two can be combined texel by texel.
    EXPECT_EQ(image.alphaImage->width, 512u);
    const Image& colour = *image.colorImage;
    EXPECT_EQ(colour.Pixels()[0], 200);                  // picture at the bottom-left
    // Column 400 lies right of the 300 pixels of the picture. The images themselves still have
    // three bytes per pixel; the 32 bits above count the separate mask as well.
    EXPECT_EQ(colour.Pixels()[(10 * 512 + 400) * 3], 0); // black padding
    EXPECT_EQ(image.alphaImage->Pixels()[(10 * 512 + 10) * 3], 255);
    EXPECT_EQ(image.alphaImage->Pixels()[(10 * 512 + 400) * 3], 0); // transparent padding
}

TEST_F(TextureFilesTest, MissingFileLoadsTheCheckerboard)
{
    TextureImage image("data\\nothing", false, false);
    // When nothing is found the path falls back to the .bmp name, and Load then shows the
    // placeholder instead of throwing.
    EXPECT_EQ(image.colorPath, "data\\nothing.bmp");
    image.Load();
    EXPECT_TRUE(IsCheckerboard(image.colorImage.get()));
}

TEST(MipChain, HalvesDownToOnePixel)
{
    VideoSettingsBlock& settings = DefaultVideoSettings();
    auto picture = std::make_unique<Image>();
    picture->Create(256, 64, 24, true);
    TextureImage image(std::move(picture), nullptr, true, false);
    image.Load();
    // The sides are halved separately and stop at 1, so the chain goes on through 4 x 1 and 2 x 1
    // until both are 1. The full-size picture is not part of the list.
    const uint32_t expected[][2] = {{128, 32}, {64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}};
    ASSERT_EQ(image.mipLevels.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(image.mipLevels[i]->width, expected[i][0]);
        EXPECT_EQ(image.mipLevels[i]->height, expected[i][1]);
    }
    // The global switch wins over the request made for the single texture.
    settings.useMipMapping = false;
    auto other = std::make_unique<Image>();
    other->Create(16, 16, 24, true);
    TextureImage off(std::move(other), nullptr, true, false);
    off.Load();
    EXPECT_TRUE(off.mipLevels.empty());
    // These settings are shared by the whole process, so the defaults are put back for the tests
    // that follow.
    settings = VideoSettingsBlock{};
}

TEST(MipChain, DownsampleRoundsAndTakesAlpha)
{
    Image source, alpha, out;
    source.Create(2, 2, 24, true);
    // Only red differs between the four pixels. Green and blue are constant and must come through
    // without a rounding error.
    const uint8_t px[12] = {0, 10, 255, 1, 10, 255, 2, 10, 255, 3, 10, 255};
    std::memcpy(source.Pixels(), px, 12);
    alpha.Create(2, 2, 8, true);
    // The mask averages to (0 + 0 + 255 + 255 + 2) / 4 = 128. It has a single channel of its own,
    // and giving it makes the result 32 bits wide.
    const uint8_t a[4] = {0, 0, 255, 255};
    std::memcpy(alpha.Pixels(), a, 4);
    DownsampleImage(out, source, &alpha);
    EXPECT_EQ(out.bits, 32u);
    EXPECT_EQ(out.Pixels()[0], 2); // (0 + 1 + 2 + 3 + 2) / 4
    EXPECT_EQ(out.Pixels()[3], 128);
}

TEST(PowerOfTwo, Table)
{
    // The result is never below 1 and is capped at 32768, so for 40000 it is smaller than the
    // input. By the same limit 65536 does not count as a power of two below.
    const struct {
        uint32_t n, next;
    } cases[] = {{0, 1}, {1, 1}, {3, 4}, {300, 512}, {32768, 32768}, {40000, 32768}};
    for (const auto& c : cases)
        EXPECT_EQ(NextPowerOfTwo(c.n), c.next) << c.n;
    EXPECT_TRUE(IsPowerOfTwo(256));
    EXPECT_FALSE(IsPowerOfTwo(65536));
}

// ---- DDS -----------------------------------------------------------------------------

TEST(DdsFile, SnappyLevelZeroIsReadIntoTheImage)
{
    // A render system must be published here: it says which formats the card takes, and with DXT5
    // among them the blocks stay compressed instead of being decoded.
    PublishedFakeWindow window(800, 600, 1920, 1080);
    RecordingRenderSystem rs;
    const auto rgba = Gradient(256, 256);
    FileDDS dds(Memory(TextureTools::WriteDds(rgba.data(), 256, 256, 5, true)));
    EXPECT_EQ(dds.formatCode, uint32_t(TextureFormatDXT5));
    // Level 1 is 128 x 128, that is 32 x 32 blocks of 16 bytes, or 16384.
    EXPECT_EQ(dds.LevelSize(1), 16384u);
    Image image;
    ASSERT_TRUE(dds.ReadLevel(0, image));
    EXPECT_EQ(image.width, 256u);
    EXPECT_EQ(image.bits, 32u);
    EXPECT_EQ(image.byteSize, 65536u);
    const auto blocks = TextureTools::EncodeDxt(rgba.data(), 256, 256, 5);
    // The image holds the unpacked snappy stream as it is, still DXT blocks, so it must match the
    // encoder's output byte for byte.
    EXPECT_EQ(std::memcmp(image.Pixels(), blocks.data(), blocks.size()), 0);

    const auto tiny = Gradient(2, 2);
    FileDDS small(Memory(TextureTools::WriteDds(tiny.data(), 2, 2, 1, true)));
    // A picture smaller than a block still takes a whole one, which is 8 bytes for DXT1.
    EXPECT_EQ(small.LevelSize(0), 8u);
    ASSERT_TRUE(small.ReadLevel(0, image));
    EXPECT_EQ(image.byteSize, 8u);
}

TEST(DdsFile, BadSnappyPayloadsFailWithoutWritingPastTheImage)
{
    PublishedFakeWindow window(800, 600, 1920, 1080);
    RecordingRenderSystem rs;
    const auto rgba = Gradient(64, 64);
    const std::string good = TextureTools::WriteDds(rgba.data(), 64, 64, 5, true);
    std::string corrupt = good;
    // The damage starts past the 128 bytes of the header, so the header stays valid and only the
    // stream is broken.
    for (size_t i = 140; i < corrupt.size(); i += 7)
        corrupt[i] = char(0xFF);
    std::string tooLong = good; // the header says 32 x 32: the stream holds four times the level
    // The stream unpacks to 16 x 16 blocks of 16 bytes, 4096 in all, while a level of 32 x 32 has
    // room for only 1024.
    PutU32(tooLong, 12, 32);
    PutU32(tooLong, 16, 32);
    // The payload is one byte over the limit.
    std::string huge = good.substr(0, 128) + std::string(FileDDS::kMaxPayload + 1, '\0');
    const std::string truncated = good.substr(0, good.size() - 10);
    for (const std::string* bytes : std::vector<const std::string*>{&corrupt, &tooLong, &huge, &truncated}) {
        FileDDS dds(Memory(*bytes));
        Image image;
        EXPECT_FALSE(dds.ReadLevel(0, image));
        // A failed read must leave the image empty, so a caller cannot take half-written pixels
        // for a picture.
        EXPECT_TRUE(image.empty);
    }
    // A second level has no stream of its own.
    FileDDS withMips(Memory(good));
    // The count is set on the object and not in the file, so level 1 passes as an existing level
    // and the refusal comes from the missing stream.
    withMips.flags |= FileDDS::FlagMipMapCount;
    withMips.mipMapCount = 2;
    Image level1;
    EXPECT_FALSE(withMips.ReadLevel(1, level1));
}

// A snappy stream that announces `length` bytes but holds only a literal
// and `copies` copy elements of 64 bytes each.
std::string SnappyClaiming(uint32_t length, int copies)
{
    std::string out;
    // Snappy starts with the unpacked length in groups of seven bits, lowest first, with the top
    // bit set while more follow. A length of 300 becomes AC 02.
    for (uint32_t v = length;; v >>= 7) {
        out += char(v >= 0x80 ? (v & 0x7F) | 0x80 : v);
        if (v < 0x80)
            break;
    }
    // The tag 0C announces a literal of four bytes, as its upper six bits hold the length less
    // one. The explicit size keeps the exact byte count.
    out += std::string("\x0C\x01\x02\x03\x04", 5);
    for (int i = 0; i < copies; ++i)
        out += std::string("\xFE\x04\x00", 3);
    return out;
}

// Small files are refused on their header when the level's side is past any
// texture's or the stream announces more than its bytes can expand to; a
// chain never has more levels than halving the longer side gives.
TEST(DdsFile, ALevelIsBoundedByTheSideLimitAndWhatItsStreamCanHold)
{
    PublishedFakeWindow window(800, 600, 1920, 1080);
    RecordingRenderSystem rs;
    const auto four = Gradient(4, 4);
    const std::string header = TextureTools::WriteDds(four.data(), 4, 4, 5, true).substr(0, 128);
    // Builds a file from a valid header with new sides and format digit. The stream really holds 4
    // + 20 * 64 = 1284 bytes, whatever length it announces.
    auto claiming = [&](uint32_t w, uint32_t h, uint32_t dxt, uint32_t length) {
        std::string bytes = header;
        PutU32(bytes, 12, h);
        PutU32(bytes, 16, w);
        // The format name starts at byte 84, so its digit is the fourth character, at 87.
        bytes[84 + 3] = char('0' + dxt);
        return bytes + SnappyClaiming(length, 20);
    };
    const std::vector<uint8_t> wide(size_t(65536) * 4 * 4, 90);
    // The 67108864 and 65536 wide cases break the side limit, the latter with all its data
    // present. The 16384 x 4096 case stays within it and fails because a stream of some 70 bytes
    // cannot unpack to 67108864. A side of exactly 32768 is still read.
    const struct {
        const char* name;
        std::string bytes;
        bool read;
    } cases[] = {
        {"DXT5 67108864 x 1 announcing its level", claiming(67108864, 1, 5, 268435456), false},
        {"DXT5 16384 x 4096 announcing its level", claiming(16384, 4096, 5, 67108864), false},
        {"DXT1 65536 x 4 with all its blocks", TextureTools::WriteDds(wide.data(), 65536, 4, 1, true), false},
        {"DXT1 32768 x 4 with all its blocks", TextureTools::WriteDds(wide.data(), 32768, 4, 1, true), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileDDS dds(Memory(c.bytes));
        Image image;
        EXPECT_EQ(dds.ReadLevel(0, image), c.read);
        EXPECT_EQ(image.Pixels() != nullptr, c.read);
    }
    // The refused claim of 268435456 bytes sits in a file of under 200.
    EXPECT_LT(cases[0].bytes.size(), 200u);

    const auto eight = Gradient(8, 4);
    std::string endless = TextureTools::WriteDds(eight.data(), 8, 4, 5, true);
    // The level count in the header is used only with its flag set, so the flags are rewritten
    // together with it.
    PutU32(endless, 8, FileDDS::FlagMipMapCount | FileDDS::FlagWidth | FileDDS::FlagHeight);
    PutU32(endless, 28, 0xFFFFFFFFu);
    // Halving 8 gives 8, 4, 2, 1, so four levels remain of the huge count.
    EXPECT_EQ(FileDDS(Memory(endless)).LevelCount(), 4u);
}

TEST(DdsFile, HeaderChecks)
{
    PublishedFakeWindow window(800, 600, 1920, 1080);
    RecordingRenderSystem rs;
    const auto rgba = Gradient(8, 8);
    std::string noFourCC = TextureTools::WriteDds(rgba.data(), 8, 8, 1, true);
    // Replaces the pixel format flags, so the file no longer says that a four-letter format code
    // is present.
    PutU32(noFourCC, 80, 0x40);
    try {
        FileDDS dds(Memory(noFourCC));
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.message, L"DDS format not supported (only DXTn)!");
    }
    // Takes DXT5 away from the card's formats. While a render system is published, an unsupported
    // format is an error and is not decoded in software.
    rs.system->supportedTextureFormats &= ~uint32_t(FormatDXT5);
    try {
        FileDDS dds(Memory(TextureTools::WriteDds(rgba.data(), 8, 8, 5, true)));
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.message, L"Video card not supported DXT5!");
    }
    // The 60 bytes end inside the header of 128.
    EXPECT_THROW(FileDDS(Memory(noFourCC.substr(0, 60))), FileError);
}

TEST(DdsFile, SoftwareDecodeWithoutRenderSystem)
{
    // With no render system there is no card to ask, so the reader decodes the blocks itself and
    // reports plain RGBA.
    testsupport::Withdrawn<RenderSystem> noRenderSystem;
    // The sides 6 and 5 are not multiples of 4, so the blocks at the right and bottom edges are
    // only partly used, and the decoder must write just the 30 texels inside.
    std::vector<uint8_t> rgba(6 * 5 * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 255; // red, opaque
        rgba[i + 3] = 255;
    }
    for (uint32_t dxt : {1u, 3u, 5u}) {
        FileDDS dds(Memory(TextureTools::WriteDds(rgba.data(), 6, 5, dxt, false)));
        EXPECT_EQ(dds.formatCode, uint32_t(TextureFormatRGBA));
        Image image;
        ASSERT_TRUE(dds.ReadLevel(0, image)) << dxt;
        for (uint32_t i = 0; i < 30; ++i) {
            EXPECT_EQ(image.Pixels()[i * 4], 255) << dxt;
            EXPECT_EQ(image.Pixels()[i * 4 + 1], 0) << dxt;
            EXPECT_EQ(image.Pixels()[i * 4 + 3], 255) << dxt;
        }
    }
}

TEST(DxtBlock, PunchThroughAndAlphaTables)
{
    // DXT1 with colour 0 <= colour 1: index 3 is transparent black, index 2 the mean.
    const uint8_t dxt1[8] = {0x00, 0x00, 0xFF, 0xFF, 0x38, 0, 0, 0}; // texels 0, 1, 2: indices 0, 2, 3
    uint8_t out[64];
    DecodeDxtBlock(1, dxt1, out);
    EXPECT_EQ(out[0 * 4 + 3], 255);
    EXPECT_EQ(out[1 * 4 + 0], 127); // (0 + 255) / 2
    EXPECT_EQ(out[1 * 4 + 3], 255);
    EXPECT_EQ(out[2 * 4 + 3], 0);
    // DXT5 six-value mode: index 6 is 0, index 7 is 255.
    const uint8_t dxt5[16] = {10, 20, 0x3E, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
    // Alpha indices have three bits and are read from the lowest bit up: 3E is 00 111 110 in
    // binary, so the first texel has index 6 and the second 7. The end values 10 and 20 are in
    // rising order, which selects the six-value mode.
    DecodeDxtBlock(5, dxt5, out);
    EXPECT_EQ(out[0 * 4 + 3], 0);   // index 6
    EXPECT_EQ(out[1 * 4 + 3], 255); // index 7
    EXPECT_EQ(out[2 * 4 + 3], 10);  // index 0
}

TEST_F(TextureFilesTest, BadDdsTextureShowsTheCheckerboard)
{
    PublishedFakeWindow window(800, 600, 1920, 1080);
    RecordingRenderSystem rs;
    const auto rgba = Gradient(64, 64);
    std::string bad = TextureTools::WriteDds(rgba.data(), 64, 64, 5, true);
    // Half the stream is missing, so the header can be read and the failure comes only when the
    // level is unpacked.
    bad.resize(bad.size() / 2);
    Put("bad.dds", bad);
    Put("good.dds", TextureTools::WriteDds(rgba.data(), 64, 64, 3, true));
    TextureImage broken("data\\bad", false, false);
    broken.Load();
    EXPECT_TRUE(IsCheckerboard(broken.colorImage.get()));
    TextureImage fine("data\\good", false, false);
    fine.Load();
    // The intact file keeps its compressed format all the way through TextureImage.
    EXPECT_EQ(fine.format, uint32_t(TextureFormatDXT3));
    EXPECT_EQ(fine.width, 64u);
}

// ---- PVR -----------------------------------------------------------------------------

std::string Pvr(uint32_t w, uint32_t h, uint32_t type, uint32_t bpp, uint32_t mips, const std::string& body)
{
    // The header has 52 bytes and states its own size first; height comes before width. The mip
    // flag is set only for a count other than 0, and fields that are not written stay zero.
    std::string s(52, '\0');
    PutU32(s, 0, 52);
    PutU32(s, 4, h);
    PutU32(s, 8, w);
    PutU32(s, 12, mips);
    PutU32(s, 16, type | (mips ? FilePVR::FlagMipMaps : 0));
    PutU32(s, 20, uint32_t(body.size()));
    PutU32(s, 24, bpp);
    return s + body;
}

TEST(PvrFile, Rgba4444Texel)
{
    // The two bytes form the little-endian value 0xF00F, with red in the top four bits and alpha
    // in the lowest. Each group of four bits is multiplied by 16, so 15 becomes 240 and not 255.
    FilePVR pvr(Memory(Pvr(1, 1, 16, 16, 0, std::string("\x0F\xF0", 2))));
    EXPECT_EQ(pvr.formatCode, uint32_t(TextureFormatRGBA4444));
    Image image;
    ASSERT_TRUE(pvr.ReadLevel(0, image));
    EXPECT_EQ(image.Pixels()[0], 240);
    EXPECT_EQ(image.Pixels()[1], 0);
    EXPECT_EQ(image.Pixels()[2], 0);
    EXPECT_EQ(image.Pixels()[3], 240);
    // Reading expands the texels, so the format code changes with it and has to be read again
    // after ReadLevel.
    EXPECT_EQ(pvr.formatCode, uint32_t(TextureFormatRGBA));
}

TEST(PvrFile, PvrtcLevelsAndConstantColour)
{
    // Every block: colour A and B opaque pure red, modulation anything.
    std::string block(8, '\0');
    // Each half has its opaque bit on top and full red in the five bits below. With both colours
    // equal, neither the modulation nor the blending between blocks can change the result.
    const uint32_t colour = 0x8000u | (31u << 10) | 0x80000000u | (31u << 26);
    for (int i = 0; i < 4; ++i)
        block[4 + i] = char((colour >> (8 * i)) & 0xFF);
    block[0] = char(0x5A);
    std::string body;
    // A block covers 8 x 4 texels, so 32 x 16 needs 16 blocks and 16 x 8 needs 4. The third level
    // would need only one, but PVRTC stores at least 2 x 2 blocks, hence 4 again.
    for (int i = 0; i < 16 + 4 + 4; ++i)
        body += block;
    FilePVR pvr(Memory(Pvr(32, 16, 24, 2, 3, body)));
    EXPECT_EQ(pvr.mipLevelCount, 3u);
    EXPECT_EQ(pvr.LevelSize(32, 16), 128u);
    EXPECT_EQ(pvr.LevelSize(16, 8), 32u);
    for (uint32_t level = 0; level < 3; ++level) {
        Image image;
        ASSERT_TRUE(pvr.ReadLevel(level, image)) << level;
        // Level 2 would be 8 x 4 by halving, but it is decoded at the smallest stored size, 16 x
        // 8.
        EXPECT_EQ(image.width, level == 0 ? 32u : 16u);
        EXPECT_EQ(image.height, level == 0 ? 16u : 8u);
        for (uint32_t i = 0; i < image.width * image.height; ++i) {
            ASSERT_EQ(image.Pixels()[i * 4], 255);
            ASSERT_EQ(image.Pixels()[i * 4 + 1], 0);
            ASSERT_EQ(image.Pixels()[i * 4 + 3], 255);
        }
    }
    Image past;
    EXPECT_FALSE(pvr.ReadLevel(3, past)); // runs off the data
    EXPECT_TRUE(past.empty);
}

TEST(PvrFile, Pvrtc2bppOneAxisModesTakeTheCentreTexelsHighBit)
{
    // Colour A opaque black, colour B opaque white, interpolated modulation:
    // a texel's grey is its weight (0 to 8) x 255 / 8. Stored texels hold 2
    // bits each, in row order over the texels with even x + y; texel 10 is
    // the centre (4, 2). Bit 0 selects the one-axis modes, bit 20 which axis.
    struct Case {
        const char* name;
        uint32_t values[16]; // stored 2-bit values, texel 0 first
        struct Texel {
            uint32_t x, y;
            int grey;
        } texels[3];
    };
    // The stored values 0 to 3 stand for weights 0, 3, 5 and 8, and averages are rounded up. In
    // the horizontal case texel (3, 2) lies between 3 and 8, which gives 6 and a grey of 191; (5,
    // 2) lies between 8 and 5, which gives 7 and 223. In the vertical case (4, 3) takes the
    // centre, 0, and the top texel of the block below, 8, which gives 4 and 127.
    const Case cases[] = {
        // Horizontal only (bit 20 clear): the centre texel reads 2 | bit 21 = 3.
        {"horizontal", {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 2, 0, 0, 0, 0}, {{4, 2, 255}, {3, 2, 191}, {5, 2, 223}}},
        // Vertical only (bit 20 set): the centre texel reads 1 with bit 21
        // clear = 0; texel (4, 1) averages (4, 0) = 3 and the centre.
        {"vertical", {1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}, {{4, 2, 0}, {4, 1, 127}, {4, 3, 127}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t modulation = 0;
        for (uint32_t n = 0; n < 16; ++n)
            modulation |= c.values[n] << (2 * n);
        // The lowest bit is the mode bit and not part of colour A, which otherwise has only its
        // opaque bit set and is therefore black. The upper half is opaque white.
        const uint32_t colour = 0x8001u | 0xFFFF0000u;
        std::string block(8, '\0');
        for (int i = 0; i < 4; ++i) {
            block[i] = char((modulation >> (8 * i)) & 0xFF);
            block[4 + i] = char((colour >> (8 * i)) & 0xFF);
        }
        // At 2 bits per texel a 16 x 8 picture has 2 x 2 blocks. They are all alike, so the
        // storage order of the blocks and the choice of neighbour cannot affect the values.
        std::string compressed;
        for (int i = 0; i < 4; ++i)
            compressed += block;
        std::vector<uint8_t> out(16 * 8 * 4);
        PvrtcDecompress(reinterpret_cast<const uint8_t*>(compressed.data()), true, 16, 8, out.data());
        for (const auto& t : c.texels) {
            const uint8_t* p = out.data() + (t.y * 16 + t.x) * 4;
            EXPECT_EQ(int(p[0]), t.grey) << t.x << "," << t.y;
            EXPECT_EQ(int(p[1]), t.grey) << t.x << "," << t.y;
            EXPECT_EQ(int(p[3]), 255);
        }
    }
}

TEST(PvrFile, ShortAndOddFilesFailCleanly)
{
    // Twenty bytes cannot hold the header, so the constructor throws. The files below have a full
    // header, and their faults only make ReadLevel return false.
    EXPECT_THROW(FilePVR(Memory(std::string(20, '\0'))), FileError);
    // The 65536 x 65536 claim needs 17179869184 bytes, which is 0 when cut to 32 bits, so a size
    // worked out in 32 bits would seem to fit.
    const std::string cases[] = {
        Pvr(64, 64, 18, 32, 0, std::string(100, '\0')),          // far too little data
        Pvr(0x10000, 0x10000, 18, 32, 0, std::string(16, '\0')), // huge claim
        Pvr(24, 8, 25, 4, 0, std::string(96, '\0')),             // PVRTC side not a power of two
        Pvr(4096, 4096, 21, 24, 0, std::string(64, '\0')),       // an undecoded type still needs its texels
    };
    for (const std::string& bytes : cases) {
        FilePVR pvr(Memory(bytes));
        Image image;
        EXPECT_FALSE(pvr.ReadLevel(0, image));
        EXPECT_EQ(image.Pixels(), nullptr);
    }
    std::string offsetPastEnd = Pvr(1, 1, 18, 32, 0, std::string(4, '\0'));
    // The first field, the header size, is also where the texels start, so this value points far
    // beyond the 56 bytes of the file.
    PutU32(offsetPastEnd, 0, 0xFFFFFF00u);
    FilePVR pvr(Memory(offsetPastEnd));
    Image image;
    EXPECT_FALSE(pvr.ReadLevel(0, image));
}

TEST(PvrFile, LevelCountIsBoundedBySizeAndData)
{
    struct Case {
        uint32_t w, h, bpp, mips;
        std::size_t bodyBytes;
        uint32_t levels;
    };
    // The count is the smallest of three numbers: what the header claims, what halving the longer
    // side allows, and how many levels the data holds. With 0 bits per texel the levels take no
    // space, so only the first two limit it. The third case stores 16384 + 4096 bytes, exactly two
    // levels out of the nine claimed.
    const Case cases[] = {
        {64, 32, 0, 0xFFFFFFFFu, 64 * 32 * 4, 7},      // zero-sized levels: 64 down to 1
        {1, 1, 0, 0xFFFFFFFFu, 4, 1},                  // a single texel has one level
        {64, 64, 32, 9, 64 * 64 * 4 + 32 * 32 * 4, 2}, // only two levels are stored
        {64, 64, 32, 3, 64 * 64 * 4 * 2, 3},           // the header's own count is smaller
        {64, 64, 32, 5, 100, 0},                       // not even the first level
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w * 1000 + c.bpp);
        FilePVR pvr(Memory(Pvr(c.w, c.h, 18, c.bpp, c.mips, std::string(c.bodyBytes, '\0'))));
        EXPECT_EQ(pvr.mipLevelCount, c.levels);
    }
    // A level past the size bound is refused without walking the chain.
    FilePVR pvr(Memory(Pvr(64, 32, 18, 0, 0xFFFFFFFFu, std::string(64 * 32 * 4, '\0'))));
    Image image;
    // Level 6 is the last of seven, where 64 has been halved down to 1.
    EXPECT_TRUE(pvr.ReadLevel(6, image));
    EXPECT_FALSE(pvr.ReadLevel(7, image));
    EXPECT_FALSE(pvr.ReadLevel(0xFFFFFFFFu, image));
}

// ---- texture manager ------------------------------------------------------------------

class TextureManagerTest : public testing::Test {
protected:
    // Returns a texture that the manager owns. With onFirstUse the device texture is made by the
    // binding below, so memorySize is set when the test gets it.
    Texture2D* Make(const std::string& name, bool onFirstUse = true)
    {
        auto image = std::make_unique<Image>();
        image->Create(16, 16, 24, true);
        Texture2D* t = manager.GetTextureFromImage(name, std::move(image), false, onFirstUse);
        rs.system->stageTextures[0] = t;
        rs.system->UpdateTexture(0); // the first binding makes the device texture
        // The stage is cleared again because the manager may delete the texture while the render
        // system still runs.
        rs.system->stageTextures[0] = nullptr;
        return t;
    }
    PublishedFakeWindow window{800, 600, 1920, 1080};
    RecordingRenderSystem rs;
    TextureManager manager;
};

TEST_F(TextureManagerTest, SharedByNameAndReleasedByCount)
{
    Texture2D* a = Make("a");
    auto spare = std::make_unique<Image>();
    spare->Create(4, 4, 24, true);
    // A known name returns the existing texture and only raises its count; the new picture is not
    // used.
    EXPECT_EQ(manager.GetTextureFromImage("a", std::move(spare), false, false), a);
    EXPECT_EQ(a->referenceCount, 2);
    manager.ReleaseTexture(a);
    EXPECT_EQ(manager.textures.size(), 1u);
    // The second release balances the second request, and only then is the texture removed.
    manager.ReleaseTexture(a);
    EXPECT_TRUE(manager.textures.empty());
    manager.ReleaseTexture(nullptr);
}

TEST_F(TextureManagerTest, EvictsTheLongestIdleFirstInNameOrder)
{
    Texture2D* a = Make("a");
    Texture2D* b = Make("b");
    Texture2D* c = Make("c");
    Texture2D* kept = Make("d", false); // made at once: never unloaded
    // The idle counter grows with each Trim that finds the texture unused. Here b and c are
    // equally idle, so the name decides between them.
    a->idleCounter = 5;
    b->idleCounter = 7;
    c->idleCounter = 7;
    const uint32_t each = a->memorySize;
    ASSERT_GT(each, 0u);
    // One byte under the current use makes a single unload enough, so Trim must stop after b and
    // leave c loaded.
    manager.budget = manager.GetUsedMemory() - 1;
    manager.Trim();
    EXPECT_EQ(b->memorySize, 0u);
    EXPECT_EQ(c->memorySize, each);
    EXPECT_EQ(a->idleCounter, 6);
    EXPECT_EQ(kept->idleCounter, 0);

    // Budget 0: every idle loaded texture goes; one drawn this frame stays.
    c->idleCounter = 0;
    manager.budget = 0;
    manager.Trim();
    EXPECT_EQ(a->memorySize, 0u);
    EXPECT_EQ(c->memorySize, each);
    EXPECT_EQ(kept->memorySize, each);

    std::vector<Texture2D*> list;
    manager.GetTextureList(list);
    // Unloading gives back only the device memory. The entries and the pointers held by callers
    // stay valid, and the list comes in name order.
    EXPECT_EQ(list, (std::vector<Texture2D*>{a, b, c, kept}));
}

TEST_F(TextureManagerTest, BudgetAboveUseUnloadsNothing)
{
    Texture2D* a = Make("a");
    a->idleCounter = 3;
    manager.Trim();
    EXPECT_GT(a->memorySize, 0u);
    // The counter still advances while there is room, so the ages are right once the budget does
    // run out.
    EXPECT_EQ(a->idleCounter, 4);
}

} // namespace
