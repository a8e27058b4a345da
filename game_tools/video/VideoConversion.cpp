/*
 * Turns decoded Y, Cb and Cr planes into 32-bit pixels and works out the texture size a video
 * needs. Each conversion first has Covers and TargetHolds confirm that planes and target are large
 * enough, then walks the rows bottom-up and passes them to ConvertRow or ColourRowPair. Those let
 * ColourRowVector do the leading blocks with SSE2 and finish the row from the shared YCbCrTables,
 * so both paths must keep giving the same numbers. The alpha variants write opaque colour first
 * and then patch the alpha of the same row. The vectorConversion flag is the only changeable state
 * that calls share.
 */
#include "game_tools/video/VideoConversion.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace GameTools {

// Each entry is an integer product shifted right by 8, which rounds down below zero too: luma 0
// gives -4768 >> 8 = -19 and luma 255 gives 278. Term and ChromaTerms use the same factors, so a
// change here needs the same change there.
YCbCrTables::YCbCrTables()
{
    for (int32_t i = 0; i < 256; ++i) {
        y[i] = (298 * i - 4768) >> 8;
        r[i] = (409 * i - 52352) >> 8;
        b[i] = (517 * i - 66176) >> 8;
        gCb[i] = (12800 - 100 * i) >> 8;
        gCr[i] = (26624 - 208 * i) >> 8;
    }
    // Index 512 stands for a sum of 0. A sum of -278 reads entry 234 and gives 0, and a sum of 534
    // reads entry 1046 and gives 255.
    for (int32_t i = 0; i < 1536; ++i)
        clamp[i] = uint8_t(std::clamp(i - ClampBias, 0, 255));
}

const YCbCrTables& YCbCrTables::Get()
{
    // Built on the first call; the language runs this initialisation once even when several
    // threads arrive together.
    static const YCbCrTables tables;
    return tables;
}

uint32_t VideoTextureSide(uint32_t videoSide)
{
    // The cap also keeps the loop below finite: for a side above 2^31 the shift would reach 0 and
    // never catch up.
    if (videoSide > 32768)
        return 32768;
    // 640 gives 1024, 512 stays 512 and 0 gives 1, so dividing by the result is defined for an
    // empty video too.
    uint32_t side = 1;
    while (side < videoSide)
        side <<= 1;
    return side;
}

VideoTextureSize ComputeVideoTextureSize(uint32_t videoWidth, uint32_t videoHeight)
{
    VideoTextureSize size;
    size.width = VideoTextureSide(videoWidth);
    size.height = VideoTextureSide(videoHeight);
    // A 640 x 480 video gets a 1024 x 512 texture, uMax 0.625 and vMax 0.9375. Above 32768 the
    // side is capped but the video size is not, so the coordinate goes past 1.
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

// Answers whether columns firstX to firstX + width - 1 of the first `height` rows lie inside the
// luma and chroma planes, and sets the shifts the row readers use. `planes` can be changed even
// when the answer is false, so rely on it only after true.
bool Covers(const VideoPicture& p, uint32_t firstX, uint32_t width, uint32_t height, Planes& planes)
{
    if (!p.HasRows() || width == 0 || height == 0 || p.yStride < p.yWidth || p.uvStride < p.uvWidth ||
        p.uvWidth <= 0 || p.uvHeight <= 0)
        return false;
    // Any chroma plane smaller than luma counts as halved; the checks on the last column and row
    // then refuse one that is too small for that.
    planes.xShift = p.uvWidth < p.yWidth ? 1 : 0;
    planes.yShift = p.uvHeight < p.yHeight ? 1 : 0;
    // Computed in 64 bits so that firstX + width cannot wrap. In a 641-pixel row with halved
    // chroma the last column, 640, needs chroma sample 320, so uvWidth must be at least 321.
    const uint64_t lastX = uint64_t(firstX) + width - 1;
    return lastX < uint64_t(p.yWidth) && height <= uint32_t(p.yHeight) &&
           (lastX >> planes.xShift) < uint64_t(p.uvWidth) &&
           (uint64_t(height - 1) >> planes.yShift) < uint64_t(p.uvHeight);
}

bool TargetHolds(const VideoTarget& t, uint32_t width, uint32_t height)
{
    // The pitch has to reach the target's width, otherwise the end of one row would overlap the
    // start of the next.
    return t.pixels != nullptr && width <= t.width && height <= t.height && t.width <= t.pitch;
}

// ColourRowVector reads this at the start of every row. It has no synchronisation, so switch it
// between conversions and not while another thread is in one.
bool vectorConversion = true;

#if defined(__SSE2__)
// Eight pixels at a time in 16-bit lanes. Each term is computed exactly as
// its table entry: (k * (v - bias)) >> 8, the product widened to 32 bits, so
// the result equals the plain path for every input.
inline __m128i Term(__m128i values, int16_t bias, int16_t factor)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i d = _mm_sub_epi16(values, _mm_set1_epi16(bias));
    const __m128i k = _mm_set1_epi32(uint16_t(factor)); // pairs (factor, 0)
    // Interleaving with zero makes madd yield each product at full 32-bit width. Luma 235 gives
    // 219 * 298 = 65262, too large for a signed 16-bit lane, and the shift brings it to 254.
    const __m128i lo = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(d, zero), k), 8);
    const __m128i hi = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(d, zero), k), 8);
    // The terms lie between -259 and 278 after the shift, so this saturating pack leaves them
    // unchanged.
    return _mm_packs_epi32(lo, hi);
}

