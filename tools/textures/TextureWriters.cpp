/*
 * Turns RGBA pixels into DXT blocks and DDS files, and texture records into a sorted binary table,
 * all built in memory. WriteDds has EncodeDxt cut the picture into 4 x 4 blocks; EncodeDxt copies
 * the 16 texels of each block into a small buffer and hands it to the colour encoder and, for DXT3
 * and DXT5, first to an alpha encoder. WriteTsf stands apart from that path. Bad input or a failed
 * compression is reported by throwing.
 */
#include "tools/textures/TextureWriters.h"
#include "tools/bytes/ByteWriter.h"

#include <snappy-c.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace TextureTools {

namespace {

using VelkorTools::PutU32;

// A text with a zero byte inside would end early when read back, so it is
// refused like one that is too long.
void PutString(std::string& out, const std::string& text)
{
    if (!VelkorTools::FitsCountedText(text))
        throw std::invalid_argument("texture table text longer than 254 bytes or holding a zero byte: " + text);
    VelkorTools::PutCountedText(out, text);
}

// Drops the low bits of each channel to pack 5 bits of red, 6 of green and 5 of blue, red on top:
// 255, 255, 255 becomes 0xFFFF.
uint16_t To565(const uint8_t* c)
{
    return uint16_t((c[0] >> 3) << 11 | (c[1] >> 2) << 5 | (c[2] >> 3));
}

// Widens each field to 8 bits by repeating its top bits below it, so that full intensity comes
// back as 255 rather than 248: red 31 gives 248 | 7 = 255, red 16 gives 128 | 4 = 132.
void From565(uint16_t c, int out[3])
{
    out[0] = (c >> 11) << 3 | c >> 13;
    out[1] = ((c >> 5) & 63) << 2 | ((c >> 9) & 3);
    out[2] = (c & 31) << 3 | ((c >> 2) & 7);
}

// Colour block of 16 texels: end points from the bounding box of the
// colours, always in the four-colour order (colour 0 > colour 1).
void EncodeColor(const uint8_t texels[64], uint8_t out[8])
{
    uint8_t lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (int t = 0; t < 16; ++t)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], texels[t * 4 + k]);
            hi[k] = std::max(hi[k], texels[t * 4 + k]);
        }
    uint16_t c0 = To565(hi), c1 = To565(lo);
    if (c0 < c1)
        std::swap(c0, c1);
    // The palette is built from the packed end points, not from lo and hi, so that texels are
    // matched against the colours a decoder will see.
    int pal[4][3];
    From565(c0, pal[0]);
    From565(c1, pal[1]);
    for (int k = 0; k < 3; ++k) {
        pal[2][k] = (2 * pal[0][k] + pal[1][k]) / 3;
        pal[3][k] = (pal[0][k] + 2 * pal[1][k]) / 3;
    }
    uint32_t indices = 0;
    // With equal end points the indices stay 0 and each texel takes colour 0. Index 3 would mean
    // transparent black in a DXT1 block whose first colour is not the greater.
    if (c0 != c1) {
        for (int t = 0; t < 16; ++t) {
            int best = 0, bestDistance = 1 << 30;
            for (int p = 0; p < 4; ++p) {
                int d = 0;
                for (int k = 0; k < 3; ++k) {
                    const int e = int(texels[t * 4 + k]) - pal[p][k];
                    d += e * e;
                }
                if (d < bestDistance) {
                    bestDistance = d;
                    best = p;
                }
            }
            indices |= uint32_t(best) << (2 * t);
        }
    }
    out[0] = uint8_t(c0);
    out[1] = uint8_t(c0 >> 8);
    out[2] = uint8_t(c1);
    out[3] = uint8_t(c1 >> 8);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = uint8_t(indices >> (8 * i));
}

void EncodeExplicitAlpha(const uint8_t texels[64], uint8_t out[8])
{
    std::memset(out, 0, 8);
    for (int t = 0; t < 16; ++t) {
        // Nearest of 16 levels that lie 17 apart: 8 gives 16 / 17 = 0, 9 gives 1 and 255 gives 263
        // / 17 = 15, so the result fits 4 bits.
        const uint8_t a4 = uint8_t((texels[t * 4 + 3] + 8) / 17);
        out[t / 2] |= uint8_t((t & 1) ? a4 << 4 : a4);
    }
}

