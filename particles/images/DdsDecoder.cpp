// DDS: the top-level surface of DXT1 to DXT5 and uncompressed images.
#include "particles/images/BitmapDecode.h"

#include <vector>

namespace CBitmapIO {

namespace {

uint32_t U32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void Expand565(uint32_t c, uint32_t rgb[3])
{
    rgb[0] = ((c >> 11) & 0x1F) << 3;
    rgb[1] = ((c >> 5) & 0x3F) << 2;
    rgb[2] = (c & 0x1F) << 3;
}

// Colours of one block; `dxt1` allows the three-colour mode.
void BlockColors(const uint8_t* block, bool dxt1, uint8_t colors[4][4])
{
    const uint32_t c0 = block[0] | (block[1] << 8);
    const uint32_t c1 = block[2] | (block[3] << 8);
    uint32_t a[3], b[3];
    Expand565(c0, a);
    Expand565(c1, b);
    for (int i = 0; i < 3; ++i) {
        colors[0][i] = static_cast<uint8_t>(a[i]);
        colors[1][i] = static_cast<uint8_t>(b[i]);
    }
    colors[0][3] = colors[1][3] = colors[2][3] = colors[3][3] = 255;
    if (!dxt1 || c0 > c1) {
        for (int i = 0; i < 3; ++i) {
            colors[2][i] = static_cast<uint8_t>((2 * a[i] + b[i] + 1) / 3);
            colors[3][i] = static_cast<uint8_t>((a[i] + 2 * b[i] + 1) / 3);
        }
    } else {
        for (int i = 0; i < 3; ++i) {
            colors[2][i] = static_cast<uint8_t>((a[i] + b[i]) / 2);
            colors[3][i] = static_cast<uint8_t>((a[i] + 2 * b[i] + 1) / 3);
        }
        colors[3][3] = 0;
    }
}

void AlphaTable(const uint8_t* block, uint32_t alphas[8])
{
    const uint32_t a0 = block[0];
    const uint32_t a1 = block[1];
    alphas[0] = a0;
    alphas[1] = a1;
    if (a0 > a1) {
        for (uint32_t i = 2; i < 8; ++i)
            alphas[i] = ((8 - i) * a0 + (i - 1) * a1) / 7;
    } else {
        for (uint32_t i = 2; i < 6; ++i)
            alphas[i] = ((6 - i) * a0 + (i - 1) * a1) / 5;
        alphas[6] = 0;
        alphas[7] = 255;
    }
}

bool DecodeCompressed(const uint8_t* data, uint32_t code, DecodedImage& out)
{
    const uint32_t width = out.width;
    const uint32_t height = out.height;
    const bool dxt1 = code == 1;
    const uint32_t blockBytes = dxt1 ? 8 : 16;
    const uint32_t blocksWide = (width + 3) / 4;
    const uint32_t blocksHigh = (height + 3) / 4;
    for (uint32_t by = 0; by < blocksHigh; ++by)
        for (uint32_t bx = 0; bx < blocksWide; ++bx) {
            const uint8_t* block = data + (static_cast<std::size_t>(by) * blocksWide + bx) * blockBytes;
            const uint8_t* colorBlock = dxt1 ? block : block + 8;
            uint8_t colors[4][4];
            BlockColors(colorBlock, dxt1, colors);
            uint32_t alphas[8];
            uint64_t alphaBits = 0;
            if (code == 4 || code == 5) {
                AlphaTable(block, alphas);
                for (int i = 0; i < 6; ++i)
                    alphaBits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
            }
            const uint32_t indices = U32(colorBlock + 4);
            for (uint32_t py = 0; py < 4; ++py)
                for (uint32_t px = 0; px < 4; ++px) {
                    const uint32_t x = bx * 4 + px;
                    const uint32_t y = by * 4 + py;
                    if (x >= width || y >= height)
                        continue;
                    const uint32_t i = py * 4 + px;
                    const uint8_t* color = colors[(indices >> (2 * i)) & 3];
                    uint8_t* target = &out.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
                    target[0] = color[0];
                    target[1] = color[1];
                    target[2] = color[2];
                    uint32_t alpha = color[3];
                    if (code == 2 || code == 3) {
                        const uint32_t nibble = (block[i / 2] >> ((i & 1) * 4)) & 0xF;
                        alpha = nibble | (nibble << 4);
                    } else if (code == 4 || code == 5) {
                        alpha = alphas[(alphaBits >> (3 * i)) & 7];
                    }
                    target[3] = static_cast<uint8_t>(alpha);
                    // Premultiplied kinds are divided back by their alpha.
                    if ((code == 2 || code == 4) && alpha > 0)
                        for (int c = 0; c < 3; ++c) {
                            const uint32_t value = target[c] * 256u / alpha;
                            target[c] = static_cast<uint8_t>(value > 255 ? 255 : value);
                        }
                }
        }
    return true;
}

uint32_t MaskShift(uint32_t mask)
{
    uint32_t shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

uint32_t MaskWidth(uint32_t mask)
{
    uint32_t bits = 0;
    for (; mask != 0; mask >>= 1)
        bits += mask & 1;
    return bits;
}

// How one channel is taken from a pixel: mask, shift down, and the width
// that the value is widened from.
struct ChannelRule {
    uint32_t mask = 0;
    uint32_t shift = 0;
    uint32_t width = 0;

    explicit ChannelRule(uint32_t m) : mask(m), shift(MaskShift(m)), width(MaskWidth(m)) {}
    uint32_t operator()(uint32_t pixel) const
    {
        if (mask == 0)
            return 0;
        const uint32_t value = (pixel & mask) >> shift;
        return width >= 8 ? (value >> (width - 8)) & 0xFF : value << (8 - width);
    }
};

// The size from the header's bytes, as the decoder takes it; false where
// it refuses them.
bool DdsSize(const uint8_t* header, PictureHeader& size)
{
    if (U32(header) != 0x20534444 || U32(header + 4) != 124 || U32(header + 76) != 32)
        return false;
    size.height = U32(header + 12);
    size.width = U32(header + 16);
    return WithinImageLimits(size.width, size.height);
}

} // namespace

bool ReadDdsHeader(const uint8_t* bytes, std::size_t size, PictureHeader& header)
{
    return size >= kDdsHeaderBytes && DdsSize(bytes, header);
}

bool DecodeDds(CFile& stream, uint8_t, DecodedImage& out)
{
    uint8_t header[kDdsHeaderBytes];
    PictureHeader size;
    if (!ReadExactly(stream, header, kDdsHeaderBytes) ||
        !DdsSize(header, size))
        return false;
    const uint32_t height = size.height;
    const uint32_t width = size.width;
    const uint32_t formatFlags = U32(header + 80);
    const uint32_t fourCC = U32(header + 84);

    uint64_t surfaceBytes = 0;
    uint32_t code = 0;
    uint32_t bitCount = 0;
    if (formatFlags & 4) {
        if ((fourCC & 0x00FFFFFF) != 0x00545844) // "DXT"
            return false;
        const uint32_t digit = (fourCC >> 24) - '0';
        if (digit < 1 || digit > 5)
            return false;
        code = digit;
        surfaceBytes = static_cast<uint64_t>((width + 3) / 4) * ((height + 3) / 4) * (code == 1 ? 8 : 16);
    } else {
        bitCount = U32(header + 88);
        if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
            return false;
        surfaceBytes = static_cast<uint64_t>(width) * height * (bitCount / 8);
    }
    if (surfaceBytes > static_cast<uint64_t>(stream.GetSize()))
        return false;
    // Only the top-level surface is shown; the smaller ones are not read.
    std::vector<uint8_t> data(surfaceBytes);
    if (stream.Read(data.data(), static_cast<int32_t>(surfaceBytes)) != static_cast<int32_t>(surfaceBytes))
        return false;
    if (!out.Allocate(width, height))
        return false;
    if (code != 0)
        return DecodeCompressed(data.data(), code, out);

    const ChannelRule rules[4] = {ChannelRule(U32(header + 92)), ChannelRule(U32(header + 96)),
                                  ChannelRule(U32(header + 100)), ChannelRule(U32(header + 104))};
    const bool hasAlpha = (formatFlags & 1) != 0;
    const uint32_t bytesPerPixel = bitCount / 8;
    const uint32_t alphaWidth = rules[3].width;
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
        const uint8_t* source = &data[i * bytesPerPixel];
        uint32_t pixel = 0;
        for (uint32_t b = 0; b < bytesPerPixel; ++b)
            pixel |= static_cast<uint32_t>(source[b]) << (8 * b);
        uint8_t* target = &out.pixels[i * 4];
        for (int c = 0; c < 3; ++c)
            target[c] = static_cast<uint8_t>(rules[c](pixel));
        uint32_t alpha = 255;
        if (hasAlpha) {
            alpha = rules[3](pixel);
            if (alphaWidth == 1)
                alpha = alpha != 0 ? 255 : 0;
            else if (alphaWidth >= 2 && alphaWidth <= 4)
                alpha |= alpha >> 4;
        }
        target[3] = static_cast<uint8_t>(alpha);
    }
    return true;
}

} // namespace CBitmapIO