// Writes eight opaque pixels from their Y term and chroma terms (16-bit
// lanes). With `stream`, aligned output bypasses the cache: an opaque
// texture image is written once per frame and read next by the upload, not
// by us.
inline void Store8(__m128i yt, __m128i rc, __m128i gc, __m128i bc, uint32_t* out, bool stream)
{
    // Saturating packs clamp each channel to 0..255.
    const __m128i r8 = _mm_packus_epi16(_mm_add_epi16(yt, rc), _mm_setzero_si128());
    const __m128i g8 = _mm_packus_epi16(_mm_add_epi16(yt, gc), _mm_setzero_si128());
    const __m128i b8 = _mm_packus_epi16(_mm_add_epi16(yt, bc), _mm_setzero_si128());
    // The unpacks leave the bytes in memory as B, G, R, A, which a little-endian 32-bit read sees
    // as A << 24 | R << 16 | G << 8 | B.
    const __m128i bg = _mm_unpacklo_epi8(b8, g8);
    const __m128i ra = _mm_unpacklo_epi8(r8, _mm_set1_epi8(char(0xFF)));
    auto* to = reinterpret_cast<__m128i*>(out);
    // The streaming store faults on an address that is not a multiple of 16, so unaligned output
    // takes the ordinary store. The second store lies 16 bytes further on and shares the alignment
    // of the first.
    if (stream && (reinterpret_cast<std::uintptr_t>(out) & 15) == 0) {
        _mm_stream_si128(to, _mm_unpacklo_epi16(bg, ra));
        _mm_stream_si128(to + 1, _mm_unpackhi_epi16(bg, ra));
    } else {
        _mm_storeu_si128(to, _mm_unpacklo_epi16(bg, ra));
        _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(bg, ra));
    }
}

inline __m128i Load8(const uint8_t* bytes)
{
    // The copy allows any alignment but reads all eight bytes, so the caller must have that many
    // left in the row.
    int64_t word;
    std::memcpy(&word, bytes, 8);
    return _mm_unpacklo_epi8(_mm_cvtsi64_si128(word), _mm_setzero_si128());
}

struct ChromaTerms {
    __m128i r, g, b;
    // Green adds two terms that were shifted separately, as gCb and gCr are. For Cb 129 and Cr 127
    // that is -1 + 0 = -1, while a single shift of the sum 108 would give 0 and differ from the
    // plain path.
    ChromaTerms(__m128i cb, __m128i cr)
        : r(Term(cr, 128, 409)), g(_mm_add_epi16(Term(cb, 128, -100), Term(cr, 128, -208))), b(Term(cb, 128, 517))
    {
    }
    ChromaTerms(__m128i r_, __m128i g_, __m128i b_) : r(r_), g(g_), b(b_) {}
    // Each of the first (last) four samples doubled, for two pixels each.
    ChromaTerms Low() const
    {
        return ChromaTerms(_mm_unpacklo_epi16(r, r), _mm_unpacklo_epi16(g, g), _mm_unpacklo_epi16(b, b));
    }
    ChromaTerms High() const
    {
        return ChromaTerms(_mm_unpackhi_epi16(r, r), _mm_unpackhi_epi16(g, g), _mm_unpackhi_epi16(b, b));
    }
};