void EncodeInterpolatedAlpha(const uint8_t texels[64], uint8_t out[8])
{
    uint8_t a0 = 0, a1 = 255;
    for (int t = 0; t < 16; ++t) {
        a0 = std::max(a0, texels[t * 4 + 3]);
        a1 = std::min(a1, texels[t * 4 + 3]);
    }
    int values[8];
    values[0] = a0;
    values[1] = a1;
    // a0 > a1 selects the eight-value mode, with six steps between the ends: 255 and 0 give 218 as
    // value 2. Equal ends mean a flat block, where index 0 wins for each texel.
    if (a0 > a1) {
        for (int k = 1; k < 7; ++k)
            values[k + 1] = ((7 - k) * a0 + k * a1) / 7;
    } else {
        for (int k = 2; k < 8; ++k)
            values[k] = a0;
    }
    uint64_t bits = 0;
    for (int t = 0; t < 16; ++t) {
        int best = 0, bestDistance = 1 << 30;
        for (int p = 0; p < 8; ++p) {
            const int d = std::abs(int(texels[t * 4 + 3]) - values[p]);
            if (d < bestDistance) {
                bestDistance = d;
                best = p;
            }
        }
        bits |= uint64_t(best) << (3 * t);
    }
    out[0] = a0;
    out[1] = a1;
    for (int i = 0; i < 6; ++i)
        out[2 + i] = uint8_t(bits >> (8 * i));
}

} // namespace

std::string WriteTsf(std::vector<TsfRecord> records)
{
    // Records with the same name keep the order the caller gave them.
    std::stable_sort(records.begin(), records.end(), [](const TsfRecord& a, const TsfRecord& b) {
        return std::strcmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    std::string body;
    for (const TsfRecord& r : records) {
        PutString(body, r.name);
        PutString(body, r.colorSuffix);
        PutString(body, r.alphaSuffix);
        PutU32(body, r.width);
        PutU32(body, r.height);
        PutU32(body, r.bits);
        PutU32(body, r.format);
        body.push_back(char(r.flag));
    }
    std::string out;
    // The size counts the whole file, this field included: 4 + 5 + 4 + 4 = 17 bytes stand before
    // the body.
    PutU32(out, uint32_t(17 + body.size()));
    out += "VETSF";
    PutU32(out, 100);
    PutU32(out, uint32_t(records.size()));
    return out + body;
}

std::vector<uint8_t> EncodeDxt(const uint8_t* rgba, uint32_t width, uint32_t height, uint32_t dxt)
{
    if (dxt != 1 && dxt != 3 && dxt != 5)
        throw std::invalid_argument("DXT1, DXT3 or DXT5 only");
    const uint32_t blockBytes = dxt == 1 ? 8 : 16;
    // Rounds up to whole blocks: a width of 5 gives 2. A size of 0 gives no blocks and an empty
    // result, so the width - 1 and height - 1 below are not reached.
    const uint32_t bw = (width + 3) / 4, bh = (height + 3) / 4;
    std::vector<uint8_t> out(size_t(bw) * bh * blockBytes);
    uint8_t texels[64];
    for (uint32_t by = 0; by < bh; ++by) {
        for (uint32_t bx = 0; bx < bw; ++bx) {
            for (uint32_t t = 0; t < 16; ++t) {
                // Texels past the edge repeat the last column or row.
                const uint32_t x = std::min(bx * 4 + t % 4, width - 1);
                const uint32_t y = std::min(by * 4 + t / 4, height - 1);
                std::memcpy(texels + t * 4, rgba + (size_t(y) * width + x) * 4, 4);
            }
            uint8_t* block = out.data() + (size_t(by) * bw + bx) * blockBytes;
            if (dxt == 1) {
                EncodeColor(texels, block);
            } else {
                if (dxt == 3)
                    EncodeExplicitAlpha(texels, block);
                else
                    EncodeInterpolatedAlpha(texels, block);
                EncodeColor(texels, block + 8);
            }
        }
    }
    return out;
}

std::string WriteDds(const uint8_t* rgba, uint32_t width, uint32_t height, uint32_t dxt, bool snappy)
{
    // Runs first because it refuses a dxt other than 1, 3 or 5, and the single digit of the FourCC
    // below relies on that.
    const std::vector<uint8_t> blocks = EncodeDxt(rgba, width, height, dxt);
    std::string out = "DDS ";
    PutU32(out, 124);
    PutU32(out, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000); // caps, height, width, pixel format, linear size
    PutU32(out, height);
    PutU32(out, width);
    PutU32(out, uint32_t(blocks.size()));
    PutU32(out, 0); // depth
    PutU32(out, 0); // mip-map count
    out.append(44, '\0');
    PutU32(out, 32);
    PutU32(out, 0x4); // FourCC
    out += "DXT";
    out.push_back(char('0' + dxt));
    for (int i = 0; i < 5; ++i)
        PutU32(out, 0);  // bit count and masks
    PutU32(out, 0x1000); // texture
    PutU32(out, 0);
    PutU32(out, 0);
    PutU32(out, 0);
    PutU32(out, 0);
    if (!snappy) {
        out.append(reinterpret_cast<const char*>(blocks.data()), blocks.size());
        return out;
    }
    // Snappy needs room for its worst case up front; the call then sets length to the bytes really
    // written, and the string is cut to that.
    size_t length = snappy_max_compressed_length(blocks.size());
    std::string packed(length, '\0');
    if (snappy_compress(reinterpret_cast<const char*>(blocks.data()), blocks.size(), packed.data(), &length) !=
        SNAPPY_OK)
        throw std::runtime_error("snappy compression failed");
    packed.resize(length);
    return out + packed;
}

} // namespace TextureTools
