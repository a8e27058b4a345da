// Every picture the reader decodes was weighed as its decoder reads it:
// crafted pictures of every kind, with junk bytes, pairs FF 00, fill bytes
// and lying lengths between their segments, are either refused from their
// headers (and then never decoded) or charged at least the pixels and the
// scans their decode produces. An effect file pays for its pictures in
// proportion to its size.
#include "CraftedPictures.h"
#include "EmberTestSupport.h"
#include "Jp2Writer.h"
#include "ReaderDecode.h"
#include "particles/images/PictureCost.h"
#include "tools/ember/EmberWriter.h"

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace weighttest {

std::string Big16(uint32_t v)
{
    return {char(v >> 8), char(v & 0xFF)};
}

std::string Big32(uint32_t v)
{
    return Big16(v >> 16) + Big16(v & 0xFFFF);
}

// --- JPEG ----------------------------------------------------------------

std::string Segment(uint8_t marker, const std::string& body)
{
    return std::string{char(0xFF), char(marker)} + Big16(uint32_t(body.size()) + 2) + body;
}

std::string FrameHeader(uint8_t marker, uint32_t width, uint32_t height)
{
    return Segment(marker, std::string("\x08", 1) + Big16(height) + Big16(width) + std::string("\x01\x01\x11\x00", 4));
}

// The segments of a grey JPEG whose scans hold no data (the library decodes
// a scan cut short as zeros): start of image, APP0, frame header,
// quantisation table, Huffman tables, the scans (DC scans when progressive,
// else one whole scan), end of image.
std::vector<std::string> JpegSegments(uint32_t width, uint32_t height, bool progressive, uint32_t scans = 1)
{
    std::vector<std::string> s;
    s.push_back("\xFF\xD8");
    s.push_back(Segment(0xE0, std::string("JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00", 14)));
    s.push_back(FrameHeader(progressive ? 0xC2 : 0xC0, width, height));
    s.push_back(Segment(0xDB, std::string(1, '\0') + std::string(64, '\x01')));
    // One code of one bit in each table: category 0, end of block.
    const std::string counts = std::string(1, '\x01') + std::string(15, '\0');
    s.push_back(Segment(0xC4, std::string(1, '\x00') + counts + std::string(1, '\0') + std::string(1, '\x10') + counts +
                                  std::string(1, '\0')));
    const std::string scan =
        Segment(0xDA, progressive ? std::string("\x01\x01\x00\x00\x00\x00", 6) : std::string("\x01\x01\x00\x00\x3F\x00", 6));
    for (uint32_t i = 0; i < scans; ++i)
        s.push_back(scan);
    s.push_back("\xFF\xD9");
    return s;
}

std::string Join(const std::vector<std::string>& parts)
{
    std::string out;
    for (const std::string& part : parts)
        out += part;
    return out;
}

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void JpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void JpegQuiet(j_common_ptr, int) {}

// What the library's own decode of the whole file reads: its pixels and
// scans (0 when it fails).
struct LibraryRead {
    uint64_t pixels = 0;
    uint64_t scans = 0;
};

bool LibraryDecodeRun(jpeg_decompress_struct& info, JpegError& error, const std::string& bytes, LibraryRead& read,
                      std::vector<uint8_t>& row)
{
    if (setjmp(error.jump) != 0)
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    row.resize(std::size_t(info.output_width) * std::size_t(info.output_components));
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
    read.pixels = uint64_t(info.output_width) * info.output_height;
    read.scans = uint64_t(info.input_scan_number);
    return true;
}

LibraryRead LibraryDecode(const std::string& bytes)
{
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegFail;
    error.manager.emit_message = JpegQuiet;
    LibraryRead read;
    std::vector<uint8_t> row;
    if (!LibraryDecodeRun(info, error, bytes, read, row))
        read = LibraryRead{};
    jpeg_destroy_decompress(&info);
    return read;
}

// --- PNG -----------------------------------------------------------------

using crafted::Png;
using crafted::PngChunk;

// The PNG with `bytes` inserted just before its data chunk.
std::string BeforeData(std::string png, const std::string& bytes)
{
    png.insert(png.find("IDAT") - 4, bytes);
    return png;
}

// --- The others ----------------------------------------------------------

std::string FlatTga(uint32_t width, uint32_t height)
{
    const std::vector<uint8_t> indices(std::size_t(width) * height, 0);
    return tools::ember::EncodeTgaMapped(indices.data(), width, height, {10, 20, 30}, true);
}

std::string FlatPsd(uint32_t width, uint32_t height)
{
    return tools::ember::EncodePsd(1, 1, width, height, std::vector<uint8_t>(std::size_t(width) * height, 7), true);
}

// A DDS of DXT1 blocks whose header also claims mipmaps and a cube map:
// only the top surface is decoded.
std::string MippedDds(uint32_t side)
{
    std::string dds =
        tools::ember::EncodeDdsBlocks("DXT1", side, side, std::vector<uint8_t>(std::size_t(side / 4) * (side / 4) * 8));
    dds[8] = char(dds[8] | 0x02); // flags: mipmap count
    dds[28] = 5;                  // mipmap count
    dds[113] = char(0xFE);        // caps 2: cube map, all faces
    dds.append(4096, '\0');
    return dds;
}

struct Crafted {
    const char* name;
    std::string bytes;
    bool decodes; // whether the decoder is to produce pixels from it
};

TEST(EmberPictureWeight, EveryDecodedPictureWasWeighedAsDecoded)
{
    auto jpeg = [](auto edit) {
        std::vector<std::string> s = JpegSegments(256, 256, true, 20);
        edit(s);
        return Join(s);
    };
    const std::string junk("\x00\x13\x37", 3);
    // `bytes` before every segment from the frame header on.
    auto before = [](const std::string& bytes) {
        return [bytes](std::vector<std::string>& s) {
            for (std::size_t i = 2; i < s.size(); ++i)
                s[i] = bytes + s[i];
        };
    };
    const std::vector<Crafted> cases = {
        {"JPEG, progressive, 20 empty scans", jpeg([](auto&) {}), true},
        {"JPEG, baseline", Join(JpegSegments(256, 256, false)), true},
        {"JPEG, a zero byte after APP0", jpeg([](auto& s) { s[1] += std::string(1, '\0'); }), true},
        {"JPEG, FF 00 00 13 before the frame header, an 8 x 8 one inside an APP1",
         jpeg([](auto& s) {
             s[1] += std::string("\xFF\x00\x00\x13", 4);
             s[2] += Segment(0xE1, FrameHeader(0xC0, 8, 8));
         }),
         true},
        {"JPEG, fill bytes before every marker after APP0", jpeg(before("\xFF\xFF")), true},
        {"JPEG, pairs FF 00 between the segments after APP0", jpeg(before(std::string("\xFF\x00", 2))), true},
        {"JPEG, junk between the segments after APP0", jpeg(before(junk)), true},
        {"JPEG, scans behind junk and fill bytes",
         jpeg([&](auto& s) {
             for (std::size_t i = 5; i + 1 < s.size(); ++i)
                 s[i] = junk + "\xFF\xFF" + s[i];
         }),
         true},
        {"JPEG, an APP1 whose length runs over the frame header, a 16 x 16 one after it",
         jpeg([](auto& s) {
             s[1] += std::string("\xFF\xE1", 2) + Big16(2 + uint32_t(s[2].size()));
             s[2] += FrameHeader(0xC2, 16, 16);
         }),
         true},
        {"JPEG, a frame header shorter than it says", jpeg([](auto& s) { s[2][3] = char(s[2][3] + 4); }), false},
        {"JPEG, an APP1 whose length runs past the end",
         jpeg([](auto& s) { s[1] += std::string("\xFF\xE1\xFF\xF0", 4); }), false},
        {"JPEG, cut after its first scan's header",
         jpeg([](auto& s) { s.erase(s.begin() + 6, s.end()); }), true},
        {"PNG, 8-bit grey", Png(64, 64, 8, 0, false), true},
        {"PNG, 1-bit grey, interlaced", Png(256, 256, 1, 0, true), true},
        {"PNG, 16-bit colour and alpha", Png(32, 32, 16, 6, false), true},
        {"PNG, palette with transparency", Png(48, 16, 8, 3, false), true},
        {"PNG, text and an unknown chunk before the data",
         Png(64, 64, 8, 0, false, PngChunk("tEXt", std::string("k\0v", 3)) + PngChunk("zzZz", "1234")), true},
        {"PNG, junk before the data", BeforeData(Png(64, 64, 8, 0, false), junk), false},
        {"PNG, a chunk longer than it says", BeforeData(Png(64, 64, 8, 0, false), Big32(2) + "tEXtk\0v" + Big32(0)),
         false},
        {"TGA, run-length", FlatTga(512, 64), true},
        {"PSD, run-length", FlatPsd(300, 20), true},
        {"DDS with mipmap and cube-map flags", MippedDds(64), true},
        {"JPEG 2000", jp2test::Jp2File([] {
             jp2test::Jp2Picture p;
             p.width = p.height = 64;
             return p;
         }()),
         true},
        // A segment of a marker the library does not read by its length, a
        // coding style of many code-block passes inside it: the library
        // steps through it to the coding style within.
        {"JPEG 2000, a coding style inside a segment of an unknown marker", [] {
             jp2test::Jp2Picture p;
             p.width = p.height = 64;
             std::string file = jp2test::Jp2File(p);
             jp2test::CodingStyle hidden;
             hidden.blockWidthExp = hidden.blockHeightExp = 2;
             std::string segment;
             jp2test::Put16(segment, 0xFF6F);
             const std::string body = jp2test::StyleSegment(0xFF52, hidden);
             jp2test::Put16(segment, uint32_t(body.size() + 2));
             segment += body;
             // The code stream follows its box's type; its size field, the
             // four bytes before the type, counts the segment in.
             const std::size_t box = file.find("jp2c");
             const std::size_t afterSize = box + 4 + 4 + 38 + 3 * p.components;
             file.insert(afterSize, segment);
             std::string length;
             jp2test::Put32(length, uint32_t(file.size() - (box - 4)));
             file.replace(box - 4, 4, length);
             return file;
         }(),
         false},
    };
    for (const Crafted& c : cases) {
        SCOPED_TRACE(c.name);
        const CBitmapIO::PictureCost cost =
            CBitmapIO::EstimatePictureCost(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        const readertest::Decoded decoded = readertest::Decode(c.bytes);
        ASSERT_EQ(decoded.ok, c.decodes);
        if (!cost.decoded) {
            EXPECT_FALSE(decoded.ok) << "refused by the estimate, decoded all the same";
            continue;
        }
        if (!decoded.ok)
            continue;
        // At least the pixels decoded, the picture handed out, and every
        // scan the library read.
        const uint64_t pixels = uint64_t(decoded.width) * decoded.height;
        EXPECT_GE(cost.pixels, pixels);
        EXPECT_GE(cost.memory, 4 * pixels);
        if (uint8_t(c.bytes[0]) == 0xFF) {
            const LibraryRead read = LibraryDecode(c.bytes);
            EXPECT_EQ(read.pixels, pixels);
            EXPECT_GE(cost.scans, read.scans);
        }
    }
}

// --- What the libraries' own decodes do -----------------------------------

// The work of every scan the JPEG library reads from the file, by its own
// layout of each scan (MCUs, blocks an MCU) and the scan's band: the
// library's decode into a buffered image, which decodes every scan.
struct JpegWork {
    uint64_t scans = 0, mcus = 0, blocks = 0, first = 0, refined = 0;
};

bool JpegWorkRun(jpeg_decompress_struct& info, JpegError& error, const std::string& bytes, JpegWork& work)
{
    if (setjmp(error.jump) != 0)
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.buffered_image = TRUE;
    jpeg_start_decompress(&info);
    for (int got = JPEG_REACHED_SOS; got != JPEG_REACHED_EOI && got != JPEG_SUSPENDED;
         got = jpeg_consume_input(&info)) {
        if (got != JPEG_REACHED_SOS)
            continue;
        const uint64_t mcus = uint64_t(info.MCUs_per_row) * info.MCU_rows_in_scan;
        const uint64_t blocks = mcus * uint64_t(info.blocks_in_MCU);
        const uint64_t band = info.progressive_mode ? uint64_t(info.Se - info.Ss + 1) : 64;
        ++work.scans;
        work.mcus += mcus;
        work.blocks += blocks;
        (info.progressive_mode && info.Ah != 0 ? work.refined : work.first) += blocks * band;
    }
    return true;
}

JpegWork LibraryJpegWork(const std::string& bytes)
{
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegFail;
    error.manager.emit_message = JpegQuiet;
    JpegWork work;
    const bool ok = JpegWorkRun(info, error, bytes, work);
    jpeg_destroy_decompress(&info);
    EXPECT_TRUE(ok) << "the library's own decode failed";
    return work;
}

struct PngBytes {
    const std::string* bytes;
    std::size_t at;
};

void PngFromBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* from = static_cast<PngBytes*>(png_get_io_ptr(png));
    if (from->at + length > from->bytes->size())
        png_error(png, "cut");
    std::memcpy(data, from->bytes->data() + from->at, length);
    from->at += length;
}

// How many times the PNG library's read of the file goes through its rows.
int LibraryPngPasses(const std::string& bytes)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    PngBytes from{&bytes, 0};
    png_set_read_fn(png, &from, PngFromBytes);
    int passes = 0;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_read_info(png, info);
        passes = png_set_interlace_handling(png);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return passes;
}

