#pragma once
// Pictures whose decode costs what their shape and scans make the decoder
// do. JPEGs are written with the JPEG library's own encoder (Huffman or
// arithmetic coded, baseline or progressive, any sampling), then cut into
// their headers and scans so that a scan can be repeated, with its data,
// without any or with other bytes; PNGs of zero samples in any colour type,
// depth and interlacing.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

namespace crafted {

struct JpegShape {
    uint32_t width = 8, height = 8;
    int components = 3;
    // Sampling factors of each component (horizontal, vertical).
    int h[3] = {1, 1, 1}, v[3] = {1, 1, 1};
    bool arithmetic = false;
    bool progressive = false;
    // Pixels of noise, or of a smooth gradient (else a flat grey), so that
    // scans hold data.
    bool noisy = false;
    bool gradient = false;
    // MCUs between restart markers (0: none).
    unsigned restart = 0;
};

struct JpegScan {
    int components; // 0: all of them interleaved, else the one numbered components - 1
    int ss, se, ah, al;
};

// A JPEG of `width` x `height` whose components are sampled as `sampling`
// lists them (horizontal, vertical, a pair each).
inline JpegShape Shape(uint32_t width, uint32_t height, const std::vector<int>& sampling, bool arithmetic,
                       bool progressive)
{
    JpegShape shape;
    shape.width = width;
    shape.height = height;
    shape.components = int(sampling.size() / 2);
    for (int c = 0; c < shape.components; ++c) {
        shape.h[c] = sampling[std::size_t(2 * c)];
        shape.v[c] = sampling[std::size_t(2 * c + 1)];
    }
    shape.arithmetic = arithmetic;
    shape.progressive = progressive;
    return shape;
}

// Sampling of three components: ten blocks an MCU of one block row (a
// picture one pixel tall pads each MCU with 31 rows), or of one block column.
inline const std::vector<int> kTenBlocksTall = {1, 4, 1, 4, 1, 2};
inline const std::vector<int> kTenBlocksWide = {4, 1, 4, 1, 2, 1};

namespace detail {

struct Error {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

inline void Fail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<Error*>(info->err)->jump, 1);
}

inline void Quiet(j_common_ptr, int) {}

// The library's scan script for `scans` of a picture of `shape`.
inline std::vector<jpeg_scan_info> ScanScript(const JpegShape& shape, const std::vector<JpegScan>& scans)
{
    std::vector<jpeg_scan_info> script;
    for (const JpegScan& s : scans) {
        jpeg_scan_info info{};
        info.comps_in_scan = s.components == 0 ? shape.components : 1;
        for (int c = 0; c < info.comps_in_scan; ++c)
            info.component_index[c] = s.components == 0 ? c : s.components - 1;
        info.Ss = s.ss;
        info.Se = s.se;
        info.Ah = s.ah;
        info.Al = s.al;
        script.push_back(info);
    }
    return script;
}

inline bool EncodeRun(jpeg_compress_struct& info, Error& error, const JpegShape& shape,
                      const std::vector<jpeg_scan_info>& script, std::vector<uint8_t>& row, unsigned char*& out,
                      unsigned long& size)
{
    if (setjmp(error.jump) != 0)
        return false;
    jpeg_create_compress(&info);
    info.image_width = shape.width;
    info.image_height = shape.height;
    info.input_components = shape.components;
    info.in_color_space = shape.components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    info.arith_code = shape.arithmetic ? TRUE : FALSE;
    info.optimize_coding = FALSE;
    info.restart_interval = shape.restart;
    for (int c = 0; c < shape.components; ++c) {
        info.comp_info[c].h_samp_factor = shape.h[c];
        info.comp_info[c].v_samp_factor = shape.v[c];
    }
    if (!script.empty()) {
        info.scan_info = script.data();
        info.num_scans = int(script.size());
    } else if (shape.progressive) {
        jpeg_simple_progression(&info);
    }
    jpeg_mem_dest(&info, &out, &size);
    jpeg_start_compress(&info, TRUE);
    row.resize(std::size_t(shape.width) * std::size_t(shape.components));
    uint32_t seed = 12345;
    while (info.next_scanline < info.image_height) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            const std::size_t x = i / std::size_t(shape.components), c = i % std::size_t(shape.components);
            row[i] = shape.noisy      ? uint8_t(seed >> 16)
                     : shape.gradient ? uint8_t((x * 3 + info.next_scanline * 5 + c * 85) / 8)
                                      : 128;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

} // namespace detail

// The picture's whole file; empty where the encoder refuses the shape. With
// `scans` the picture is written in those (progressive where a scan holds
// part of the coefficients), else in one scan, or the library's usual
// progression when progressive.
inline std::string EncodeJpeg(const JpegShape& shape, const std::vector<JpegScan>& scans = {})
{
    const std::vector<jpeg_scan_info> script = detail::ScanScript(shape, scans);
    jpeg_compress_struct info{};
    detail::Error error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = detail::Fail;
    error.manager.emit_message = detail::Quiet;
    std::vector<uint8_t> row;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    std::string bytes;
    if (detail::EncodeRun(info, error, shape, script, row, out, size) && out != nullptr)
        bytes.assign(reinterpret_cast<const char*>(out), size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

// --- Coefficients chosen one by one ----------------------------------------

// A JPEG whose quantised coefficients are `coefficient(component, column,
// row, k)` (k in the library's natural order, 0 the DC), written by the
// library's own encoder in `scans` (all 64 in one scan when empty) with
// quantisation tables of ones, so that any value the coding can hold is
// written as it stands. Arithmetic coded unless `shape.arithmetic` is
// false; `shape.restart` MCUs between restart markers. Empty where the
// encoder refuses.
template <typename Coefficient>
std::string EncodeCoefficients(const JpegShape& shape, const std::vector<JpegScan>& scans, Coefficient coefficient)
{
    const std::vector<jpeg_scan_info> script = detail::ScanScript(shape, scans);
    jpeg_compress_struct info{};
    detail::Error error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = detail::Fail;
    error.manager.emit_message = detail::Quiet;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    std::string bytes;
    jpeg_create_compress(&info);
    if (setjmp(error.jump) == 0) {
        jpeg_mem_dest(&info, &out, &size);
        info.image_width = shape.width;
        info.image_height = shape.height;
        info.input_components = shape.components;
        info.in_color_space = shape.components == 3 ? JCS_YCbCr : JCS_GRAYSCALE;
        jpeg_set_defaults(&info);
        info.arith_code = shape.arithmetic ? TRUE : FALSE;
        info.restart_interval = shape.restart;
        const unsigned int ones[64] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                       1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                       1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        jpeg_add_quant_table(&info, 0, ones, 100, TRUE);
        jpeg_add_quant_table(&info, 1, ones, 100, TRUE);
        int maxH = 1, maxV = 1;
        for (int c = 0; c < shape.components; ++c) {
            info.comp_info[c].h_samp_factor = shape.h[c];
            info.comp_info[c].v_samp_factor = shape.v[c];
            maxH = shape.h[c] > maxH ? shape.h[c] : maxH;
            maxV = shape.v[c] > maxV ? shape.v[c] : maxV;
        }
        if (!script.empty()) {
            info.scan_info = script.data();
            info.num_scans = int(script.size());
        }
        // The blocks of each component, padded to whole MCUs as the
        // encoder reads them.
        jvirt_barray_ptr arrays[3] = {};
        JDIMENSION columns[3] = {}, rows[3] = {};
        for (int c = 0; c < shape.components; ++c) {
            const uint64_t w = (uint64_t(shape.width) * unsigned(shape.h[c]) + 8u * unsigned(maxH) - 1) / (8u * unsigned(maxH));
            const uint64_t h = (uint64_t(shape.height) * unsigned(shape.v[c]) + 8u * unsigned(maxV) - 1) / (8u * unsigned(maxV));
            columns[c] = JDIMENSION((w + unsigned(shape.h[c]) - 1) / unsigned(shape.h[c]) * unsigned(shape.h[c]));
            rows[c] = JDIMENSION((h + unsigned(shape.v[c]) - 1) / unsigned(shape.v[c]) * unsigned(shape.v[c]));
            arrays[c] = info.mem->request_virt_barray(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, TRUE,
                                                      columns[c], rows[c], JDIMENSION(shape.v[c]));
        }
        info.mem->realize_virt_arrays(reinterpret_cast<j_common_ptr>(&info));
        for (int c = 0; c < shape.components; ++c)
            for (JDIMENSION y = 0; y < rows[c]; ++y) {
                JBLOCKARRAY row = info.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&info), arrays[c], y, 1, TRUE);
                for (JDIMENSION x = 0; x < columns[c]; ++x)
                    for (int k = 0; k < 64; ++k)
                        row[0][x][k] = JCOEF(coefficient(c, x, y, k));
            }
        jpeg_write_coefficients(&info, arrays);
        jpeg_finish_compress(&info);
        if (out != nullptr)
            bytes.assign(reinterpret_cast<const char*>(out), size);
    }
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

// The picture with its frame header saying `width` x `height`: the scans'
// data then covers the blocks of the picture it was written for, and the
// arithmetic decoder, fed zeros past the data's end, decodes the rest of
// every scan from the statistics that data left.
inline std::string WithFrameSize(std::string jpeg, uint32_t width, uint32_t height)
{
    for (std::size_t i = 2; i + 9 < jpeg.size();) {
        const uint8_t marker = uint8_t(jpeg[i + 1]);
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            jpeg[i + 5] = char(height >> 8);
            jpeg[i + 6] = char(height & 0xFF);
            jpeg[i + 7] = char(width >> 8);
            jpeg[i + 8] = char(width & 0xFF);
            break;
        }
        i += 2 + (std::size_t(uint8_t(jpeg[i + 2])) << 8 | uint8_t(jpeg[i + 3]));
    }
    return jpeg;
}

// The largest quantised values: a DC that swings from one end to the other
// from block to block (the longest difference the coding holds), an AC
// coefficient of the largest magnitude. Decoded, each takes the most
// decisions its coding allows.
inline int LargestDc(uint32_t column, uint32_t row)
{
    return (column + row) % 2 != 0 ? 16384 : -16384;
}
constexpr int kLargestAc = -32768;

// A file cut at its scans: `head` up to the first scan's header, each scan
// from the end of the one before (its table segments, its header, its
// data), `tail` the end of image.
struct JpegParts {
    std::string head;
    std::vector<std::string> scans;
    std::string tail;
};

inline JpegParts SplitJpeg(const std::string& bytes)
{
    auto at = [&](std::size_t i) { return uint8_t(bytes[i]); };
    auto length = [&](std::size_t i) { return (std::size_t(at(i + 2)) << 8 | at(i + 3)) + 2; };
    JpegParts parts;
    std::size_t i = 2, start = 0;
    while (i + 1 < bytes.size()) {
        const uint8_t marker = at(i + 1);
        if (marker == 0xD9)
            break;
        if (marker == 0xDA) {
            if (parts.scans.empty()) {
                parts.head = bytes.substr(0, i);
                start = i;
            }
            i += length(i);
            // The data runs to the next marker other than a stuffed zero
            // or a restart.
            while (i + 1 < bytes.size() &&
                   !(at(i) == 0xFF && at(i + 1) != 0 && (at(i + 1) < 0xD0 || at(i + 1) > 0xD7)))
                ++i;
            parts.scans.push_back(bytes.substr(start, i - start));
            start = i;
            continue;
        }
        i += length(i);
    }
    if (parts.scans.empty())
        parts.head = bytes.substr(0, i);
    parts.tail = bytes.substr(i);
    return parts;
}

// The scan without its data: its table segments and its header.
inline std::string ScanHeader(const std::string& scan)
{
    const std::size_t sos = scan.find("\xFF\xDA");
    return scan.substr(0, sos + (static_cast<std::size_t>(static_cast<uint8_t>(scan[sos + 2])) << 8 | static_cast<uint8_t>(scan[sos + 3])) + 2);
}

// `count` bytes of noise, none of them 0xFF (so no marker among them).
inline std::string Noise(std::size_t count, uint32_t seed)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        const uint8_t byte = uint8_t(seed >> 16);
        out += char(byte == 0xFF ? 0x7F : byte);
    }
    return out;
}

