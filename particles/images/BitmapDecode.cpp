/*
 * Recognises an image's format from its leading bytes and hands the stream to the matching
 * decoder, which fills a DecodedImage. Detection puts the stream back where it found it, so the
 * decoder reads the same header again. The stream helpers and the allocation report failure by
 * return value, and a failed decode leaves the caller an empty image.
 */
#include "particles/images/BitmapDecode.h"

#include <cstring>
#include <new>

namespace CBitmapIO {

int32_t CMemoryInput::Read(void* buffer, int32_t count)
{
    if (count <= 0 || position < 0 || position >= static_cast<int64_t>(size))
        return 0;
    const int64_t available = static_cast<int64_t>(size) - position;
    const int64_t copied = count < available ? count : available;
    std::memcpy(buffer, data + position, static_cast<std::size_t>(copied));
    position += copied;
    return static_cast<int32_t>(copied);
}

int32_t CMemoryInput::Seek(int32_t offset, int32_t whence)
{
    // Worked out in 64 bits so the sum cannot overflow. A target past the end is accepted, and
    // Read then gives 0 there; a negative one leaves the position alone.
    int64_t target = whence == 0   ? offset
                     : whence == 1 ? position + offset
                                   : static_cast<int64_t>(size) + offset;
    if (target < 0)
        return -1;
    position = target;
    return static_cast<int32_t>(position);
}

bool SkipBytes(CFile& stream, uint64_t count)
{
    const int64_t position = stream.Tell();
    const int64_t size = stream.GetSize();
    // Comparing with the bytes left, not adding first, keeps a huge count from wrapping. At
    // position 90 of 100, 10 passes and 11 fails.
    if (position < 0 || position > size || count > static_cast<uint64_t>(size - position))
        return false;
    const int64_t target = position + static_cast<int64_t>(count);
    stream.Seek(static_cast<int32_t>(target), 0);
    return stream.Tell() == target;
}

bool ReadExactly(CFile& stream, uint8_t* into, std::size_t count)
{
    return stream.Read(into, static_cast<int32_t>(count)) == static_cast<int32_t>(count);
}

bool DecodedImage::Allocate(uint64_t w, uint64_t h)
{
    if (!WithinImageLimits(w, h))
        return false;
    pixels.reset(new (std::nothrow) uint8_t[w * h * 4]());
    if (!pixels)
        return false;
    width = static_cast<uint32_t>(w);
    height = static_cast<uint32_t>(h);
    return true;
}

namespace {

bool LooksLikeTga(const uint8_t header[18])
{
    const uint8_t bits = header[16];
    // Little-endian and signed: a side of 32768 or more turns negative and is refused.
    const int16_t width = static_cast<int16_t>(header[12] | (header[13] << 8));
    const int16_t height = static_cast<int16_t>(header[14] | (header[15] << 8));
    return (bits == 8 || bits == 16 || bits == 24 || bits == 32) && width > 0 && height > 0;
}

} // namespace

int32_t DetectBitmapFormat(CFile& stream)
{
    const int32_t start = stream.Tell();
    uint8_t bytes[18] = {};
    const int32_t got = stream.Read(bytes, 18);
    stream.Seek(start, 0);
    if (got < 8)
        return FormatNone;
    const uint32_t first = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    const uint32_t second = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (static_cast<uint32_t>(bytes[7]) << 24);
    // The words are little-endian, so the bytes 89 50 4E 47 read as 0x474E5089.
    if (first == 0x474E5089)
        return FormatPng;
    if (first == 0xE0FFD8FF)
        return FormatJpeg;
    if (first == 0x53504238)
        return FormatPsd;
    if (first == 0x20534444)
        return FormatDds;
    // A JPEG 2000 file starts with a box length, so its mark is in the second word.
    if (second == 0x2020506A)
        return FormatJpeg2000;
    // Tried last because it rests on plausible header fields, not a signature.
    if (got == 18 && LooksLikeTga(bytes))
        return FormatTga;
    return FormatNone;
}

bool DecodeBitmap(CFile& stream, uint8_t defaultAlpha, bool, int32_t, DecodedImage& out)
{
    bool decoded = false;
    switch (DetectBitmapFormat(stream)) {
    case FormatPng: decoded = DecodePng(stream, defaultAlpha, out); break;
    case FormatJpeg: decoded = DecodeJpeg(stream, defaultAlpha, out); break;
    case FormatPsd: decoded = DecodePsd(stream, defaultAlpha, out); break;
    case FormatDds: decoded = DecodeDds(stream, defaultAlpha, out); break;
    case FormatJpeg2000: decoded = DecodeJpeg2000(stream, defaultAlpha, out); break;
    case FormatTga: decoded = DecodeTga(stream, defaultAlpha, out); break;
    default: break;
    }
    if (!decoded)
        out = DecodedImage();
    return decoded;
}

} // namespace CBitmapIO