// --- Shapes and scans ----------------------------------------------------

using crafted::kTenBlocksTall;
using crafted::kTenBlocksWide;
using crafted::Shape;

const std::vector<crafted::JpegScan> kDcScan = {{0, 0, 0, 0, 0}};
const std::vector<crafted::JpegScan> kDcThenRefined = {{0, 0, 0, 0, 1}, {0, 0, 0, 1, 0}};
const std::vector<crafted::JpegScan> kAcScan = {{0, 0, 0, 0, 0}, {1, 1, 63, 0, 0}};
const std::vector<crafted::JpegScan> kAcThenRefined = {{0, 0, 0, 0, 0}, {1, 1, 63, 0, 1}, {1, 1, 63, 1, 0}};
const std::vector<crafted::JpegScan> kOneScanEach = {{1, 0, 63, 0, 0}, {2, 0, 63, 0, 0}, {3, 0, 63, 0, 0}};

// A picture of the library's encoder whose scan `which` is repeated (with
// `data` bytes of noise each, or none) up to `bytes` bytes.
std::string Repeated(const crafted::JpegShape& shape, const std::vector<crafted::JpegScan>& scans, std::size_t which,
                     std::size_t data, std::size_t bytes)
{
    const std::string jpeg = crafted::EncodeJpeg(shape, scans);
    EXPECT_FALSE(jpeg.empty());
    return crafted::RepeatedScans(jpeg, which, which, data, bytes);
}

