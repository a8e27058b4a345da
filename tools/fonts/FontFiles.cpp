/*
 * Encodes the parts of a baked font as file contents: glyph and kerning tables, material, PNG
 * image and metrics XML. Each encoder returns its bytes as a string without touching the disk, and
 * WriteWholeFile is the one step that saves such a string. WriteFnt builds a body whose layout
 * depends on the font version and has the header put around it, while the image goes through
 * libpng with its output redirected into memory.
 */
#include "tools/fonts/FontFiles.h"
#include "tools/bytes/ByteWriter.h"

#include "tools/header/HeaderWriter.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>

namespace VelkorTools {

namespace {

using VelkorTools::PutF32;
using VelkorTools::PutI32;
using VelkorTools::PutU16;
using VelkorTools::PutU32;
using VelkorTools::PutU8;

// The limit is half the 32-bit range so that a caller may double the count: 2147483647 * 2 still
// fits.
uint32_t CountOf(std::size_t size, const char* what)
{
    if (size > std::numeric_limits<uint32_t>::max() / 2)
        throw std::invalid_argument(std::string("too many ") + what);
    return static_cast<uint32_t>(size);
}

// Short decimal form of a float for the metrics file ("C" formatting).
std::string Number(float value)
{
    char buffer[64];
    // Four significant digits without trailing zeros: 20 gives "20" and 1.15 gives "1.15", but
    // values from 10000 up switch to an exponent. The decimal mark follows the process's C locale.
    std::snprintf(buffer, sizeof buffer, "%.4g", static_cast<double>(value));
    return buffer;
}

} // namespace

// Accepts the codes that equal their own low byte sign-extended to 16 bits, except 0, which would
// end a key early. So 0xFFE9 passes and is stored as 0xE9, while 0x00E9 is refused; no two
// accepted codes share a low byte.
bool FitsVersion300Key(uint16_t code) { return (code >= 1 && code <= 0x7F) || code >= 0xFF80; }

std::string WriteFnt(const FntFile& font)
{
    const uint32_t version = font.version;
    if (version != 202 && version != 203 && version != 300 && version != 301)
        throw std::invalid_argument("unknown font file version " + std::to_string(version));
    const bool modern = version >= 300;

    std::string body;
    PutU32(body, CountOf(font.glyphs.size(), "glyphs"));
    for (const FntGlyph& glyph : font.glyphs) {
        PutU16(body, glyph.code);
        PutF32(body, glyph.u);
        PutF32(body, glyph.v);
        PutF32(body, glyph.uvWidth);
        PutF32(body, glyph.uvHeight);
        PutF32(body, glyph.aspect);
        // Versions 202 and 203 stop after the aspect, and 202 alone adds one more byte per glyph.
        // Any change in order or width here shifts everything that follows.
        if (modern) {
            PutF32(body, glyph.xOffset);
            PutU32(body, glyph.word1);
            PutU32(body, glyph.word2);
            PutI32(body, glyph.advance);
        }
        if (version == 202)
            PutU8(body, glyph.typeable ? 1 : 0);
    }

    if (modern) {
        if (version == 300) {
            // Filtered into a list first, because the count precedes the keys and the same pairs
            // are walked again for their values.
            std::vector<FntKerningPair> pairs;
            for (const FntKerningPair& pair : font.kerning)
                if (FitsVersion300Key(pair.first) && FitsVersion300Key(pair.second))
                    pairs.push_back(pair);
            const uint32_t count = CountOf(pairs.size(), "kerning pairs");
            PutU32(body, count);
            for (const FntKerningPair& pair : pairs) {
                // A key is the two code bytes and a terminating zero.
                PutU8(body, 3);
                // The pair 0x41, 0x56 becomes the bytes 3, 0x41, 0x56, 0; the leading length
                // includes the zero.
                PutU8(body, static_cast<uint8_t>(pair.first & 0xFF));
                PutU8(body, static_cast<uint8_t>(pair.second & 0xFF));
                PutU8(body, 0);
            }
            // Values follow in the order of the keys, so the position alone links a value to its
            // pair.
            PutU32(body, count);
            for (const FntKerningPair& pair : pairs)
                PutI32(body, pair.value);
        } else {
            const uint32_t count = CountOf(font.kerning.size(), "kerning pairs");
            // Counts single codes, not pairs: 5 pairs announce 10 words here and 5 values below.
            PutU32(body, count * 2);
            for (const FntKerningPair& pair : font.kerning) {
                PutU32(body, pair.first);
                PutU32(body, pair.second);
            }
            PutU32(body, count);
            for (const FntKerningPair& pair : font.kerning)
                PutI32(body, pair.value);
        }
        const FntMetrics& m = font.metrics;
        for (uint32_t word : {m.a, m.b, m.c, m.d, m.e, m.f, m.g, m.h})
            PutU32(body, word);
    }
    return BuildHeaderFile("VEFNT", version, false, body);
}

std::string WriteSrf(const SrfMaterial& material) { return tools::materials::EncodeMaterial(material, 302); }

namespace {

// libpng hands over the encoded file piece by piece; the io pointer is the string registered in
// WritePngRgba.
void PngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// Nothing needs flushing for a string, but passing null would make libpng use its default, which
// treats the io pointer as a FILE.
void PngFlush(png_structp) {}

} // namespace

std::string WritePngRgba(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height)
{
    // The row pointers below are computed from width and height alone, so a shorter block would be
    // read past its end.
    if (width == 0 || height == 0 || rgba.size() != std::size_t(width) * height * 4)
        throw std::runtime_error("PNG writer: pixel block does not match the size");
    std::string out;
    // Null handlers select libpng's default error handling, which jumps to the setjmp point below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        throw std::runtime_error("PNG writer: cannot create the encoder");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("PNG writer: cannot create the encoder");
    }
    // Built before setjmp, so a jump back skips no destructor and the throw releases it normally.
    // The cast is needed because libpng takes non-const rows, though writing only reads them.
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; ++y)
        rows[y] = const_cast<png_bytep>(rgba.data() + std::size_t(y) * width * 4);
    // Returns 0 at first and nonzero when a later libpng call fails. It must precede those calls,
    // and the exception starts here so that it does not have to unwind through C code.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG writer: encoding failed");
    }
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string WriteFontXml(const FontMetricsXml& metrics)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<font size=\"" + Number(metrics.size) + "\"";
    // Zero or a negative value means unset, and the attribute is then left out entirely.
    if (metrics.virtualSize > 0.0f)
        xml += " virtual_size=\"" + Number(metrics.virtualSize) + "\"";
    xml += " space=\"" + Number(metrics.space) + "\" shift_ratio=\"" + Number(metrics.shiftRatio) +
           "\" line_spacing=\"" + Number(metrics.lineSpacing) + "\"/>\n";
    return xml;
}

void WriteWholeFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::path target(path);
    std::error_code ec;
    // The error code is deliberately not examined: if the folder could not be made, opening the
    // file fails and the check below reports it.
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a full disk may show only now. The stream keeps its
    // failure state from opening and writing too, which lets one test cover all three.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write '" + path + "'");
}

} // namespace VelkorTools
