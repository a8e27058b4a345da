// Every picture the reader decodes was weighed as its decoder reads it:
// crafted pictures of every kind, with junk bytes, pairs FF 00, fill bytes
// and lying lengths between their segments, are either refused from their
// headers (and then never decoded) or charged at least the pixels and the
// scans their decode produces. An effect file pays for its pictures in
// proportion to its size.
#include "EmberTestSupport.h"
#include "Jp2Writer.h"
#include "ReaderDecode.h"
#include "particles/images/PictureCost.h"
#include "tools/ember/EmberWriter.h"

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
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

std::string Chunk(const char* type, const std::string& body)
{
    const std::string typed = std::string(type, 4) + body;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    return Big32(uint32_t(body.size())) + typed + Big32(uint32_t(crc));
}

// A PNG of zero samples: signature, header, palette and transparency when
// `colourType` is 3, `before` (chunks before the data), the data, the end.
std::string Png(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType, bool adam7,
                const std::string& before = "")
{
    const uint32_t channels = colourType == 2 ? 3 : colourType == 4 ? 2
                                                : colourType == 6   ? 4
                                                                    : 1;
    auto rowBytes = [&](uint64_t w) { return (w * channels * depth + 7) / 8; };
    uint64_t raw = 0;
    if (!adam7) {
        raw = height * (1 + rowBytes(width));
    } else {
        const uint32_t x0[7] = {0, 4, 0, 2, 0, 1, 0}, dx[7] = {8, 8, 4, 4, 2, 2, 1};
        const uint32_t y0[7] = {0, 0, 4, 0, 2, 0, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
        for (int p = 0; p < 7; ++p) {
            const uint64_t w = width > x0[p] ? (width - x0[p] + dx[p] - 1) / dx[p] : 0;
            const uint64_t h = height > y0[p] ? (height - y0[p] + dy[p] - 1) / dy[p] : 0;
            if (w != 0)
                raw += h * (1 + rowBytes(w));
        }
    }
    const std::vector<Bytef> samples(raw, 0);
    uLongf packedSize = compressBound(static_cast<uLong>(raw));
    std::vector<Bytef> packed(packedSize);
    EXPECT_EQ(compress2(packed.data(), &packedSize, samples.data(), static_cast<uLong>(raw), 9), Z_OK);
    std::string png = "\x89PNG\r\n\x1A\n";
    png += Chunk("IHDR", Big32(width) + Big32(height) + std::string{char(depth), char(colourType), 0, 0, char(adam7)});
    if (colourType == 3)
        png += Chunk("PLTE", std::string("\x10\x20\x30\x40\x50\x60", 6)) + Chunk("tRNS", std::string("\x80", 1));
    png += before;
    png += Chunk("IDAT", std::string(reinterpret_cast<const char*>(packed.data()), packedSize));
    png += Chunk("IEND", "");
    return png;
}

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
         Png(64, 64, 8, 0, false, Chunk("tEXt", std::string("k\0v", 3)) + Chunk("zzZz", "1234")), true},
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
    // a picture needs: estimated at 1.34 s and 201 MB.
    const std::string large = Join(JpegSegments(4096, 4096, true));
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
    const Case cases[] = {
        {"1,626 scans after a junk byte in 19 KB", {manyScans}, 19000, true},
        {"two large pictures in 130 KB (3.55 s allowed)", {large, large}, 130000, false},
        {"three of them in 130 KB", {large, large, large}, 130000, true},
        {"three of them in 160 KB (4.27 s allowed)", {large, large, large}, 160000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = PaddedEffect(c.pictures, c.fileBytes);
        ASSERT_GE(bytes.size() + c.pictures.size(), c.fileBytes);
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
