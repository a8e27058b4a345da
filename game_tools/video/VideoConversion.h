#pragma once
// Conversion of decoded video pictures into 32-bit texture pixels, and the
// texture sizing of a video.
//
// Colour is BT.601 studio range in integers: Y term = (298 Y - 4768) >> 8,
// R term = (409 Cr - 52352) >> 8, B term = (517 Cb - 66176) >> 8, G terms
// (12800 - 100 Cb) >> 8 and (26624 - 208 Cr) >> 8, each channel clamped to
// 0..255; a pixel is A << 24 | R << 16 | G << 8 | B. Rows are written
// bottom-up: the target's first row receives the picture's last row. Each
// target row gets video-width pixels; the rest of the row is left alone.
//
// Where the processor offers it (SSE2, the baseline of x86-64) the colour
// is computed eight pixels at a time, with results equal to the plain path
// for every input; other processors take the plain path.
//
// Every conversion checks that the planes and the target hold what it reads
// and writes, and answers false (writing nothing) when they do not.
#include "game_tools/video/VideoFile.h"

#include <cstddef>
#include <cstdint>

namespace GameTools {

class YCbCrTables {
public:
    static const YCbCrTables& Get();

    int32_t y[256];
    int32_t r[256];
    int32_t b[256];
    int32_t gCb[256];
    int32_t gCr[256];
    // Clamp to 0..255 of any sum of the terms (-278 .. 534), indexed by sum +
    // ClampBias.
    static constexpr int32_t ClampBias = 512;
    uint8_t clamp[1536];

    uint32_t Pixel(uint8_t luma, uint8_t cb, uint8_t cr, uint32_t alpha) const
    {
        const int32_t yt = y[luma];
        const uint32_t red = clamp[yt + r[cr] + ClampBias];
        const uint32_t green = clamp[yt + gCb[cb] + gCr[cr] + ClampBias];
        const uint32_t blue = clamp[yt + b[cb] + ClampBias];
        return alpha << 24 | red << 16 | green << 8 | blue;
    }
    uint32_t Red(uint8_t luma, uint8_t cr) const { return clamp[y[luma] + r[cr] + ClampBias]; }

private:
    YCbCrTables();
};

// A 32-bit pixel block (a texture image): `pitch` pixels from one row to the
// next, rows in storage order.
struct VideoTarget {
    uint32_t* pixels = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;
};

// Texture of a video: the smallest powers of two not below the video size
// (32768 for anything larger), and the texture coordinates that span the
// video inside it.
struct VideoTextureSize {
    uint32_t width = 1;
    uint32_t height = 1;
    float uMax = 0.0f;
    float vMax = 0.0f;
};
uint32_t VideoTextureSide(uint32_t videoSide);
VideoTextureSize ComputeVideoTextureSize(uint32_t videoWidth, uint32_t videoHeight);

// Whether the vectorised colour path exists on this processor, and a switch
// back to the plain path (tests compare the two).
bool VectorConversionAvailable();
void SetVectorConversion(bool enabled);

// Opaque colour (A = 255).
bool ConvertOpaque(const VideoPicture& colour, uint32_t videoWidth, uint32_t videoHeight, const VideoTarget& target);

// Colour from the left half; the red value of each right-half pixel becomes
// the alpha of the pixel half a row to its left, and the right half is 0.
bool ConvertAlphaRightHalf(const VideoPicture& colour, uint32_t videoWidth, uint32_t videoHeight,
                           const VideoTarget& target);

// Colour from one video, alpha from the red value of a second video of the
// same size, read from its own last row upward starting at its picture
// offset `alphaOffsetX` (half of it in the chroma planes): red below 3 gives
// a transparent black pixel. Alpha pixels beyond the alpha picture's row
// read as transparent. False when the alpha picture is not as tall as the
// colour video.
bool ConvertAlphaVideo(const VideoPicture& colour, const VideoPicture& alpha, uint32_t alphaOffsetX,
                       uint32_t videoWidth, uint32_t videoHeight, const VideoTarget& target);

// Colour with alpha from a mask of one byte per output pixel in output
// order: m < 4 gives a transparent black pixel, otherwise A = (m * 255) >> 8.
bool ConvertAlphaMask(const VideoPicture& colour, const uint8_t* mask, std::size_t maskSize, uint32_t videoWidth,
                      uint32_t videoHeight, const VideoTarget& target);

// Whether `alpha` can give the alpha of `colour`: the same coded size. When
// not, logs the error "VideoPlayer: Alpha video '" + alpha path + "' size (w h)
// is not equal to video size (w h)!" and answers false; the player then
// shows the colour video without that alpha source.
bool AlphaVideoMatches(const VideoFile& colour, const VideoFile& alpha);

} // namespace GameTools
