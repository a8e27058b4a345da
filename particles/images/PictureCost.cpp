// The cost of decoding a picture, estimated from its headers.
//
// A JPEG 2000 picture is measured by its code stream's headers and packet
// headers (Jpeg2000Work.cpp). Every other format the reader knows costs
// about the same for every pixel: the picture handed out (4 bytes a pixel),
// the decoder's own buffers (a PNG's rows, a JPEG's coefficients, a DDS
// surface or the kept PSD planes: at most 6 bytes a pixel) and a few passes
// over them. A flat TGA costs 16 to 18 ns and 4 bytes a pixel in a fresh
// process at a load of 17 to 20 on 8 cores
// (bench/particles/EffectPicturesBench.cpp); a pixel of any of them is
// counted at 80 ns and 12 bytes, room for the other decoders' buffers and
// passes, and every scan of a progressive JPEG after its first a further
// pass of 4 ns a pixel.
#include "particles/images/PictureCost.h"

#include "particles/images/BitmapDecode.h"
#include "particles/images/Jpeg2000Work.h"

namespace CBitmapIO {
namespace {

constexpr double kPixelSeconds = 80e-9;
constexpr uint64_t kPixelBytes = 12;
constexpr double kScanPixelSeconds = 4e-9;
constexpr double kBaseSeconds = 1e-3;
constexpr uint64_t kBaseBytes = 256u << 10;

uint32_t Little16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

uint32_t Little32(const uint8_t* p)
{
    return Little16(p) | Little16(p + 2) << 16;
}

uint32_t Big16(const uint8_t* p)
{
    return uint32_t(p[0]) << 8 | p[1];
}

uint32_t Big32(const uint8_t* p)
{
    return Big16(p) << 16 | Big16(p + 2);
}

// A JPEG's size from its frame header (the marker segments before the first
// scan), and its scans; false when no frame header comes before a scan.
bool JpegFrame(const uint8_t* bytes, std::size_t size, uint64_t& width, uint64_t& height, uint64_t& scans)
{
    std::size_t at = 2;
    bool frame = false;
    while (at + 4 <= size && bytes[at] == 0xFF) {
        const uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {
            ++at; // fill byte
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker == 0xDA)
            break;
        const std::size_t length = Big16(bytes + at + 2);
        if (length < 2 || at + 2 + length > size)
            return false;
        const bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                                  marker != 0xCC;
        if (startOfFrame && length >= 8) {
            height = Big16(bytes + at + 5);
            width = Big16(bytes + at + 7);
            frame = true;
        }
        at += 2 + length;
    }
    if (!frame)
        return false;
    // Entropy-coded data stuffs a zero after every 0xFF it holds, so every
    // 0xFF 0xDA from here on starts a scan.
    scans = 0;
    for (std::size_t i = at; i + 1 < size; ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA)
            ++scans;
    return scans > 0;
}

// The pixels of a picture of a format other than JPEG 2000, from its header
// as its decoder reads it; false where the decoder refuses the size.
bool HeaderPixels(int32_t format, const uint8_t* bytes, std::size_t size, uint64_t& pixels, uint64_t& scans)
{
    uint64_t width = 0, height = 0;
    scans = 1;
    switch (format) {
    case FormatPng:
        if (size < 24)
            return false;
        width = Big32(bytes + 16);
        height = Big32(bytes + 20);
        break;
    case FormatJpeg:
        if (!JpegFrame(bytes, size, width, height, scans))
            return false;
        break;
    case FormatTga: {
        if (size < 18)
            return false;
        const int16_t w = static_cast<int16_t>(Little16(bytes + 12)), h = static_cast<int16_t>(Little16(bytes + 14));
        width = w > 0 ? uint64_t(w) : 0;
        height = h > 0 ? uint64_t(h) : 0;
        break;
    }
    case FormatDds:
        if (size < 20)
            return false;
        height = Little32(bytes + 12);
        width = Little32(bytes + 16);
        break;
    case FormatPsd:
        if (size < 22)
            return false;
        height = Big32(bytes + 14);
        width = Big32(bytes + 18);
        break;
    default: return false;
    }
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide ||
        width * height > kMaxImagePixels)
        return false;
    pixels = width * height;
    return true;
}

} // namespace

PictureCost EstimatePictureCost(const uint8_t* bytes, std::size_t size)
{
    PictureCost cost;
    CMemoryInput input(bytes, size);
    const int32_t format = DetectBitmapFormat(input);
    if (format == FormatJpeg2000) {
        Jpeg2000Work work;
        if (!MeasureJpeg2000Work(bytes, size, work))
            return cost;
        cost.decoded = true;
        cost.seconds = work.seconds;
        cost.memory = work.memory;
        return cost;
    }
    uint64_t pixels = 0, scans = 1;
    if (!HeaderPixels(format, bytes, size, pixels, scans))
        return cost;
    cost.decoded = true;
    cost.seconds = kBaseSeconds + kPixelSeconds * double(pixels) + kScanPixelSeconds * double(pixels * (scans - 1));
    cost.memory = kBaseBytes + size + kPixelBytes * pixels;
    return cost;
}

double PictureSecondsAllowed(uint64_t bytes)
{
    return Jpeg2000SecondsAllowed(bytes);
}

uint64_t PictureMemoryAllowed(uint64_t bytes)
{
    return Jpeg2000MemoryAllowed(bytes);
}

} // namespace CBitmapIO
