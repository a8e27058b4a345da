// TGA: true-colour, grey and colour-mapped images, raw or run-length
// encoded, in any of the four storage orders.
#include "particles/images/BitmapDecode.h"

#include <vector>

namespace CBitmapIO {

namespace {

// Turns a TGA stream into RGBA bytes with the top row first. DecodeTga checks the size through
// TgaSize, which ReadTgaHeader shares, then loads or skips the colour map and pulls pixels one by
// one from PixelSource, placing each by the storage order in the descriptor. Convert reorders the
// colours of both map entries and direct pixels. PixelSource reads ahead of what it hands out, so
// everything before the pixels must be taken from the stream before its first use.
struct TgaHeader {
    uint8_t idLength, mapType, imageType;
    uint16_t mapFirst, mapLength;
    uint8_t mapBits;
    uint16_t width, height;
    uint8_t bits, descriptor;
};

// Reads pixels one at a time, through run-length packets when the image is
// encoded, from a buffer filled in large reads. Packets may run across row
// ends.
class PixelSource {
public:
    PixelSource(CFile& input, uint32_t bytesPerPixel, bool encoded)
        : stream(input), size(bytesPerPixel), rle(encoded)
    {
    }

    // The packet in progress is kept in `left`, `repeat` and `held` between calls, which lets it
    // cross row ends. Header 0x82 reads one pixel and returns it three times; header 0x02 is
    // followed by three separate pixels.
    bool Next(uint8_t* pixel)
    {
        if (!rle)
            return Take(pixel, size);
        if (left == 0) {
            uint8_t header = 0;
            if (!Take(&header, 1))
                return false;
            repeat = (header & 0x80) != 0;
            left = (header & 0x7F) + 1u;
            if (repeat && !Take(held, size))
                return false;
        }
        --left;
        if (repeat) {
            for (uint32_t i = 0; i < size; ++i)
                pixel[i] = held[i];
            return true;
        }
        return Take(pixel, size);
    }

private:
    // Copies byte by byte, so a pixel may straddle two fills of the buffer. Both positions start
    // at 0, which makes the first call fill it.
    bool Take(uint8_t* out, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i) {
            if (at == filled) {
                // A short read is normal near the end of the stream; only a read that brings
                // nothing fails.
                const int32_t got = stream.Read(buffer, sizeof(buffer));
                if (got <= 0)
                    return false;
                filled = static_cast<uint32_t>(got);
                at = 0;
            }
            out[i] = buffer[at++];
        }
        return true;
    }

    CFile& stream;
    uint32_t size;
    bool rle;
    bool repeat = false;
    uint32_t left = 0;
    uint8_t held[4] = {};
    uint8_t buffer[16384];
    uint32_t filled = 0;
    uint32_t at = 0;
};

void Convert(const uint8_t* in, uint32_t bits, uint8_t defaultAlpha, uint8_t* out)
{
    switch (bits) {
    case 32:
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = in[3];
        break;
    case 24:
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = defaultAlpha;
        break;
    default: { // 15 or 16 bits: x1r5g5b5
        // The top bit is ignored. Each five-bit colour moves up three places, so full intensity
        // becomes 248: 0x7C00 gives 248, 0, 0.
        const uint32_t value = in[0] | (in[1] << 8);
        out[0] = static_cast<uint8_t>(((value >> 10) & 0x1F) << 3);
        out[1] = static_cast<uint8_t>(((value >> 5) & 0x1F) << 3);
        out[2] = static_cast<uint8_t>((value & 0x1F) << 3);
        out[3] = defaultAlpha;
        break;
    }
    }
}

// The size from the header's bytes, as the decoder takes it; false where
// it refuses them.
bool TgaSize(const uint8_t* raw, PictureHeader& header)
{
    // Read as signed, so sizes from 32768 up turn negative and are refused below, before they are
    // widened to unsigned.
    const int16_t width = static_cast<int16_t>(raw[12] | (raw[13] << 8));
    const int16_t height = static_cast<int16_t>(raw[14] | (raw[15] << 8));
    const uint8_t bits = raw[16];
    if (width <= 0 || height <= 0 || !WithinImageLimits(uint64_t(width), uint64_t(height)))
        return false;
    // These depths keep a pixel between one and four whole bytes, which is what the four-byte
    // buffers `held` and `pixel` can take.
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    header.width = static_cast<uint32_t>(width);
    header.height = static_cast<uint32_t>(height);
    return true;
}

} // namespace

bool ReadTgaHeader(const uint8_t* bytes, std::size_t size, PictureHeader& header)
{
    return size >= kTgaHeaderBytes && TgaSize(bytes, header);
}