inline void Row8(const uint8_t* y, const ChromaTerms& c, uint32_t* out, bool stream)
{
    Store8(Term(Load8(y), 16, 298), c.r, c.g, c.b, out, stream);
}

// The leading multiple of 16 (4:2:0, 4:2:2) or 8 (4:4:4) pixels of one row,
// or of two rows sharing chroma when `y1` is given; answers how many pixels
// of each row were done.
template <int XShift>
uint32_t ColourRowVector(const uint8_t* y0, const uint8_t* y1, const uint8_t* cb, const uint8_t* cr, uint32_t* out0,
                         uint32_t* out1, uint32_t count, bool stream)
{
    // Zero pixels done leaves the whole row to the caller's table loop.
    if (!vectorConversion)
        return 0;
    uint32_t x = 0;
    if constexpr (XShift == 1) {
        // Sixteen pixels use exactly eight chroma samples, so no load passes the end of the row. A
        // count of 40 does 32 pixels here and leaves 8 to the caller.
        for (; x + 16 <= count; x += 16) {
            const ChromaTerms c(Load8(cb + (x >> 1)), Load8(cr + (x >> 1)));
            const ChromaTerms low = c.Low(), high = c.High();
            Row8(y0 + x, low, out0 + x, stream);
            Row8(y0 + x + 8, high, out0 + x + 8, stream);
            if (y1) {
                Row8(y1 + x, low, out1 + x, stream);
                Row8(y1 + x + 8, high, out1 + x + 8, stream);
            }
        }
    } else {
        for (; x + 8 <= count; x += 8) {
            Row8(y0 + x, ChromaTerms(Load8(cb + x), Load8(cr + x)), out0 + x, stream);
            if (y1)
                Row8(y1 + x, ChromaTerms(Load8(cb + x), Load8(cr + x)), out1 + x, stream);
        }
    }
    return x;
}
#else
template <int XShift>
uint32_t ColourRowVector(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, uint32_t*, uint32_t*,
                         uint32_t, bool)
{
    // Answering zero makes the callers' plain loops start at the first pixel.
    return 0;
}
#endif

// One row of colour pixels with alpha 255.
template <int XShift>
void ColourRow(const YCbCrTables& t, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint32_t* out,
               uint32_t count, bool stream)
{
    // Points at the entry for a sum of 0, so negative sums can be used as an index directly.
    const uint8_t* clamp = t.clamp + YCbCrTables::ClampBias;
    uint32_t x = ColourRowVector<XShift>(y, nullptr, cb, cr, out, nullptr, count, stream);
    if constexpr (XShift == 1) {
        // x arrives as a multiple of 16, so each pair starts on a chroma sample boundary.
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
        // An odd count leaves one pixel that has a chroma sample to itself. With SSE2 and a count
        // of 37, the vector part does 32, the pairs do 32 to 35, and pixel 36 uses chroma sample
        // 18.
        if (x < count)
            out[x] = t.Pixel(y[x], cb[x >> 1], cr[x >> 1], 255);
    } else {
        for (; x < count; ++x)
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
    // Both rows may bypass the cache because ConvertOpaque, which calls this, does not read its
    // pixels back.
    uint32_t x = ColourRowVector<1>(y0, y1, cb, cr, out0, out1, count, true);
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

// Turns the run-time shift into a template argument, so the pixel loops need not test it. `stream`
// is off by default because the alpha conversions read each pixel back at once, which is slow
// after a store that bypasses the cache.
void ConvertRow(const YCbCrTables& t, const Planes& planes, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                uint32_t* out, uint32_t count, bool stream = false)
{
    if (planes.xShift == 1)
        ColourRow<1>(t, y, cb, cr, out, count, stream);
    else
        ColourRow<0>(t, y, cb, cr, out, count, stream);
}

// Calls `row` for every output row i with the picture row it shows.
template <class Row>
void EachRow(const VideoPicture& p, const Planes& planes, uint32_t height, const VideoTarget& target, Row&& row)
{
    for (uint32_t i = 0; i < height; ++i) {
        // With 480 rows, output row 0 shows picture row 479, which uses chroma row 239 when yShift
        // is 1. The flip counts from `height`, so rows of a taller picture beyond it are not
        // shown.
        const uint32_t source = height - 1 - i;
        const std::size_t chroma = std::size_t(source >> planes.yShift) * std::size_t(p.uvStride);
        row(i, p.y + std::size_t(source) * std::size_t(p.yStride), p.cb + chroma, p.cr + chroma,
            target.pixels + std::size_t(i) * target.pitch);
    }
}

} // namespace

bool VectorConversionAvailable()
{
#if defined(__SSE2__)
    return true;
#else
    return false;
#endif
}

// Without SSE2 the flag has no effect, since the fallback ColourRowVector does not look at it.
void SetVectorConversion(bool enabled) { vectorConversion = enabled; }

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
            // With 480 rows the first pair is 479 and 478 over chroma row 239, and stepping by two
            // keeps the source row odd to the end. With 5 rows it starts at 4, whose neighbour 3
            // belongs to chroma row 1 and not 2, so the rows cannot be paired.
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
    // Does every row of the other layouts and of odd heights. After an even 4:2:0 picture i
    // already equals videoHeight and nothing is left.
    for (; i < videoHeight; ++i) {
        const uint32_t source = videoHeight - 1 - i;
        const std::size_t chroma = std::size_t(source >> planes.yShift) * std::size_t(colour.uvStride);
        ConvertRow(t, planes, colour.y + std::size_t(source) * std::size_t(colour.yStride), colour.cb + chroma,
                   colour.cr + chroma, target.pixels + std::size_t(i) * target.pitch, videoWidth, true);
    }
#if defined(__SSE2__)
    _mm_sfence(); // the cache-bypassing stores are complete before anyone reads the image
#endif
    return true;
}

