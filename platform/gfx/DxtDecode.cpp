/*
 * Turns block-compressed texture data into plain B, G, R, A texels on the CPU. DecodeDxt checks
 * the input, then walks the blocks: each is unpacked into a local array of 16 R, G, B, A texels,
 * colour first and separate alpha second, and copied to its place in the output. The block helpers
 * trust their caller for the block size, so the length check in DecodeDxt has to come before them.
 */
#include "platform/gfx/DxtDecode.h"

namespace platform::gfx {
namespace {

// Both readers put little-endian values together byte by byte, so they depend on neither the
// host's byte order nor the alignment of the data.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Copies the top bits of each channel into the freed low bits so that the full range is reached:
// 31 becomes 248 | 7 = 255 and 0 stays 0. A plain shift would stop at 248.
void Expand565(uint16_t c, uint8_t rgb[3])
{
    uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    rgb[0] = uint8_t((r << 3) | (r >> 2));
    rgb[1] = uint8_t((g << 2) | (g >> 4));
    rgb[2] = uint8_t((b << 3) | (b >> 2));
}

// Colour part of a block: 16 texels of R, G, B, A. `alwaysFour` is set for
// DXT2 to DXT5, whose colour blocks always use the four-colour mode.
void DecodeColor(const uint8_t* block, bool alwaysFour, uint8_t out[16][4])
{
    uint16_t c0 = U16(block), c1 = U16(block + 2);
    uint8_t palette[4][4];
    Expand565(c0, palette[0]);
    Expand565(c1, palette[1]);
    palette[0][3] = palette[1][3] = 255;
    // The order of the two raw 16-bit end colours selects the mode. If c0 is not greater, entry 2
    // is the midpoint and entry 3 is transparent black.
    if (alwaysFour || c0 > c1) {
        for (int i = 0; i < 3; ++i) {
            palette[2][i] = uint8_t((2 * palette[0][i] + palette[1][i]) / 3);
            palette[3][i] = uint8_t((palette[0][i] + 2 * palette[1][i]) / 3);
        }
        palette[2][3] = palette[3][3] = 255;
    } else {
        for (int i = 0; i < 3; ++i) {
            palette[2][i] = uint8_t((palette[0][i] + palette[1][i]) / 2);
            palette[3][i] = 0;
        }
        palette[2][3] = 255;
        palette[3][3] = 0;
    }
    // Two bits per texel, lowest bits first, row by row: texel 5 uses bits 10 and 11.
    uint32_t bits = U32(block + 4);
    for (int t = 0; t < 16; ++t) {
        const uint8_t* p = palette[(bits >> (2 * t)) & 3];
        for (int i = 0; i < 4; ++i)
            out[t][i] = p[i];
    }
}

void DecodeExplicitAlpha(const uint8_t* block, uint8_t out[16][4])
{
    for (int t = 0; t < 16; ++t) {
        // Even texels sit in the low half of the byte, odd ones in the high half. Multiplying by
        // 17 spreads 0 to 15 evenly over 0 to 255.
        uint8_t nibble = (block[t / 2] >> ((t & 1) * 4)) & 15;
        out[t][3] = uint8_t(nibble * 17);
    }
}

void DecodeInterpolatedAlpha(const uint8_t* block, uint8_t out[16][4])
{
    uint32_t a0 = block[0], a1 = block[1];
    uint8_t palette[8];
    palette[0] = uint8_t(a0);
    palette[1] = uint8_t(a1);
    // With a0 greater, six values are interpolated: 255 and 0 give 218 for entry 2. Otherwise
    // there are four, and the last two entries are fixed at 0 and 255.
    if (a0 > a1) {
        for (uint32_t i = 1; i < 7; ++i)
            palette[i + 1] = uint8_t(((7 - i) * a0 + i * a1) / 7);
    } else {
        for (uint32_t i = 1; i < 5; ++i)
            palette[i + 1] = uint8_t(((5 - i) * a0 + i * a1) / 5);
        palette[6] = 0;
        palette[7] = 255;
    }
    // The 3-bit indices cross byte borders, so the six bytes are first joined into one 48-bit
    // number.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int t = 0; t < 16; ++t)
        out[t][3] = palette[(bits >> (3 * t)) & 7];
}

} // namespace

bool DecodeDxt(Format format, const uint8_t* blocks, size_t size, uint32_t width, uint32_t height,
               std::vector<uint8_t>& bgra)
{
    if (!IsCompressed(format) || width == 0 || height == 0)
        return false;
    // This length covers every block read below, including the partly used ones at the right and
    // bottom edges.
    if (size < LevelByteSize(format, width, height))
        return false;
    const uint32_t blockBytes = BytesPerBlock(format);
    const uint32_t blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    bgra.assign(size_t(width) * height * 4, 0);
    for (uint32_t by = 0; by < blocksY; ++by)
        for (uint32_t bx = 0; bx < blocksX; ++bx) {
            const uint8_t* block = blocks + (size_t(by) * blocksX + bx) * blockBytes;
            uint8_t texels[16][4];
            if (format == Format::DXT1) {
                DecodeColor(block, false, texels);
            } else {
                // Colour must come first: DecodeColor also fills the alpha byte with 255, which
                // the alpha decoders then replace. The alpha half occupies the first 8 bytes of
                // the block.
                DecodeColor(block + 8, true, texels);
                if (format == Format::DXT2 || format == Format::DXT3)
                    DecodeExplicitAlpha(block, texels);
                else
                    DecodeInterpolatedAlpha(block, texels);
            }
            for (uint32_t y = 0; y < 4; ++y)
                for (uint32_t x = 0; x < 4; ++x) {
                    uint32_t px = bx * 4 + x, py = by * 4 + y;
                    // Edge blocks reach past the level when a side is no multiple of 4. At a width
                    // of 5 the second block keeps only its first column.
                    if (px >= width || py >= height)
                        continue;
                    uint8_t* d = &bgra[(size_t(py) * width + px) * 4];
                    const uint8_t* s = texels[y * 4 + x];
                    d[0] = s[2];
                    d[1] = s[1];
                    d[2] = s[0];
                    d[3] = s[3];
                }
        }
    return true;
}

} // namespace platform::gfx