bool DecodeTga(CFile& stream, uint8_t defaultAlpha, DecodedImage& out)
{
    uint8_t raw[kTgaHeaderBytes];
    PictureHeader size;
    if (!ReadExactly(stream, raw, kTgaHeaderBytes) ||
        !TgaSize(raw, size))
        return false;
    TgaHeader h{raw[0],
                raw[1],
                raw[2],
                static_cast<uint16_t>(raw[3] | (raw[4] << 8)),
                static_cast<uint16_t>(raw[5] | (raw[6] << 8)),
                raw[7],
                static_cast<uint16_t>(raw[12] | (raw[13] << 8)),
                static_cast<uint16_t>(raw[14] | (raw[15] << 8)),
                raw[16],
                raw[17]};
    if (!SkipBytes(stream, h.idLength))
        return false;

    // Bit 3 of the type marks run-length packets and the low three bits give the kind: type 11 is
    // 8 + 3, encoded grey.
    const bool encoded = (h.imageType & 8) != 0;
    const bool grey = (h.imageType & 7) == 3;
    std::vector<uint8_t> map;
    uint32_t mapBytes = 0;
    if (h.bits == 8 && !grey) {
        if (h.mapBits == 15 || h.mapBits == 16)
            mapBytes = 2;
        else if (h.mapBits == 24)
            mapBytes = 3;
        else if (h.mapBits == 32)
            mapBytes = 4;
        else
            return false;
        // Entries are expanded to RGBA once, here, so each indexed pixel is later a plain copy of
        // four bytes.
        map.resize(static_cast<std::size_t>(h.mapLength) * 4);
        for (uint32_t i = 0; i < h.mapLength; ++i) {
            uint8_t entry[4];
            if (stream.Read(entry, static_cast<int32_t>(mapBytes)) != static_cast<int32_t>(mapBytes))
                return false;
            // Entries of 15 bits occupy two bytes like those of 16 and are converted the same way.
            Convert(entry, mapBytes == 2 ? 16 : mapBytes * 8, defaultAlpha, &map[i * 4]);
        }
    } else if (h.mapType != 0 && h.mapLength > 0) {
        // A map beside true-colour pixels is not used: skip it.
        const uint32_t entryBytes = (h.mapBits + 7u) / 8u;
        // The pixels start after the map, so it has to be passed over. Entry sizes round up to
        // whole bytes: 15 bits take 2.
        if (!SkipBytes(stream, static_cast<uint64_t>(entryBytes) * h.mapLength))
            return false;
    }

    const uint32_t bytesPerPixel = h.bits / 8u;
    const uint64_t pixelCount = static_cast<uint64_t>(h.width) * h.height;
    // A packet covers at most 128 pixels and needs its header and one pixel: 300 encoded pixels of
    // 24 bits take at least 3 * 4 = 12 bytes, raw ones 900. The test precedes Allocate so that a
    // file too short for its stated size costs no pixel memory.
    const uint64_t leastBytes = encoded ? (pixelCount + 127) / 128 * (1 + bytesPerPixel) : pixelCount * bytesPerPixel;
    if (leastBytes > static_cast<uint64_t>(stream.GetSize() - stream.Tell()))
        return false;
    if (!out.Allocate(h.width, h.height))
        return false;
    const bool topDown = (h.descriptor & 0x20) != 0;
    const bool rightToLeft = (h.descriptor & 0x10) != 0;
    PixelSource source(stream, bytesPerPixel, encoded);
    uint8_t pixel[4] = {};
    for (uint32_t row = 0; row < h.height; ++row) {
        // Without the top-down bit the file's first row is the bottom one: in a picture of 4 rows,
        // row 0 goes to y = 3. Columns are mirrored likewise below.
        const uint32_t y = topDown ? row : h.height - 1 - row;
        for (uint32_t column = 0; column < h.width; ++column) {
            const uint32_t x = rightToLeft ? h.width - 1 - column : column;
            uint8_t* target = &out.pixels[(static_cast<std::size_t>(y) * h.width + x) * 4];
            if (!source.Next(pixel))
                return false;
            if (h.bits != 8) {
                Convert(pixel, h.bits, defaultAlpha, target);
            } else if (grey) {
                target[0] = target[1] = target[2] = pixel[0];
                target[3] = defaultAlpha;
            } else {
                // Indices outside the map are bad input.
                if (pixel[0] >= h.mapLength)
                    return false;
                // Index 5 copies bytes 20 to 23 of the map, with the alpha that Convert gave the
                // entry.
                for (int i = 0; i < 4; ++i)
                    target[i] = map[pixel[0] * 4u + i];
            }
        }
    }
    return true;
}

} // namespace CBitmapIO
