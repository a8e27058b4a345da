#include "game_tools/video/VideoConversion.h"

#include "engine/core/PowerOfTwo.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"

#include <algorithm>

namespace GameTools {

YCbCrTables::YCbCrTables()
{
    for (int32_t i = 0; i < 256; ++i) {
        y[i] = (298 * i - 4768) >> 8;
        r[i] = (409 * i - 52352) >> 8;
        b[i] = (517 * i - 66176) >> 8;
        gCb[i] = (12800 - 100 * i) >> 8;
        gCr[i] = (26624 - 208 * i) >> 8;
    }
    for (int32_t i = 0; i < 1536; ++i)
        clamp[i] = uint8_t(std::clamp(i - ClampBias, 0, 255));
}

const YCbCrTables& YCbCrTables::Get()
{
    static const YCbCrTables tables;
    return tables;
}

uint32_t VideoTextureSide(uint32_t videoSide)
{
    return VelkorEngine::PowerOfTwoAtLeast(videoSide, 32768);
}

VideoTextureSize ComputeVideoTextureSize(uint32_t videoWidth, uint32_t videoHeight)
{
    VideoTextureSize size;
    size.width = VideoTextureSide(videoWidth);
    size.height = VideoTextureSide(videoHeight);
    size.uMax = float(videoWidth) / float(size.width);
    size.vMax = float(videoHeight) / float(size.height);
    return size;
}

namespace {

// Horizontal and vertical chroma subsampling of a picture (4:2:0 halves
// both; 4:2:2 and 4:4:4 pictures are read with their own layout).
struct Planes {
    int xShift = 0;
    int yShift = 0;
};

bool Covers(const VideoPicture& p, uint32_t firstX, uint32_t width, uint32_t height, Planes& planes)
{
    if (!p.HasRows() || width == 0 || height == 0 || p.yStride < p.yWidth || p.uvStride < p.uvWidth ||
        p.uvWidth <= 0 || p.uvHeight <= 0)
        return false;
    planes.xShift = p.uvWidth < p.yWidth ? 1 : 0;
    planes.yShift = p.uvHeight < p.yHeight ? 1 : 0;
    const uint64_t lastX = uint64_t(firstX) + width - 1;
    return lastX < uint64_t(p.yWidth) && height <= uint32_t(p.yHeight) &&
           (lastX >> planes.xShift) < uint64_t(p.uvWidth) &&
           (uint64_t(height - 1) >> planes.yShift) < uint64_t(p.uvHeight);
}

bool TargetHolds(const VideoTarget& t, uint32_t width, uint32_t height)
{
    return t.pixels != nullptr && width <= t.width && height <= t.height && t.width <= t.pitch;
}

// One row of colour pixels with alpha 255.
template <int XShift>
void ColourRow(const YCbCrTables& t, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint32_t* out,
               uint32_t count)
{
    const uint8_t* clamp = t.clamp + YCbCrTables::ClampBias;
    if constexpr (XShift == 1) {
        uint32_t x = 0;
        for (; x + 1 < count; x += 2) {
            const uint32_t c = x >> 1;
            const int32_t rc = t.r[cr[c]];
            const int32_t gc = t.gCb[cb[c]] + t.gCr[cr[c]];
            const int32_t bc = t.b[cb[c]];
            const int32_t y0 = t.y[y[x]];
            const int32_t y1 = t.y[y[x + 1]];
            out[x] = 0xFF000000u | uint32_t(clamp[y0 + rc]) << 16 | uint32_t(clamp[y0 + gc]) << 8 | clamp[y0 + bc];
            out[x + 1] =
                0xFF000000u | uint32_t(clamp[y1 + rc]) << 16 | uint32_t(clamp[y1 + gc]) << 8 | clamp[y1 + bc];
        }
        if (x < count)
            out[x] = t.Pixel(y[x], cb[x >> 1], cr[x >> 1], 255);
    } else {
        for (uint32_t x = 0; x < count; ++x)
            out[x] = t.Pixel(y[x], cb[x], cr[x], 255);
    }
}

// Two luma rows over one chroma row (4:2:0): the chroma terms of each sample
// serve four pixels.
void ColourRowPair(const YCbCrTables& t, const uint8_t* y0, const uint8_t* y1, const uint8_t* cb, const uint8_t* cr,
                   uint32_t* out0, uint32_t* out1, uint32_t count)
{
    const uint8_t* clamp = t.clamp + YCbCrTables::ClampBias;
    auto put = [clamp](int32_t yt, int32_t rc, int32_t gc, int32_t bc) {
        return 0xFF000000u | uint32_t(clamp[yt + rc]) << 16 | uint32_t(clamp[yt + gc]) << 8 | clamp[yt + bc];
    };
    uint32_t x = 0;
    for (; x + 1 < count; x += 2) {
        const uint32_t c = x >> 1;
        const int32_t rc = t.r[cr[c]];
        const int32_t gc = t.gCb[cb[c]] + t.gCr[cr[c]];
        const int32_t bc = t.b[cb[c]];
        out0[x] = put(t.y[y0[x]], rc, gc, bc);
        out0[x + 1] = put(t.y[y0[x + 1]], rc, gc, bc);
        out1[x] = put(t.y[y1[x]], rc, gc, bc);
        out1[x + 1] = put(t.y[y1[x + 1]], rc, gc, bc);
    }
    if (x < count) {
        out0[x] = t.Pixel(y0[x], cb[x >> 1], cr[x >> 1], 255);
        out1[x] = t.Pixel(y1[x], cb[x >> 1], cr[x >> 1], 255);
    }
}

void ConvertRow(const YCbCrTables& t, const Planes& planes, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                uint32_t* out, uint32_t count)
{
    if (planes.xShift == 1)
        ColourRow<1>(t, y, cb, cr, out, count);
    else
        ColourRow<0>(t, y, cb, cr, out, count);
}

// Calls `row` for every output row i with the picture row it shows.
template <class Row>
void EachRow(const VideoPicture& p, const Planes& planes, uint32_t height, const VideoTarget& target, Row&& row)
{
    for (uint32_t i = 0; i < height; ++i) {
        const uint32_t source = height - 1 - i;
        const std::size_t chroma = std::size_t(source >> planes.yShift) * std::size_t(p.uvStride);
        row(i, p.y + std::size_t(source) * std::size_t(p.yStride), p.cb + chroma, p.cr + chroma,
            target.pixels + std::size_t(i) * target.pitch);
    }
}

} // namespace

bool ConvertOpaque(const VideoPicture& colour, uint32_t videoWidth, uint32_t videoHeight, const VideoTarget& target)
{
    Planes planes;
    if (!Covers(colour, 0, videoWidth, videoHeight, planes) || !TargetHolds(target, videoWidth, videoHeight))
        return false;
    const YCbCrTables& t = YCbCrTables::Get();
    uint32_t i = 0;
    if (planes.xShift == 1 && planes.yShift == 1) {
        // Output rows i and i + 1 show picture rows s and s - 1; when s is
        // odd both share chroma row s / 2.
        for (; i + 1 < videoHeight; i += 2) {
            const uint32_t source = videoHeight - 1 - i;
            if ((source & 1) == 0)
                break; // odd heights take the row-by-row path below
            const std::size_t chroma = std::size_t(source >> 1) * std::size_t(colour.uvStride);
            ColourRowPair(t, colour.y + std::size_t(source) * std::size_t(colour.yStride),
                          colour.y + std::size_t(source - 1) * std::size_t(colour.yStride), colour.cb + chroma,
                          colour.cr + chroma, target.pixels + std::size_t(i) * target.pitch,
                          target.pixels + std::size_t(i + 1) * target.pitch, videoWidth);
        }
    }
    for (; i < videoHeight; ++i) {
        const uint32_t source = videoHeight - 1 - i;
        const std::size_t chroma = std::size_t(source >> planes.yShift) * std::size_t(colour.uvStride);
        ConvertRow(t, planes, colour.y + std::size_t(source) * std::size_t(colour.yStride), colour.cb + chroma,
                   colour.cr + chroma, target.pixels + std::size_t(i) * target.pitch, videoWidth);
    }
    return true;
}

bool ConvertAlphaRightHalf(const VideoPicture& colour, uint32_t videoWidth, uint32_t videoHeight,
                           const VideoTarget& target)
{
    Planes planes;
    if (!Covers(colour, 0, videoWidth, videoHeight, planes) || !TargetHolds(target, videoWidth, videoHeight))
        return false;
    const YCbCrTables& t = YCbCrTables::Get();
    const uint32_t half = videoWidth / 2;
    EachRow(colour, planes, videoHeight, target,
            [&](uint32_t, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint32_t* out) {
                ConvertRow(t, planes, y, cb, cr, out, half);
                for (uint32_t x = half; x < videoWidth; ++x) {
                    if (x < 2 * half) {
                        const uint32_t alpha = t.Red(y[x], cr[x >> planes.xShift]);
                        out[x - half] = (out[x - half] & 0x00FFFFFFu) | alpha << 24;
                    }
                    out[x] = 0;
                }
            });
    return true;
}

bool ConvertAlphaVideo(const VideoPicture& colour, const VideoPicture& alpha, uint32_t alphaOffsetX,
                       uint32_t videoWidth, uint32_t videoHeight, const VideoTarget& target)
{
    Planes planes;
    if (!Covers(colour, 0, videoWidth, videoHeight, planes) || !TargetHolds(target, videoWidth, videoHeight))
        return false;
    if (alphaOffsetX >= uint32_t(std::max(alpha.yWidth, 0)))
        return false;
    // The alpha picture must hold every row; along a row it gives what it has.
    const uint32_t alphaWidth = std::min(videoWidth, uint32_t(alpha.yWidth) - alphaOffsetX);
    Planes alphaPlanes;
    if (!Covers(alpha, alphaOffsetX, alphaWidth, videoHeight, alphaPlanes) || uint32_t(alpha.yHeight) != videoHeight)
        return false;
    const YCbCrTables& t = YCbCrTables::Get();
    const uint32_t chromaOffset = alphaOffsetX >> alphaPlanes.xShift;
    EachRow(colour, planes, videoHeight, target,
            [&](uint32_t i, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint32_t* out) {
                ConvertRow(t, planes, y, cb, cr, out, videoWidth);
                const uint32_t source = uint32_t(alpha.yHeight) - 1 - i;
                const uint8_t* ay = alpha.y + std::size_t(source) * std::size_t(alpha.yStride) + alphaOffsetX;
                const uint8_t* acr = alpha.cr + std::size_t(source >> alphaPlanes.yShift) * std::size_t(alpha.uvStride) +
                                     chromaOffset;
                for (uint32_t x = 0; x < videoWidth; ++x) {
                    const uint32_t a = x < alphaWidth ? t.Red(ay[x], acr[x >> alphaPlanes.xShift]) : 0;
                    out[x] = a < 3 ? 0 : ((out[x] & 0x00FFFFFFu) | a << 24);
                }
            });
    return true;
}

bool ConvertAlphaMask(const VideoPicture& colour, const uint8_t* mask, std::size_t maskSize, uint32_t videoWidth,
                      uint32_t videoHeight, const VideoTarget& target)
{
    Planes planes;
    if (!Covers(colour, 0, videoWidth, videoHeight, planes) || !TargetHolds(target, videoWidth, videoHeight) ||
        mask == nullptr || maskSize < std::size_t(videoWidth) * videoHeight)
        return false;
    const YCbCrTables& t = YCbCrTables::Get();
    EachRow(colour, planes, videoHeight, target,
            [&](uint32_t i, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint32_t* out) {
                ConvertRow(t, planes, y, cb, cr, out, videoWidth);
                const uint8_t* m = mask + std::size_t(i) * videoWidth;
                for (uint32_t x = 0; x < videoWidth; ++x)
                    out[x] = m[x] < 4 ? 0 : ((out[x] & 0x00FFFFFFu) | uint32_t((m[x] * 255) >> 8) << 24);
            });
    return true;
}

bool AlphaVideoMatches(const VideoFile& colour, const VideoFile& alpha)
{
    if (colour.codedWidth == alpha.codedWidth && colour.codedHeight == alpha.codedHeight)
        return true;
    using VelkorEngine::UIntToWString;
    VelkorEngine::LogErrorW(L"VideoPlayer: Alpha video '" + VelkorEngine::ToWide(alpha.path) + L"' size (" +
                            UIntToWString(alpha.codedWidth) + L" " + UIntToWString(alpha.codedHeight) +
                            L") is not equal to video size (" + UIntToWString(colour.codedWidth) + L" " +
                            UIntToWString(colour.codedHeight) + L")");
    return false;
}

} // namespace GameTools