bool ConvertAlphaRightHalf(const VideoPicture& colour, uint32_t videoWidth, uint32_t videoHeight,
                           const VideoTarget& target)
{
    Planes planes;
    if (!Covers(colour, 0, videoWidth, videoHeight, planes) || !TargetHolds(target, videoWidth, videoHeight))
        return false;
    const YCbCrTables& t = YCbCrTables::Get();
    // An odd width rounds down: 641 gives 320, and column 640 has no partner on the left, so it is
    // only set to 0.
    const uint32_t half = videoWidth / 2;
    EachRow(colour, planes, videoHeight, target,
            [&](uint32_t, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint32_t* out) {
                ConvertRow(t, planes, y, cb, cr, out, half);
                for (uint32_t x = half; x < videoWidth; ++x) {
                    if (x < 2 * half) {
                        // This has to come after ConvertRow, which sets alpha to 255. The target x
                        // - half is below half, so clearing out[x] cannot wipe a finished pixel.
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
    // Tested before the subtraction below, which is unsigned and would wrap for an offset past the
    // end of the row. A negative width counts as 0.
    if (alphaOffsetX >= uint32_t(std::max(alpha.yWidth, 0)))
        return false;
    // The alpha picture must hold every row; along a row it gives what it has.
    const uint32_t alphaWidth = std::min(videoWidth, uint32_t(alpha.yWidth) - alphaOffsetX);
    Planes alphaPlanes;
    // Covers accepts a taller picture, so equal height is tested separately; the alpha rows are
    // counted from that picture's own last row.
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
                    // With a 640-pixel alpha row, an offset of 16 and a 640-pixel video,
                    // alphaWidth is 624 and the last 16 columns become transparent.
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
                // The mask is already in output order, so its row is i and not the flipped source
                // row, and its rows follow each other without padding.
                const uint8_t* m = mask + std::size_t(i) * videoWidth;
                // A mask value of 4 gives 1020 >> 8 = 3 and 255 gives 65025 >> 8 = 254, so a mask
                // does not reach alpha 255.
                for (uint32_t x = 0; x < videoWidth; ++x)
                    out[x] = m[x] < 4 ? 0 : ((out[x] & 0x00FFFFFFu) | uint32_t((m[x] * 255) >> 8) << 24);
            });
    return true;
}

bool AlphaVideoMatches(const VideoFile& colour, const VideoFile& alpha)
{
    // Only the coded sizes decide; the visible picture sizes and offsets inside them are not
    // compared.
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