// The head and the first `kept` scans, then the header of scan `which`
// (with its tables), each followed by `data` bytes of noise, as often as
// they fit in `bytes` (at least once), then the end.
inline std::string RepeatedScans(const std::string& jpeg, std::size_t kept, std::size_t which, std::size_t data,
                                 std::size_t bytes)
{
    const JpegParts parts = SplitJpeg(jpeg);
    std::string out = parts.head;
    for (std::size_t i = 0; i < kept && i < parts.scans.size(); ++i)
        out += parts.scans[i];
    const std::string header = ScanHeader(parts.scans.at(which));
    uint32_t seed = 1;
    do {
        out += header + Noise(data, seed++);
    } while (out.size() + header.size() + data + 2 <= bytes);
    return out + "\xFF\xD9";
}

// The head and the first `which` scans, then scan `which` whole (its data
// as written) `times` times, then the end.
inline std::string RepeatScan(const std::string& jpeg, std::size_t which, std::size_t times)
{
    const JpegParts parts = SplitJpeg(jpeg);
    std::string out = parts.head;
    for (std::size_t i = 0; i < which && i < parts.scans.size(); ++i)
        out += parts.scans[i];
    for (std::size_t i = 0; i < times; ++i)
        out += parts.scans.at(which);
    return out + "\xFF\xD9";
}

// --- PNG -------------------------------------------------------------------

inline std::string Big32(uint32_t v)
{
    return {char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
}

inline std::string PngChunk(const char* type, const std::string& body)
{
    const std::string typed = std::string(type, 4) + body;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    return Big32(uint32_t(body.size())) + typed + Big32(uint32_t(crc));
}

// A PNG of zero samples: signature, header, palette and transparency when
// `colourType` is 3, `before` (chunks before the data), the data, the end.
inline std::string Png(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType, bool adam7,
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
    if (compress2(packed.data(), &packedSize, samples.data(), static_cast<uLong>(raw), 9) != Z_OK)
        return {};
    std::string png = "\x89PNG\r\n\x1A\n";
    png += PngChunk("IHDR", Big32(width) + Big32(height) +
                                std::string{char(depth), char(colourType), 0, 0, char(adam7 ? 1 : 0)});
    if (colourType == 3)
        png += PngChunk("PLTE", std::string("\x10\x20\x30\x40\x50\x60", 6)) + PngChunk("tRNS", std::string("\x80", 1));
    png += before;
    png += PngChunk("IDAT", std::string(reinterpret_cast<const char*>(packed.data()), packedSize));
    png += PngChunk("IEND", "");
    return png;
}

} // namespace crafted
