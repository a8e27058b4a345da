// BMP and TGA readers.
#include "engine/images/Image.h"

#include "engine/files/FileBinary.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace VelkorEngine {
namespace {

// Throws rather than returning, so a check that calls this needs no return after it.
// `[[noreturn]]` tells the compiler the same.
[[noreturn]] void Incorrect(FileBinary& file)
{
    throw FileError(L"Incorrect '" + file.GetPath() + L"' file format");
}

[[noreturn]] void Unsupported(FileBinary& file)
{
    throw FileError(L"Unsupported '" + file.GetPath() + L"' file format");
}

// Both helpers build little-endian values byte by byte, so neither the alignment of `p` nor the
// host's byte order matters. The casts in U32 come before the shifts because a byte of 0x80 or
// more shifted by 24 would not fit a signed int.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The sides are tested before the product and the product is 64-bit, so it cannot wrap. 8192 x
// 8192 at 32 bits is exactly 0x10000000 bytes and still passes. Refusing a zero height also keeps
// `height - 1` in ReadBMP from wrapping.
void CheckSize(FileBinary& file, uint64_t width, uint64_t height, uint32_t bits)
{
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide ||
        width * height * (bits / 8) > kMaxImageBytes)
        Incorrect(file);
}

} // namespace

bool ReadBMP(FileBinary& file, Image& image, bool withPixels)
{
    // Offsets inside a BMP count from its own first byte, and the file may be positioned past
    // zero, so every seek below adds `start`.
    const uint32_t start = file.GetPosition();
    uint8_t header[54];
    file.Read(1, header, sizeof(header));
    if (header[0] != 'B' || header[1] != 'M')
        Incorrect(file);
    const uint32_t dataOffset = U32(header + 10);
    const uint32_t infoSize = U32(header + 14);
    const uint32_t width = U32(header + 18);
    const int32_t rawHeight = int32_t(U32(header + 22));
    const uint16_t fileBits = U16(header + 28);
    const uint16_t compression = U16(header + 30);
    const uint32_t coloursUsed = U32(header + 46);
    // A negative height stores the top row first.
    const bool topDown = rawHeight < 0;
    // Negating as unsigned avoids signed overflow: -2 gives 2, and the lowest int32 gives
    // 0x80000000, which CheckSize refuses.
    const uint32_t height = topDown ? uint32_t(0) - uint32_t(rawHeight) : uint32_t(rawHeight);
    if (fileBits != 8 && fileBits != 24 && fileBits != 32)
        Unsupported(file);
    if (width > 0x7FFFFFFF)
        Incorrect(file);
    // Palette pictures are expanded to 24 bits, so the size check and the image use the expanded
    // size, not the file's.
    const uint32_t bits = fileBits == 32 ? 32 : 24;
    CheckSize(file, width, height, bits);
    if (fileBits == 8 && compression != 0)
        Unsupported(file);

    if (!withPixels) {
        image.Create(width, height, bits, false);
        return true;
    }

    // Everything the pixels need is checked against the file before the
    // image is made: a short file must not cost a full-size allocation.
    // The palette follows the information header; the pixels start at the
    // data offset when it points past the header and palette.
    uint8_t palette[1024] = {};
    uint32_t pixelStart = 54;
    if (fileBits == 8) {
        // A header size outside 40 to 1024 is ignored and the palette is taken to start at 54, the
        // same place a 40-byte header gives (14 + 40).
        const uint32_t paletteStart = infoSize >= 40 && infoSize <= 1024 ? 14 + infoSize : 54;
        // At most 256 entries of 4 bytes, which exactly fills `palette`. With 16 colours the
        // palette takes 64 bytes and pixels start at 118 by default; indices past the entries read
        // stay black.
        const uint32_t entries = coloursUsed > 0 && coloursUsed <= 256 ? coloursUsed : 256;
        file.Seek(0, int64_t(start) + paletteStart);
        file.Read(1, palette, entries * 4);
        pixelStart = paletteStart + entries * 4;
    }
    // An offset that points into the header or palette, or past the end of the file, is ignored in
    // favour of the computed start.
    if (dataOffset >= pixelStart && uint64_t(start) + dataOffset <= file.GetSize())
        pixelStart = dataOffset;
    if (!file.Seek(0, int64_t(start) + pixelStart))
        Incorrect(file);

    const uint32_t fileBytes = fileBits / 8;
    const uint64_t rowBytes = uint64_t(width) * fileBytes;
    // File rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits are 9 bytes, stored as
    // 12.
    const uint64_t stride = (rowBytes + 3) & ~uint64_t(3);
    // The last row's padding may be missing from a file that is otherwise
    // complete.
    if (stride * (height - 1) + rowBytes > file.GetRemaining())
        Incorrect(file);

    image.Create(width, height, bits, true);
    std::vector<uint8_t> row(stride);
    uint8_t* pixels = image.Pixels();
    const uint32_t n = bits / 8;
    for (uint32_t k = 0; k < height; ++k) {
        const uint32_t target = topDown ? height - 1 - k : k;
        uint8_t* out = pixels + uint64_t(target) * width * n;
        // Only the last row can come up shorter than the stride; the check above guarantees that
        // it still has its `rowBytes`.
        const uint32_t wanted = uint32_t(std::min<uint64_t>(stride, file.GetRemaining()));
        file.Read(1, row.data(), wanted);
        if (fileBits == 8) {
            for (uint32_t i = 0; i < width; ++i) {
                // Palette entries are stored blue, green, red, unused, so the order is turned
                // round here.
                const uint8_t* entry = palette + row[i] * 4;
                out[i * 3 + 0] = entry[2];
                out[i * 3 + 1] = entry[1];
                out[i * 3 + 2] = entry[0];
            }
        } else {
            std::memcpy(out, row.data(), rowBytes);
        }
    }
    // Rows copied whole are still in the file's blue-first order; palette rows were already
    // written red first.
    if (fileBits != 8)
        image.SwapRedBlue();
    return true;
}