std::vector<uint8_t> Zeros(std::size_t count)
{
    return std::vector<uint8_t>(count, 0);
}

TEST(EmberPictureWeight, EveryScanRowAndPassIsWeighed)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    const uint32_t kLong = 32768;
    const Case cases[] = {
        {"JPEG, arithmetic, padded DC scans of 20 bytes", Repeated(Shape(kLong, 1, kTenBlocksTall, true, true), kDcScan, 0, 20, 1000)},
        {"JPEG, arithmetic, padded DC scans without data", Repeated(Shape(kLong, 1, kTenBlocksTall, true, true), kDcScan, 0, 0, 4000)},
        {"JPEG, Huffman, padded DC scans of 20 bytes", Repeated(Shape(kLong, 1, kTenBlocksTall, false, true), kDcScan, 0, 20, 4000)},
        {"JPEG, arithmetic, padded DC refinements", Repeated(Shape(kLong, 1, kTenBlocksTall, true, true), kDcThenRefined, 1, 4, 4000)},
        {"JPEG, arithmetic, 4:4:4 DC scans of 20 bytes", Repeated(Shape(512, 512, {1, 1, 1, 1, 1, 1}, true, true), kDcScan, 0, 20, 4000)},
        {"JPEG, arithmetic, AC scans", Repeated(Shape(128, 128, {1, 1}, true, true), kAcScan, 1, 20, 4000)},
        {"JPEG, arithmetic, AC refinements without data", Repeated(Shape(128, 128, {1, 1}, true, true), kAcThenRefined, 2, 0, 4000)},
        {"JPEG, Huffman, AC refinements", Repeated(Shape(128, 128, {1, 1}, false, true), kAcThenRefined, 2, 20, 4000)},
        {"JPEG, arithmetic, sequential scans of one component repeated",
         Repeated(Shape(256, 256, {2, 2, 1, 1, 1, 1}, true, false), kOneScanEach, 2, 4, 4000)},
        {"JPEG, Huffman, sequential scans of one component repeated",
         Repeated(Shape(256, 256, {2, 2, 1, 1, 1, 1}, false, false), kOneScanEach, 2, 4, 4000)},
        {"JPEG, Huffman, baseline, tall", crafted::EncodeJpeg(Shape(1, kLong, kTenBlocksWide, false, false))},
        {"JPEG, Huffman, baseline, wide", crafted::EncodeJpeg(Shape(kLong, 1, kTenBlocksTall, false, false))},
        {"JPEG, arithmetic, baseline, tall", crafted::EncodeJpeg(Shape(1, kLong, kTenBlocksWide, true, false))},
        {"JPEG, arithmetic, baseline, wide", crafted::EncodeJpeg(Shape(kLong, 1, kTenBlocksTall, true, false))},
        {"JPEG, Huffman, progressive, tall, no data", Repeated(Shape(1, kLong, kTenBlocksWide, false, true), kDcScan, 0, 0, 0)},
        {"JPEG, Huffman, progressive, wide, no data", Repeated(Shape(kLong, 1, kTenBlocksTall, false, true), kDcScan, 0, 0, 0)},
        {"JPEG, arithmetic, progressive, tall", crafted::EncodeJpeg(Shape(1, kLong, {1, 1}, true, true))},
        {"JPEG, arithmetic, progressive, wide", crafted::EncodeJpeg(Shape(kLong, 1, {1, 1}, true, true))},
        {"PNG, 1-bit grey, Adam7, tall", Png(1, kLong, 1, 0, true)},
        {"PNG, 1-bit grey, Adam7, wide", Png(kLong, 1, 1, 0, true)},
        {"PNG, 16-bit colour and alpha, Adam7, tall", Png(1, kLong, 16, 6, true)},
        {"PNG, 8-bit grey, tall", Png(1, kLong, 8, 0, false)},
        {"PNG, 8-bit grey, wide", Png(kLong, 1, 8, 0, false)},
        {"TGA, run-length, tall", FlatTga(1, kLong - 1)},
        {"TGA, run-length, wide", FlatTga(kLong - 1, 1)},
        {"DDS, DXT5, tall", tools::ember::EncodeDdsBlocks("DXT5", 1, kLong, Zeros(std::size_t(kLong / 4) * 16))},
        {"DDS, DXT5, wide", tools::ember::EncodeDdsBlocks("DXT5", kLong, 1, Zeros(std::size_t(kLong / 4) * 16))},
        {"PSD, run-length, tall", FlatPsd(1, kLong)},
        {"PSD, run-length, wide", FlatPsd(kLong, 1)},
        {"JPEG 2000, tall", jp2test::Jp2File([&] {
             jp2test::Jp2Picture p;
             p.width = 1;
             p.height = kLong;
             p.components = 3;
             return p;
         }())},
        {"JPEG 2000, wide", jp2test::Jp2File([&] {
             jp2test::Jp2Picture p;
             p.width = kLong;
             p.height = 1;
             p.components = 3;
             return p;
         }())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CBitmapIO::PictureCost cost =
            CBitmapIO::EstimatePictureCost(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        const readertest::Decoded decoded = readertest::Decode(c.bytes);
        ASSERT_TRUE(decoded.ok);
        ASSERT_TRUE(cost.decoded);
        EXPECT_GE(cost.pixels, uint64_t(decoded.width) * decoded.height);
        EXPECT_GE(cost.memory, 4 * cost.pixels);
        const uint8_t first = uint8_t(c.bytes[0]);
        if (first == 0x89) {
            EXPECT_GE(cost.rows, uint64_t(decoded.height) * uint64_t(LibraryPngPasses(c.bytes)));
        } else if (first == 0xFF) {
            EXPECT_GE(cost.rows, decoded.height);
            const JpegWork work = LibraryJpegWork(c.bytes);
            EXPECT_GT(work.scans, 0u);
            EXPECT_GE(cost.scans, work.scans);
            EXPECT_GE(cost.mcuVisits, work.mcus);
            EXPECT_GE(cost.blockVisits, work.blocks);
            EXPECT_GE(cost.firstCoefficients, work.first);
            EXPECT_GE(cost.firstCoefficients + cost.refinedCoefficients, work.first + work.refined);
        } else if (c.bytes.compare(4, 4, "jP  ") != 0) {
            EXPECT_GE(cost.rows, decoded.height);
        }
    }
}

// An effect file of `fileBytes` bytes whose mesh images are `pictures`,
// each padded after its end by the same number of bytes.
std::string PaddedEffect(const std::vector<std::string>& pictures, std::size_t fileBytes)
{
    auto effect = [&](std::size_t padding) {
        tools::ember::EmberDocument document;
        uint32_t id = 1;
        for (const std::string& picture : pictures) {
            auto image = std::make_unique<EmberParticles::CEmberAse::Image>();
            image->id = id++;
            image->name = "i";
            image->bytes.assign(picture.begin(), picture.end());
            image->bytes.resize(picture.size() + padding);
            document.meshes.images.push_back(std::move(image));
        }
        return tools::ember::WriteEmber(document);
    };
    const std::size_t bare = effect(0).size();
    if (fileBytes < bare)
        return effect(0);
    std::string bytes = effect((fileBytes - bare) / pictures.size());
    EXPECT_LE(fileBytes - bytes.size(), pictures.size());
    return bytes;
}

TEST(EmberPictureWeight, EffectFilesPayInProportionToTheirSize)
{
    // A grey 4096 x 4096 JPEG, its one scan empty, padded to the 16 KB such
    // a picture needs: as many as fit the allowance of a 130 KB file, one
    // more, and as many in a file whose allowance holds them.
    const std::string large = Join(JpegSegments(4096, 4096, true));
    const std::string largePadded = large + std::string(16384, '\0');
    const CBitmapIO::PictureCost largeCost =
        CBitmapIO::EstimatePictureCost(reinterpret_cast<const uint8_t*>(largePadded.data()), largePadded.size());
    ASSERT_TRUE(largeCost.decoded);
    const double largeSeconds = largeCost.seconds;
    const std::size_t fitting = std::size_t(CBitmapIO::PictureSecondsAllowed(130000) / largeSeconds);
    ASSERT_GE(fitting, 2u);
    const std::size_t holding = std::size_t(double(fitting + 1) * largeSeconds /
                                            CBitmapIO::PictureSecondsAllowed(CBitmapIO::kAllowanceStepBytes) *
                                            double(CBitmapIO::kAllowanceStepBytes)) +
                                1000;
    // The same with 1,626 empty scans and a zero byte after APP0.
    std::vector<std::string> scans = JpegSegments(4096, 4096, true, 1626);
    scans[1] += std::string(1, '\0');
    const std::string manyScans = Join(scans);
    struct Case {
        const char* name;
        std::vector<std::string> pictures;
        std::size_t fileBytes;
        bool refused;
    };
    // Pictures whose scans, rows or passes cost more than their pixels.
    const std::string paddedScans = Repeated(Shape(32768, 1, kTenBlocksTall, true, true), kDcScan, 0, 20, 900);
    const std::string paddedScans16 = Repeated(Shape(32768, 1, kTenBlocksTall, true, true), kDcScan, 0, 20, 16000);
    const std::string emptyPaddedScans = Repeated(Shape(32768, 1, kTenBlocksTall, true, true), kDcScan, 0, 0, 64000);
    const std::string scans444 = Repeated(Shape(512, 512, {1, 1, 1, 1, 1, 1}, true, true), kDcScan, 0, 20, 36000);
    const std::string tallPng = Png(1, 32768, 1, 0, true);
    const std::string tallJpeg = Repeated(Shape(1, 32768, kTenBlocksWide, false, true), kDcScan, 0, 0, 0);
    // Pictures of the library's encoder in its usual progression.
    const std::string arithmeticPicture = crafted::EncodeJpeg(Shape(1024, 1024, {2, 2, 1, 1, 1, 1}, true, true));
    const std::string huffmanPicture = crafted::EncodeJpeg(Shape(1024, 1024, {2, 2, 1, 1, 1, 1}, false, true));
    const Case cases[] = {
        {"1,626 scans after a junk byte in 19 KB", {manyScans}, 19000, true},
        {"padded arithmetic DC scans under 1 KB", {paddedScans}, 0, true},
        {"padded arithmetic DC scans in 16 KB", {paddedScans16}, 0, true},
        {"padded arithmetic DC scans without data in 64 KB", {emptyPaddedScans}, 0, true},
        {"arithmetic DC scans of a 512 x 512 colour picture in 36 KB", {scans444}, 0, true},
        {"Adam7 PNGs one pixel wide in 64 KB", std::vector<std::string>(64000 / (tallPng.size() + 24), tallPng), 0,
         true},
        {"progressive JPEGs one pixel wide in 64 KB", std::vector<std::string>(64000 / (tallJpeg.size() + 24), tallJpeg),
         0, true},
        {"an arithmetic progressive 1024 x 1024 picture", {arithmeticPicture}, 0, false},
        {"a Huffman progressive 1024 x 1024 picture", {huffmanPicture}, 0, false},
        {"large pictures that fit in 130 KB", std::vector<std::string>(fitting, large), 130000, false},
        {"one more of them in 130 KB", std::vector<std::string>(fitting + 1, large), 130000, true},
        {"as many in a file whose allowance holds them", std::vector<std::string>(fitting + 1, large), holding, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = PaddedEffect(c.pictures, c.fileBytes);
        ASSERT_GE(bytes.size() + c.pictures.size(), c.fileBytes);
        if (c.fileBytes == 0) {
            ASSERT_LE(bytes.size(), 65536u);
        }
        particletest::LibraryFixture fixture;
        const std::string error = fixture.LoadError(bytes);
        if (!c.refused) {
            EXPECT_EQ(error, "");
            continue;
        }
        EXPECT_NE(error.find("cost more than its size allows"), std::string::npos) << error;
        EXPECT_FALSE(fixture.file);
        EXPECT_TRUE(std::none_of(fixture.device.calls.begin(), fixture.device.calls.end(),
                                 [](const std::string& call) { return call.rfind("CreateBitmap", 0) == 0; }));
    }
}

// Under 1 KB (fewer than 1,024 bytes) a file may cost at most 0.3 s and
// 64 MB; from there on at most 2 s and 512 MB for each 64 KB it holds, at
// least one 64 KB's, and never more than 2 GB. Each allowance stays within
// those limits and close to them.
TEST(EmberPictureWeight, TheAllowanceFollowsTheFileSize)
{
    const uint64_t MB = 1 << 20;
    for (const uint64_t bytes : {uint64_t(0), uint64_t(1023), uint64_t(1024), uint64_t(65535), uint64_t(65536),
                                 uint64_t(100000), uint64_t(1) << 20, uint64_t(8) << 20, uint64_t(64) << 20}) {
        SCOPED_TRACE(bytes);
        const double steps = std::max(1.0, double(bytes) / 65536);
        const double seconds = bytes < 1024 ? 0.3 : 2 * steps;
        const double memory = bytes < 1024 ? 64.0 * MB : std::min(512.0 * MB * steps, 2048.0 * MB);
        EXPECT_LE(CBitmapIO::PictureSecondsAllowed(bytes), seconds);
        EXPECT_GE(CBitmapIO::PictureSecondsAllowed(bytes), 0.8 * seconds);
        EXPECT_LE(double(CBitmapIO::PictureMemoryAllowed(bytes)), memory);
        EXPECT_GE(double(CBitmapIO::PictureMemoryAllowed(bytes)), 0.8 * memory);
    }
}

} // namespace weighttest
