// JPEG, PNG and JPEG 2000 through their libraries.
#include "particles/images/BitmapDecode.h"

#include <algorithm>
#include <csetjmp>
#include <map>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>

namespace CBitmapIO {

namespace {

// --- JPEG ------------------------------------------------------------------

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void JpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void JpegSilent(j_common_ptr, int) {}

struct JpegSource {
    jpeg_source_mgr manager;
    CFile* stream;
    JOCTET buffer[16384];
};

void JpegInit(j_decompress_ptr) {}

boolean JpegFill(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<JpegSource*>(info->src);
    int32_t got = source->stream->Read(source->buffer, sizeof(source->buffer));
    if (got <= 0) {
        // An empty read ends the image.
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        got = 2;
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = static_cast<std::size_t>(got);
    return TRUE;
}

void JpegSkip(j_decompress_ptr info, long count)
{
    auto* source = reinterpret_cast<JpegSource*>(info->src);
    while (count > static_cast<long>(source->manager.bytes_in_buffer)) {
        count -= static_cast<long>(source->manager.bytes_in_buffer);
        JpegFill(info);
    }
    if (count > 0) {
        source->manager.next_input_byte += count;
        source->manager.bytes_in_buffer -= static_cast<std::size_t>(count);
    }
}

void JpegTerm(j_decompress_ptr) {}

// The decode itself, apart from objects with destructors (longjmp).
bool JpegRun(jpeg_decompress_struct& info, JpegError& error, JpegSource& source, uint8_t defaultAlpha,
             DecodedImage& out, std::vector<uint8_t>& row)
{
    if (setjmp(error.jump) != 0)
        return false;
    jpeg_create_decompress(&info);
    info.src = &source.manager;
    const int64_t fileBytes = static_cast<int64_t>(source.stream->GetSize()) - source.stream->Tell();
    jpeg_read_header(&info, TRUE);
    if (info.num_components != 1 && info.num_components != 3)
        return false;
    const uint64_t pixels = static_cast<uint64_t>(info.image_width) * info.image_height;
    if (info.image_width > kMaxImageSide || info.image_height > kMaxImageSide || pixels > kMaxImagePixels ||
        fileBytes <= 0 || !BytesCouldHold(pixels, static_cast<uint64_t>(fileBytes)))
        return false;
    // The library's own buffers (a progressive picture's coefficients, two
    // bytes a sample) are held to what the accepted picture needs.
    info.mem->max_memory_to_use = static_cast<long>(pixels * info.num_components * 5 / 2 + 0x1000000);
    jpeg_start_decompress(&info);
    const uint32_t components = static_cast<uint32_t>(info.output_components);
    if (components != 1 && components != 3)
        return false;
    if (!out.Allocate(info.output_width, info.output_height))
        return false;
    row.resize(static_cast<std::size_t>(info.output_width) * components);
    while (info.output_scanline < info.output_height) {
        const uint32_t y = info.output_scanline;
        JSAMPROW rows[1] = {row.data()};
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            return false;
        uint8_t* target = &out.pixels[static_cast<std::size_t>(y) * out.width * 4];
        for (uint32_t x = 0; x < out.width; ++x, target += 4) {
            if (components == 1) {
                target[0] = target[1] = target[2] = row[x];
            } else {
                target[0] = row[x * 3];
                target[1] = row[x * 3 + 1];
                target[2] = row[x * 3 + 2];
            }
            target[3] = defaultAlpha;
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

// --- PNG -------------------------------------------------------------------

void PngFail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PngWarn(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep data, png_size_t length)
{
    auto* stream = static_cast<CFile*>(png_get_io_ptr(png));
    if (length > 0x7FFFFFFF ||
        stream->Read(data, static_cast<int32_t>(length)) != static_cast<int32_t>(length))
        png_error(png, "read Error");
}

bool PngRun(png_structp png, png_infop info, uint8_t defaultAlpha, DecodedImage& out,
            std::vector<uint8_t>& pixels, std::vector<png_bytep>& rows)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    if (width > kMaxImageSide || height > kMaxImageSide ||
        static_cast<uint64_t>(width) * height > kMaxImagePixels)
        return false;
    // The stored bits come from deflate data in the rest of the stream, and
    // deflate expands its input at most 1032 times.
    auto* stream = static_cast<CFile*>(png_get_io_ptr(png));
    const int64_t left = static_cast<int64_t>(stream->GetSize()) - stream->Tell();
    const uint64_t storedBits =
        static_cast<uint64_t>(width) * height * png_get_channels(png, info) * static_cast<uint64_t>(bitDepth);
    if (left <= 0 || storedBits / 8 > static_cast<uint64_t>(left) * 1032)
        return false;
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE && !transparency)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (transparency)
        png_set_expand(png);
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (interlace != PNG_INTERLACE_NONE)
        png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const uint32_t channels = png_get_channels(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    if (channels < 1 || channels > 4 || rowBytes < static_cast<std::size_t>(width) * channels)
        return false;
    if (!out.Allocate(width, height))
        return false;
    pixels.resize(rowBytes * height);
    rows.resize(height);
    for (uint32_t y = 0; y < height; ++y)
        rows[y] = pixels.data() + rowBytes * y;
    png_read_image(png, rows.data());
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* source = rows[y];
        uint8_t* target = &out.pixels[static_cast<std::size_t>(y) * width * 4];
        for (uint32_t x = 0; x < width; ++x, source += channels, target += 4) {
            switch (channels) {
            case 1:
                target[0] = target[1] = target[2] = source[0];
                target[3] = defaultAlpha;
                break;
            case 2:
                target[0] = target[1] = target[2] = source[0];
                target[3] = source[1];
                break;
            case 3:
                target[0] = source[0];
                target[1] = source[1];
                target[2] = source[2];
                target[3] = defaultAlpha;
                break;
            default:
                std::memcpy(target, source, 4);
                break;
            }
        }
    }
    return true;
}

// --- JPEG 2000 ---------------------------------------------------------------

struct MemoryStream {
    const uint8_t* data;
    std::size_t size;
    std::size_t position;
};

OPJ_SIZE_T Jp2Read(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* memory = static_cast<MemoryStream*>(user);
    if (memory->position >= memory->size)
        return static_cast<OPJ_SIZE_T>(-1);
    const std::size_t left = memory->size - memory->position;
    const std::size_t copied = count < left ? count : left;
    std::memcpy(buffer, memory->data + memory->position, copied);
    memory->position += copied;
    return copied;
}

OPJ_OFF_T Jp2Skip(OPJ_OFF_T count, void* user)
{
    auto* memory = static_cast<MemoryStream*>(user);
    if (count < 0) {
        const std::size_t back = static_cast<std::size_t>(-count);
        if (back > memory->position)
            return -1;
        memory->position -= back;
        return count;
    }
    const std::size_t left = memory->size - memory->position;
    const std::size_t moved = static_cast<std::size_t>(count) < left ? static_cast<std::size_t>(count) : left;
    memory->position += moved;
    return static_cast<OPJ_OFF_T>(moved);
}

OPJ_BOOL Jp2Seek(OPJ_OFF_T offset, void* user)
{
    auto* memory = static_cast<MemoryStream*>(user);
    if (offset < 0 || static_cast<std::size_t>(offset) > memory->size)
        return OPJ_FALSE;
    memory->position = static_cast<std::size_t>(offset);
    return OPJ_TRUE;
}

void Jp2Quiet(const char*, void*) {}

uint32_t BigEndian(const uint8_t* p, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | p[i];
    return value;
}

// --- What a JPEG 2000 code stream's headers make the library prepare ------
//
// Before it reads a single packet the library lays out every tile as its
// headers describe it: per component and resolution a record for every
// precinct and every code-block, and per quality layer a packet for every
// precinct, each packet visiting the code-blocks of its precinct. A few
// bytes of header can declare a picture of the smallest precincts and
// code-blocks, or thousands of layers, and so cost gigabytes and seconds
// there. The headers are read here first (the image and tile sizes, and the
// coding styles of the main and tile-part headers) and the file is refused
// when that work is more than its bytes can hold:
// - every packet takes at least one byte (its header is padded to a byte,
//   even when it says the packet is empty), so there are no more packets
//   than bytes;
// - a code-block adds to the picture only through a packet header that
//   names it in a few bits, so a picture has at most a few code-blocks per
//   byte (flat parts have none to name), and each layer visits them again;
// - every tile needs a tile-part header of at least 14 bytes (start of tile
//   and start of data);
// - more components than a picture has channels are never used.

constexpr uint32_t kMaxComponents = 4;
constexpr uint64_t kTilePartBytes = 14;
constexpr uint64_t kCodeBlocksPerByte = 8;
constexpr uint64_t kCodeBlockVisitsPerByte = 32;
constexpr uint32_t kMaxLevels = 32;

constexpr uint16_t kSot = 0xFF90;
constexpr uint16_t kSod = 0xFF93;
constexpr uint16_t kEoc = 0xFFD9;
constexpr uint16_t kCod = 0xFF52;
constexpr uint16_t kCoc = 0xFF53;

// One coding style: from a COD (all components) or a COC (one).
struct Jp2Style {
    uint32_t layers = 0; // COD only
    uint32_t levels = 0;
    uint32_t blockWidthExp = 0;
    uint32_t blockHeightExp = 0;
    uint8_t precinctWidthExp[kMaxLevels + 1];
    uint8_t precinctHeightExp[kMaxLevels + 1];
};

// The styles that may apply in one scope (the main header, or one tile).
// When a scope has several for the same thing, the dearest counts: the work
// is a bound, whichever one the library keeps.
struct Jp2Styles {
    std::vector<Jp2Style> all;
    std::vector<Jp2Style> component[kMaxComponents];
};

struct Jp2Header {
    uint64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    uint64_t tileWidth = 0, tileHeight = 0, tileX0 = 0, tileY0 = 0;
    uint64_t tilesAcross = 0, tilesDown = 0;
    uint32_t components = 0;
    uint32_t dx[kMaxComponents] = {};
    uint32_t dy[kMaxComponents] = {};
    Jp2Styles main;
    std::map<uint64_t, Jp2Styles> tiles; // by tile index, the tiles with styles of their own
};

int64_t FloorDivPow2(int64_t value, uint32_t exponent)
{
    return value >> exponent;
}

int64_t CeilDivPow2(int64_t value, uint32_t exponent)
{
    return -((-value) >> exponent);
}

int64_t CeilDiv(int64_t value, int64_t divisor)
{
    return (value + divisor - 1) / divisor;
}

// The body of a COD or COC segment (after its length field) into a style;
// false when it is malformed.
bool ReadJp2Style(const uint8_t* body, std::size_t size, bool component, uint32_t components, Jp2Style& style,
                  uint32_t& componentIndex)
{
    std::size_t at = 0;
    if (component) {
        const std::size_t indexBytes = components < 257 ? 1 : 2;
        if (size < indexBytes)
            return false;
        componentIndex = BigEndian(body, static_cast<int>(indexBytes));
        at = indexBytes;
        if (componentIndex >= components)
            return false;
    }
    if (at + 1 > size)
        return false;
    const bool precincts = (body[at] & 1) != 0;
    at += 1;
    if (!component) {
        if (at + 4 > size)
            return false;
        style.layers = BigEndian(body + at + 1, 2);
        if (style.layers == 0)
            return false;
        at += 4;
    }
    if (at + 5 > size)
        return false;
    style.levels = body[at];
    style.blockWidthExp = body[at + 1] + 2u;
    style.blockHeightExp = body[at + 2] + 2u;
    at += 5;
    if (style.levels > kMaxLevels || style.blockWidthExp > 10 || style.blockHeightExp > 10 ||
        style.blockWidthExp + style.blockHeightExp > 12)
        return false;
    for (uint32_t r = 0; r <= style.levels; ++r) {
        uint8_t widthExp = 15, heightExp = 15;
        if (precincts) {
            if (at >= size)
                return false;
            widthExp = body[at] & 0x0F;
            heightExp = body[at] >> 4;
            ++at;
            // Only the lowest resolution may have precincts of one sample.
            if (r != 0 && (widthExp == 0 || heightExp == 0))
                return false;
        }
        style.precinctWidthExp[r] = widthExp;
        style.precinctHeightExp[r] = heightExp;
    }
    return true;
}

// Reads a COD or COC marker segment into the scope's styles; other markers
// are left alone. False when the segment is malformed.
bool ReadJp2StyleMarker(uint16_t marker, const uint8_t* body, std::size_t size, uint32_t components,
                        Jp2Styles& styles)
{
    if (marker != kCod && marker != kCoc)
        return true;
    Jp2Style style{};
    uint32_t component = 0;
    if (!ReadJp2Style(body, size, marker == kCoc, components, style, component))
        return false;
    if (marker == kCod)
        styles.all.push_back(style);
    else
        styles.component[component].push_back(style);
    return true;
}

// Reads SIZ and the main header's marker segments up to the first tile-part,
// then walks the tile-parts by their lengths, reading the coding styles of
// their headers. False for a code stream that breaks off or is malformed.
bool ReadJp2Header(const uint8_t* stream, std::size_t size, Jp2Header& header)
{
    // SOC, then SIZ up to its component count.
    if (size < 4 + 38 || BigEndian(stream, 2) != 0xFF4F || BigEndian(stream + 2, 2) != 0xFF51)
        return false;
    const std::size_t sizLength = BigEndian(stream + 4, 2);
    const uint8_t* siz = stream + 6;
    header.x1 = BigEndian(siz + 2, 4);
    header.y1 = BigEndian(siz + 6, 4);
    header.x0 = BigEndian(siz + 10, 4);
    header.y0 = BigEndian(siz + 14, 4);
    header.tileWidth = BigEndian(siz + 18, 4);
    header.tileHeight = BigEndian(siz + 22, 4);
    header.tileX0 = BigEndian(siz + 26, 4);
    header.tileY0 = BigEndian(siz + 30, 4);
    header.components = BigEndian(siz + 34, 2);
    if (header.components == 0 || header.components > kMaxComponents ||
        sizLength != 38 + 3 * std::size_t(header.components) || 4 + sizLength > size || header.tileWidth == 0 ||
        header.tileHeight == 0 || header.x0 >= header.x1 || header.y0 >= header.y1 || header.tileX0 > header.x0 ||
        header.tileY0 > header.y0 || header.tileX0 + header.tileWidth <= header.x0 ||
        header.tileY0 + header.tileHeight <= header.y0)
        return false;
    for (uint32_t c = 0; c < header.components; ++c) {
        header.dx[c] = siz[37 + 3 * c];
        header.dy[c] = siz[38 + 3 * c];
        if (header.dx[c] == 0 || header.dy[c] == 0)
            return false;
    }
    const uint64_t width = header.x1 - header.x0, height = header.y1 - header.y0;
    if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels)
        return false;
    header.tilesAcross = (header.x1 - header.tileX0 + header.tileWidth - 1) / header.tileWidth;
    header.tilesDown = (header.y1 - header.tileY0 + header.tileHeight - 1) / header.tileHeight;
    const uint64_t tiles = header.tilesAcross * header.tilesDown;
    if (tiles > size / kTilePartBytes)
        return false;

    // The main header's marker segments, up to the first tile-part.
    std::size_t at = 4 + sizLength;
    for (;;) {
        if (at + 4 > size)
            return false;
        const uint16_t marker = static_cast<uint16_t>(BigEndian(stream + at, 2));
        const std::size_t length = BigEndian(stream + at + 2, 2);
        if (marker < 0xFF00 || length < 2 || length > size - at - 2)
            return false;
        if (marker == kSot)
            break;
        if (!ReadJp2StyleMarker(marker, stream + at + 4, length - 2, header.components, header.main))
            return false;
        at += 2 + length;
    }
    if (header.main.all.empty())
        return false;

    // The tile-parts, each from its start of tile to the next by its length.
    // A tile's coding styles stand in the header of its first tile-part.
    while (at + 12 <= size && BigEndian(stream + at, 2) == kSot) {
        const std::size_t start = at;
        const uint64_t tile = BigEndian(stream + at + 4, 2);
        const uint64_t partLength = BigEndian(stream + at + 6, 4);
        const uint32_t part = stream[at + 10];
        if (BigEndian(stream + at + 2, 2) != 10 || tile >= tiles)
            return false;
        Jp2Styles* styles = nullptr;
        at += 12;
        for (;;) {
            if (at + 2 > size)
                return false;
            const uint16_t marker = static_cast<uint16_t>(BigEndian(stream + at, 2));
            if (marker == kSod) {
                at += 2;
                break;
            }
            if (at + 4 > size)
                return false;
            const std::size_t length = BigEndian(stream + at + 2, 2);
            if (marker < 0xFF00 || length < 2 || length > size - at - 2)
                return false;
            if (marker == kCod || marker == kCoc) {
                if (part != 0)
                    return false;
                if (styles == nullptr) {
                    const auto [entry, added] = header.tiles.try_emplace(tile);
                    if (!added)
                        return false; // a second first tile-part
                    styles = &entry->second;
                }
                if (!ReadJp2StyleMarker(marker, stream + at + 4, length - 2, header.components, *styles))
                    return false;
            }
            at += 2 + length;
        }
        if (partLength == 0)
            return true; // the last tile-part runs to the end of the code stream
        if (partLength < at - start || partLength > size - start)
            return false;
        at = start + static_cast<std::size_t>(partLength);
    }
    return at == size || (at + 2 <= size && BigEndian(stream + at, 2) == kEoc);
}

struct Jp2Work {
    uint64_t packets = 0;
    uint64_t codeBlocks = 0;
    uint64_t codeBlockVisits = 0;
};

// The precincts and code-blocks one coding style makes of one tile-component
// (its bounds on the component's grid).
void CountJp2Style(const Jp2Style& style, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint64_t& precincts,
                   uint64_t& codeBlocks)
{
    precincts = 0;
    codeBlocks = 0;
    for (uint32_t r = 0; r <= style.levels; ++r) {
        const uint32_t level = style.levels - r;
        const int64_t rx0 = CeilDivPow2(x0, level), ry0 = CeilDivPow2(y0, level);
        const int64_t rx1 = CeilDivPow2(x1, level), ry1 = CeilDivPow2(y1, level);
        if (rx0 >= rx1 || ry0 >= ry1)
            continue;
        const uint32_t pw = style.precinctWidthExp[r], ph = style.precinctHeightExp[r];
        precincts += static_cast<uint64_t>(CeilDivPow2(rx1, pw) - FloorDivPow2(rx0, pw)) *
                     static_cast<uint64_t>(CeilDivPow2(ry1, ph) - FloorDivPow2(ry0, ph));
        // Code-blocks are no larger than a precinct's share of a sub-band.
        const uint32_t bw = std::min(style.blockWidthExp, r == 0 ? pw : pw - 1u);
        const uint32_t bh = std::min(style.blockHeightExp, r == 0 ? ph : ph - 1u);
        for (uint32_t band = r == 0 ? 0 : 1; band <= (r == 0 ? 0u : 3u); ++band) {
            int64_t bx0 = rx0, by0 = ry0, bx1 = rx1, by1 = ry1;
            if (r != 0) {
                const int64_t xShift = int64_t(band & 1) << level, yShift = int64_t(band >> 1) << level;
                bx0 = CeilDivPow2(x0 - xShift, level + 1);
                by0 = CeilDivPow2(y0 - yShift, level + 1);
                bx1 = CeilDivPow2(x1 - xShift, level + 1);
                by1 = CeilDivPow2(y1 - yShift, level + 1);
            }
            if (bx0 >= bx1 || by0 >= by1)
                continue;
            codeBlocks += static_cast<uint64_t>(CeilDivPow2(bx1, bw) - FloorDivPow2(bx0, bw)) *
                          static_cast<uint64_t>(CeilDivPow2(by1, bh) - FloorDivPow2(by0, bh));
        }
    }
}

// The work of every tile, each component under the dearest style that may
// apply to it; false as soon as it passes what `bytes` can hold.
bool Jp2WorkFits(const Jp2Header& header, uint64_t bytes)
{
    Jp2Work work;
    const Jp2Styles none;
    for (uint64_t tile = 0; tile < header.tilesAcross * header.tilesDown; ++tile) {
        const auto found = header.tiles.find(tile);
        const Jp2Styles* own = found == header.tiles.end() ? &none : &found->second;
        uint32_t layers = 0;
        for (const Jp2Styles* scope : {&header.main, own})
            for (const Jp2Style& style : scope->all)
                layers = std::max(layers, style.layers);
        const uint64_t p = tile % header.tilesAcross, q = tile / header.tilesAcross;
        const uint64_t tx0 = std::max(header.tileX0 + p * header.tileWidth, header.x0);
        const uint64_t ty0 = std::max(header.tileY0 + q * header.tileHeight, header.y0);
        const uint64_t tx1 = std::min(header.tileX0 + (p + 1) * header.tileWidth, header.x1);
        const uint64_t ty1 = std::min(header.tileY0 + (q + 1) * header.tileHeight, header.y1);
        for (uint32_t c = 0; c < header.components; ++c) {
            const int64_t x0 = CeilDiv(int64_t(tx0), header.dx[c]), y0 = CeilDiv(int64_t(ty0), header.dy[c]);
            const int64_t x1 = CeilDiv(int64_t(tx1), header.dx[c]), y1 = CeilDiv(int64_t(ty1), header.dy[c]);
            uint64_t precincts = 0, codeBlocks = 0;
            for (const Jp2Styles* scope : {&header.main, own})
                for (const std::vector<Jp2Style>* list : {&scope->all, &scope->component[c]})
                    for (const Jp2Style& style : *list) {
                        uint64_t stylePrecincts = 0, styleCodeBlocks = 0;
                        CountJp2Style(style, x0, y0, x1, y1, stylePrecincts, styleCodeBlocks);
                        precincts = std::max(precincts, stylePrecincts);
                        codeBlocks = std::max(codeBlocks, styleCodeBlocks);
                    }
            // The picture's sides are at most kMaxImageSide and a style has
            // at most 65535 layers, so no product here passes 2^47, and the
            // sums stop as soon as one passes its bound.
            if (precincts > bytes || codeBlocks > bytes * kCodeBlocksPerByte)
                return false;
            work.packets += precincts * layers;
            work.codeBlocks += codeBlocks;
            work.codeBlockVisits += codeBlocks * layers;
            if (work.packets > bytes || work.codeBlocks > bytes * kCodeBlocksPerByte ||
                work.codeBlockVisits > bytes * kCodeBlockVisitsPerByte)
                return false;
        }
    }
    return true;
}

// Checks a JP2 file's code stream before the library reads its header: the
// picture, its tiles and components, and the work its coding styles declare
// must fit in the bytes the file has.
bool Jp2HeaderFits(const std::vector<uint8_t>& bytes)
{
    std::size_t at = 0;
    while (at + 8 <= bytes.size()) {
        uint64_t length = BigEndian(&bytes[at], 4);
        const uint32_t type = BigEndian(&bytes[at + 4], 4);
        std::size_t header = 8;
        if (length == 1) {
            if (at + 16 > bytes.size())
                return false;
            length = uint64_t(BigEndian(&bytes[at + 8], 4)) << 32 | BigEndian(&bytes[at + 12], 4);
            header = 16;
        } else if (length == 0) {
            length = bytes.size() - at;
        }
        if (length < header || length > bytes.size() - at)
            return false;
        if (type == 0x6A703263) { // "jp2c": the code stream
            const uint8_t* stream = &bytes[at + header];
            const std::size_t size = static_cast<std::size_t>(length) - header;
            Jp2Header parsed;
            return ReadJp2Header(stream, size, parsed) && Jp2WorkFits(parsed, size);
        }
        at += static_cast<std::size_t>(length);
    }
    return false;
}

} // namespace

bool DecodeJpeg(CFile& stream, uint8_t defaultAlpha, DecodedImage& out)
{
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegFail;
    error.manager.emit_message = JpegSilent;
    auto source = std::make_unique<JpegSource>();
    source->manager.init_source = JpegInit;
    source->manager.fill_input_buffer = JpegFill;
    source->manager.skip_input_data = JpegSkip;
    source->manager.resync_to_restart = jpeg_resync_to_restart;
    source->manager.term_source = JpegTerm;
    source->manager.bytes_in_buffer = 0;
    source->manager.next_input_byte = nullptr;
    source->stream = &stream;
    std::vector<uint8_t> row;
    const bool decoded = JpegRun(info, error, *source, defaultAlpha, out, row);
    jpeg_destroy_decompress(&info);
    return decoded;
}

bool DecodePng(CFile& stream, uint8_t defaultAlpha, DecodedImage& out)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngWarn);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    png_set_read_fn(png, &stream, PngRead);
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    const bool decoded = PngRun(png, info, defaultAlpha, out, pixels, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return decoded;
}

bool DecodeJpeg2000(CFile& stream, uint8_t defaultAlpha, DecodedImage& out)
{
    const int32_t size = stream.GetSize();
    const int32_t start = stream.Tell();
    if (size <= start)
        return false;
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size - start));
    if (stream.Read(bytes.data(), static_cast<int32_t>(bytes.size())) != static_cast<int32_t>(bytes.size()))
        return false;
    if (!Jp2HeaderFits(bytes))
        return false;
    MemoryStream memory{bytes.data(), bytes.size(), 0};
    opj_stream_t* input = opj_stream_create(1 << 16, OPJ_TRUE);
    if (input == nullptr)
        return false;
    opj_stream_set_user_data(input, &memory, nullptr);
    opj_stream_set_user_data_length(input, bytes.size());
    opj_stream_set_read_function(input, Jp2Read);
    opj_stream_set_skip_function(input, Jp2Skip);
    opj_stream_set_seek_function(input, Jp2Seek);
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_JP2);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    // The library prints to the console unless told otherwise.
    opj_set_info_handler(codec, Jp2Quiet, nullptr);
    opj_set_warning_handler(codec, Jp2Quiet, nullptr);
    opj_set_error_handler(codec, Jp2Quiet, nullptr);
    opj_image_t* image = nullptr;
    bool decoded = false;
    if (opj_setup_decoder(codec, &parameters) && opj_read_header(input, codec, &image) && image != nullptr) {
        const uint64_t width = image->x1 - image->x0;
        const uint64_t height = image->y1 - image->y0;
        // Only the components the picture is made of are decoded (all three
        // of a colour picture, else the first): the library makes each
        // decoded component at full size, four bytes a sample.
        const uint32_t used = image->numcomps == 3 ? 3 : 1;
        static const OPJ_UINT32 kFirstComponent[1] = {0};
        const bool componentsSet = image->numcomps == used ||
                                   opj_set_decoded_components(codec, used, kFirstComponent, OPJ_FALSE);
        if (image->numcomps >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
            width * height <= kMaxImagePixels && BytesCouldHold(width * height, bytes.size()) && componentsSet &&
            opj_decode(codec, input, image) && opj_end_decompress(codec, input)) {
            bool fits = true;
            for (uint32_t c = 0; c < used; ++c) {
                const opj_image_comp_t& comp = image->comps[c];
                if (comp.data == nullptr || comp.w < width || comp.h < height)
                    fits = false;
            }
            if (fits && out.Allocate(width, height)) {
                for (uint64_t y = 0; y < height; ++y)
                    for (uint64_t x = 0; x < width; ++x) {
                        uint8_t* target = &out.pixels[(y * width + x) * 4];
                        for (uint32_t c = 0; c < 3; ++c) {
                            const opj_image_comp_t& comp = image->comps[used == 3 ? c : 0];
                            target[c] = static_cast<uint8_t>(comp.data[y * comp.w + x] & 0xFF);
                        }
                        target[3] = defaultAlpha;
                    }
                decoded = true;
            }
        }
    }
    if (image != nullptr)
        opj_image_destroy(image);
    opj_destroy_codec(codec);
    opj_stream_destroy(input);
    return decoded;
}

} // namespace CBitmapIO
