// The cost of decoding a picture, estimated from its headers as its decoder
// reads them: the decoders' own header reads (for JPEG and PNG their
// libraries'), which the decoders start with and refuse what they refuse,
// so that a picture the estimate cannot weigh is never decoded.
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
// passes, and every scan of a JPEG after its first (as many as its bytes
// after the headers can start) a further pass of 4 ns a pixel.
#include "particles/images/PictureCost.h"

#include "particles/images/BitmapDecode.h"
#include "particles/images/Jpeg2000Work.h"

#include <algorithm>

namespace CBitmapIO {
namespace {

constexpr double kPixelSeconds = 80e-9;
constexpr uint64_t kPixelBytes = 12;
constexpr double kScanPixelSeconds = 4e-9;
constexpr double kBaseSeconds = 1e-3;
constexpr uint64_t kBaseBytes = 256u << 10;

// --- What a file may cost ---------------------------------------------------
//
// A file under 1 KB may cost 0.3 s and 64 MB; from there on 2 s and 512 MB
// for each 64 KB it holds (at least one 64 KB's), and no file more than
// 2 GB, the whole address space of a 32-bit program. Under a heavy load (30
// and more on 8 cores, other processes faulting in memory at the same time)
// decoding costs up to two or three times what it costs on a quiet machine,
// more than the estimates' own margins absorb, so each allowance keeps a
// margin below those limits: 0.25 s and 56 MB under 1 KB, 1.75 s and 480 MB
// for each 64 KB, 1,920 MB at most.
constexpr double kSmallFileSeconds = 0.25;
constexpr uint64_t kSmallFileMemory = 56u << 20;
constexpr double kStepSeconds = 1.75;
constexpr uint64_t kStepMemory = 480u << 20;
constexpr uint64_t kMemoryPerByte = kStepMemory / kAllowanceStepBytes;
constexpr uint64_t kMostMemory = uint64_t(1920) << 20;
static_assert(kMemoryPerByte * kAllowanceStepBytes == kStepMemory);

// The decoder's own header read for a picture of a format other than
// JPEG 2000: false where it refuses the picture, which the decoder then
// refuses as well.
bool ReadHeader(int32_t format, const uint8_t* bytes, std::size_t size, PictureHeader& header)
{
    switch (format) {
    case FormatPng: return ReadPngHeader(bytes, size, header);
    case FormatJpeg: return ReadJpegHeader(bytes, size, header);
    case FormatTga: return ReadTgaHeader(bytes, size, header);
    case FormatDds: return ReadDdsHeader(bytes, size, header);
    case FormatPsd: return ReadPsdHeader(bytes, size, header);
    default: return false;
    }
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
        cost.pixels = work.pixels;
        cost.scans = 1;
        cost.seconds = work.seconds;
        cost.memory = work.memory;
        return cost;
    }
    PictureHeader header;
    if (!ReadHeader(format, bytes, size, header))
        return cost;
    const uint64_t pixels = uint64_t(header.width) * header.height;
    cost.decoded = true;
    cost.pixels = pixels;
    cost.scans = header.scans;
    cost.seconds =
        kBaseSeconds + kPixelSeconds * double(pixels) + kScanPixelSeconds * double(pixels) * double(header.scans - 1);
    cost.memory = kBaseBytes + size + kPixelBytes * pixels;
    return cost;
}

double PictureSecondsAllowed(uint64_t bytes)
{
    if (bytes < kSmallFileBytes)
        return kSmallFileSeconds;
    return kStepSeconds * double(std::max(bytes, kAllowanceStepBytes)) / double(kAllowanceStepBytes);
}

uint64_t PictureMemoryAllowed(uint64_t bytes)
{
    if (bytes < kSmallFileBytes)
        return kSmallFileMemory;
    const uint64_t counted = std::min(std::max(bytes, kAllowanceStepBytes), kMostMemory / kMemoryPerByte);
    return std::min(counted * kMemoryPerByte, kMostMemory);
}

} // namespace CBitmapIO