// Whatever the storage, `data` ends up pointing at plain packed pixels in file order: in the
// file's own memory, in `buffer` or in `decoded`. One loop then converts them. Both vectors sit at
// function scope because `data` may point into them until that loop ends.
bool ReadTGA(FileBinary& file, Image& image, bool withPixels)
{
    uint8_t header[18];
    file.Read(1, header, sizeof(header));
    const uint32_t idLength = header[0];
    const uint32_t imageType = header[2];
    const uint32_t mapLength = U16(header + 5);
    const uint32_t mapEntryBits = header[7];
    const uint32_t width = U16(header + 12);
    const uint32_t height = U16(header + 14);
    const uint32_t fileBits = header[16];
    const uint8_t descriptor = header[17];
    if (fileBits != 8 && fileBits != 16 && fileBits != 24 && fileBits != 32)
        Unsupported(file);
    // 16-bit pixels become 32-bit because their top bit is kept as alpha.
    const uint32_t bits = fileBits == 16 ? 32 : fileBits;
    CheckSize(file, width, height, bits);

    if (!withPixels) {
        image.Create(width, height, bits, false);
        return true;
    }

    // The identification text and colour map are stepped over, not used: a 10-byte text and 256
    // entries of 24 bits skip 778 bytes.
    const uint32_t skip = idLength + mapLength * mapEntryBits / 8;
    if (skip > file.GetRemaining())
        Incorrect(file);
    file.Seek(2, skip);

    // The pixel data is the rest of the file.
    const uint32_t available = file.GetRemaining();
    std::vector<uint8_t> buffer;
    const uint8_t* data = nullptr;
    if (file.GetData()) {
        data = file.GetData() + file.GetPosition();
    } else {
        buffer.resize(available);
        file.Read(1, buffer.data(), available);
        data = buffer.data();
    }

    const uint32_t bpp = fileBits / 8;
    const uint64_t needed = uint64_t(width) * height * bpp;
    std::vector<uint8_t> decoded;
    if (imageType & 8) {
        // Run-length packets: the biggest output one byte of input can
        // give bounds the picture size before anything is allocated.
        const uint64_t packets = available / (1 + bpp) + 1;
        // A packet yields at most 128 pixels. At 24 bits, 400 bytes count as 101 packets, so more
        // than 12928 pixels is refused.
        if (needed > packets * 128 * bpp)
            Incorrect(file);
        decoded.resize(needed);
        uint64_t produced = 0, pos = 0;
        while (produced < needed) {
            if (pos >= available)
                Incorrect(file);
            const uint8_t packet = data[pos++];
            // The low seven bits hold the count less one and the top bit marks a run: 0x83 repeats
            // one pixel 4 times, 0x03 is followed by 4 separate pixels.
            const uint64_t count = uint64_t(packet & 0x7F) + 1;
            // Clipped so that a last packet running past the picture cannot write beyond
            // `decoded`. Packets may cross row ends, since the output is one continuous block.
            const uint64_t bytes = std::min<uint64_t>(count * bpp, needed - produced);
            if (packet & 0x80) {
                if (pos + bpp > available)
                    Incorrect(file);
                for (uint64_t i = 0; i < bytes; i += bpp)
                    std::memcpy(&decoded[produced + i], data + pos, std::min<uint64_t>(bpp, bytes - i));
                pos += bpp;
            } else {
                // Tested with the unclipped count, so a raw packet must be wholly present even
                // when its tail is dropped.
                if (pos + count * bpp > available)
                    Incorrect(file);
                std::memcpy(&decoded[produced], data + pos, bytes);
                pos += count * bpp;
            }
            produced += bytes;
        }
        data = decoded.data();
    } else if (needed > available) {
        Incorrect(file);
    }

    image.Create(width, height, bits, true);
    uint8_t* pixels = image.Pixels();
    const uint32_t n = bits / 8;
    // When this bit is set the file stores its top row first, so rows are written in reverse to
    // keep row 0 at the bottom.
    const bool topOrigin = (descriptor & 0x20) != 0;
    for (uint32_t k = 0; k < height; ++k) {
        const uint8_t* in = data + uint64_t(k) * width * bpp;
        uint8_t* out = pixels + uint64_t(topOrigin ? height - 1 - k : k) * width * n;
        for (uint32_t i = 0; i < width; ++i, in += bpp, out += n) {
            switch (fileBits) {
            case 8:
                out[0] = in[0];
                break;
            case 16: {
                const uint16_t w = U16(in);
                // Each 5-bit channel is scaled by 8, so full intensity is 248, not 255: 0xFC00
                // becomes 248, 0, 0 with alpha 255.
                out[0] = uint8_t(((w >> 10) & 31) * 8);
                out[1] = uint8_t(((w >> 5) & 31) * 8);
                out[2] = uint8_t((w & 31) * 8);
                out[3] = (w & 0x8000) ? 255 : 0;
                break;
            }
            default:
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                if (fileBits == 32)
                    out[3] = in[3];
                break;
            }
        }
    }
    return true;
}

} // namespace VelkorEngine
