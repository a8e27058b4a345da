// The work a JPEG 2000 code stream makes the library do, read before the
// library reads it.
//
// Before it reads a single packet the library lays out every tile as its
// headers describe it: per component and resolution a record for every
// precinct and every code-block. It then reads every packet header, walking
// the code-blocks of the packet's precinct, and decodes each code-block's
// coding passes, every pass a sweep over the code-block's samples, however
// few bytes the passes came with. A few bytes can declare the smallest
// code-blocks, thousands of layers, or dozens of passes for every
// code-block, and so cost gigabytes and minutes there. The headers are read
// here first (the image and tile sizes, the coding styles of the main and
// tile-part headers), then every tile's packet headers are walked in the
// tile's progression order as the library will read them, counting the
// passes each code-block claims; the file is refused as soon as the cost of
// all that, in the library's measured time and memory, passes what a file
// of its size is allowed.
#include "particles/images/Jpeg2000Work.h"
#include "particles/images/BitmapDecode.h"
#include "particles/images/PictureCost.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace CBitmapIO {
namespace Jpeg2000Bounds {
namespace {

// --- What the library spends ------------------------------------------------
//
// Measured as processor time and peak memory of a fresh process on the
// optimised build, with crafted files that each ask for one kind of work
// (tests/particles/Jp2Writer.h writes them; bench/particles/Jpeg2000Bench.cpp
// measures them in fresh processes), and set above what was measured.
//
// On this machine class the first touch of new memory is much of it: a
// page fault costs 17 to 23 us (4 to 5.6 ns a byte) with the machine
// quiet and 30 to 35 us under heavy load, so every byte the library and
// the reader take fresh from the system is counted at 8 ns besides the
// work done on it (the rest measured with a load of 6 to 10 on 8 cores),
// but for the samples and pixels, the bulk of a genuine picture's cost,
// which are counted all told at what they were measured to cost at most:
// - a decoded sample (transforms, level shift, the copy out, its 4 bytes'
//   first touch): 36 ns and 5 bytes (4.1 bytes and 18 to 35 ns measured on
//   crafted files, 20 to 23 ns a sample on encoder-made pictures of 17 to
//   67 million samples);
// - a pixel of the picture handed out (the conversion to RGBA and its
//   4 bytes): 32 ns and 5 bytes (4 bytes and 15 to 19 ns measured on
//   crafted files at a load of 5 to 9, 24 to 33 ns at 6.5 to 10, 19 to
//   25 ns on an encoder-made picture): a grey pixel costs 68 ns where
//   decoding pays 37 to 45 ns, a colour one 140 ns where it pays about
//   85 ns;
// - a code-block, laid out and decoded even when it holds nothing: 480
//   bytes whatever its size (463 bytes measured). One that no packet
//   includes costs 2.5 us all told, the first touch of its memory with it:
//   on crafted files of 65,536 empty 4 x 4 code-blocks over those of 256
//   (the same samples), pinned to one core, the least of 20 fresh
//   processes paid 1.65 us a code-block at a load of 3 to 7 on 8 cores
//   (2.13 us the median), 1.96 us at 9 to 11 (2.45 us), 2.3 us at 15 to
//   19 (4.4 us), 1,450
//   instructions and a tenth of a page fault (8 x 8 code-blocks 1.8 us and
//   1,300); a page fault costs 15 to 35 us here, most of an empty
//   code-block's cost. One that a packet includes costs 1 us besides its
//   memory's first touch (4.8 us all told; 5.4 us with one pass measured at
//   a load of 28, where an empty one costs 3.3 us);
// - a coding pass: 6 ns for every sample of its code-block in the dearest
//   code-block style (3.5 ns in the plain style, 5.7 ns in the dearest),
//   0.15 us for the pass itself (87 ns over 4 x 4 code-blocks in the plain
//   style), and 1 us for each codeword segment it starts (0.96 us a pass,
//   its own work included, where every pass starts one);
// - a tile: 120 us and 10 KB (its records and buffers);
// - a precinct: 8 us and 400 bytes (its tag trees and records; 20 us
//   measured all told with its three code-blocks of one sample each at a
//   load of 15, 30 to 33 us at 35), a packet header 0.2 us;
// - a code-block that a present packet header walks over: 18 ns measured,
//   counted 60 ns;
// - in the position-driven orders, a component and resolution looked at
//   at one of the walk's positions: 5 ns (a few comparisons);
// - any decode: 15 ms (3 to 12 ms measured) and the library's own state.
constexpr double kSampleSeconds = 36e-9;
constexpr double kPixelSeconds = 32e-9;
constexpr double kCodeBlockSeconds = 1e-6;
constexpr double kEmptyCodeBlockSeconds = 2.5e-6;
constexpr double kTileSeconds = 120e-6;
constexpr double kPrecinctSeconds = 8e-6;
constexpr double kPacketSeconds = 0.2e-6;
constexpr double kVisitSeconds = 60e-9;
constexpr double kPassSampleSeconds = 6e-9;
constexpr double kPassSeconds = 0.15e-6;
constexpr double kSegmentSeconds = 1e-6;
constexpr double kPositionSeconds = 5e-9;
constexpr double kBaseSeconds = 15e-3;
constexpr double kNewByteSeconds = 8e-9;
constexpr uint64_t kSampleBytes = 5;
constexpr uint64_t kPixelBytes = 5;
constexpr uint64_t kCodeBlockBytes = 480;
constexpr uint64_t kPrecinctBytes = 400;
constexpr uint64_t kTileBytes = 10u << 10;
constexpr uint64_t kBaseBytes = 8u << 20; // the library's own state
constexpr uint64_t kFileCopies = 2;       // the caller's bytes and the reader's copy

// --- The code stream ----------------------------------------------------------

constexpr uint32_t kMaxComponents = 4;
constexpr uint64_t kTilePartBytes = 14; // start of tile and start of data
constexpr uint32_t kMaxLevels = 32;
constexpr uint64_t kMaxCoordinate = uint64_t(1) << 31;
// 37 bit-planes at most (7 guard bits and an exponent of 31), three passes
// each but the first.
constexpr uint32_t kMaxPasses = 109;

// Code-block style bits of the high-throughput coder, and of its mix with
// the original one.
constexpr uint8_t kHighThroughputStyles = 0x40 | 0x80;

constexpr uint16_t kSot = 0xFF90;
constexpr uint16_t kSod = 0xFF93;
constexpr uint16_t kEoc = 0xFFD9;
constexpr uint16_t kCod = 0xFF52;
constexpr uint16_t kCoc = 0xFF53;
constexpr uint16_t kPoc = 0xFF5F;
constexpr uint16_t kPpm = 0xFF60;
constexpr uint16_t kPpt = 0xFF61;

enum Progression : uint8_t { kLrcp,
                             kRlcp,
                             kRpcl,
                             kPcrl,
                             kCprl };

uint32_t BigEndian(const uint8_t* p, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | p[i];
    return value;
}

int64_t FloorDivPow2(int64_t value, uint32_t exponent)
{
    return value >> exponent;
}

int64_t CeilDivPow2(int64_t value, uint32_t exponent)
{
    return -((-value) >> exponent);
}

int64_t CeilDiv(int64_t value, int64_t divisor)
{
    return (value + divisor - 1) / divisor;
}

bool PowerOfTwo(uint32_t value)
{
    return (value & (value - 1)) == 0;
}

// The coding style of a component: from a COD (all components) or a COC.
struct ComponentStyle {
    uint32_t levels = 0;
    uint32_t blockWidthExp = 0;
    uint32_t blockHeightExp = 0;
    uint8_t blockStyle = 0;
    uint8_t precinctWidthExp[kMaxLevels + 1] = {};
    uint8_t precinctHeightExp[kMaxLevels + 1] = {};
};

// What the main header, or a tile's first tile-part header, says.
struct Scope {
    bool cod = false;
    uint8_t order = 0;
    uint32_t layers = 0;
    bool sop = false;       // packets may start with a start-of-packet marker
    bool eph = false;       // packet headers end with an end-of-header marker
    bool transform = false; // the component transform over the first three
    ComponentStyle all;
    bool coc[kMaxComponents] = {};
    ComponentStyle component[kMaxComponents];
    // Progression order changes, or packet headers kept apart from the
    // packets: the walk does not follow these, the passes are counted as
    // every code-block's most.
    bool irregular = false;
};

struct Tile {
    Scope scope;
    std::vector<std::pair<std::size_t, std::size_t>> parts; // data of each tile-part: start, end
};

struct Header {
    uint64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    uint64_t tileWidth = 0, tileHeight = 0, tileX0 = 0, tileY0 = 0;
    uint64_t tilesAcross = 0, tilesDown = 0;
    uint32_t components = 0;
    uint32_t dx[kMaxComponents] = {};
    uint32_t dy[kMaxComponents] = {};
    Scope main;
    std::map<uint64_t, Tile> tiles; // the tiles that have tile-parts
};

// SPcod or SPcoc into a style; false when malformed.
bool ReadComponentStyle(const uint8_t* body, std::size_t size, bool precincts, ComponentStyle& style)
{
    if (size < 5)
        return false;
    style.levels = body[0];
    style.blockWidthExp = body[1] + 2u;
    style.blockHeightExp = body[2] + 2u;
    style.blockStyle = body[3];
    // The high-throughput code-block style (and its mixed form) splits a
    // code-block's passes into segments the walk does not follow: the
    // library reads two lengths where the walk would read one, and every
    // packet after it would be miscounted. Such code streams are refused.
    if ((style.blockStyle & kHighThroughputStyles) != 0)
        return false;
    if (style.levels > kMaxLevels || style.blockWidthExp > 10 || style.blockHeightExp > 10 ||
        style.blockWidthExp + style.blockHeightExp > 12)
        return false;
    std::size_t at = 5;
    for (uint32_t r = 0; r <= style.levels; ++r) {
        uint8_t widthExp = 15, heightExp = 15;
        if (precincts) {
            if (at >= size)
                return false;
            widthExp = body[at] & 0x0F;
            heightExp = body[at] >> 4;
            ++at;
            // Only the lowest resolution may have precincts of one sample.
            if (r != 0 && (widthExp == 0 || heightExp == 0))
                return false;
        }
        style.precinctWidthExp[r] = widthExp;
        style.precinctHeightExp[r] = heightExp;
    }
    return true;
}

// Whether the library reads a marker segment of this kind in a header by
// its length. A marker it does not know it passes over differently, two
// bytes at a time up to the next marker it knows, which may lie inside the
// bytes the length covers: it could read there a coding style this walk
// never sees, so such a marker is refused.
bool ReadByLength(uint16_t marker)
{
    switch (marker) {
    case 0xFF50: // capabilities
    case kCod:
    case kCoc:
    case 0xFF55: // tile-part lengths
    case 0xFF57: // packet lengths, main header
    case 0xFF58: // packet lengths, tile-part header
    case 0xFF59: // corresponding profile
    case 0xFF5C: // quantisation
    case 0xFF5D: // quantisation of a component
    case 0xFF5E: // region of interest
    case kPoc:
    case kPpm:
    case kPpt:
    case 0xFF63: // component registration
    case 0xFF64: // comment
    case 0xFF74: // component transform arrays
    case 0xFF75: // component collections
    case 0xFF77: // component transform order
    case 0xFF78: // component bit depths
        return true;
    default: return false;
    }
}

// A marker segment of the main header or a first tile-part header into its
// scope; false when malformed or of a kind the library does not read by its
// length. One COD a scope, before any COC, and one COC a component: the
// walk follows the one style the library applies.
bool ReadScopeMarker(uint16_t marker, const uint8_t* body, std::size_t size, uint32_t components, Scope& scope)
{
    if (!ReadByLength(marker))
        return false;
    if (marker == kPoc || marker == kPpm || marker == kPpt) {
        scope.irregular = true;
        return true;
    }
    if (marker == kCod) {
        if (scope.cod || std::any_of(scope.coc, scope.coc + kMaxComponents, [](bool b) { return b; }) || size < 5)
            return false;
        scope.sop = (body[0] & 2) != 0;
        scope.eph = (body[0] & 4) != 0;
        scope.order = body[1];
        scope.layers = BigEndian(body + 2, 2);
        scope.transform = body[4] != 0;
        if (scope.order > kCprl || scope.layers == 0 ||
            !ReadComponentStyle(body + 5, size - 5, (body[0] & 1) != 0, scope.all))
            return false;
        scope.cod = true;
        return true;
    }
    if (marker == kCoc) {
        const std::size_t indexBytes = components < 257 ? 1 : 2;
        if (size < indexBytes + 1)
            return false;
        const uint32_t c = BigEndian(body, static_cast<int>(indexBytes));
        if (c >= components || scope.coc[c] ||
            !ReadComponentStyle(body + indexBytes + 1, size - indexBytes - 1, (body[indexBytes] & 1) != 0,
                                scope.component[c]))
            return false;
        scope.coc[c] = true;
    }
    return true;
}

// Reads SIZ and the main header, then walks the tile-parts by their
// lengths, reading the headers of each tile's first tile-part and noting
// where each tile-part's data lies. False for a code stream that breaks off
// or is malformed.
bool ReadHeader(const uint8_t* stream, std::size_t size, Header& header)
{
    // SOC, then SIZ up to its component count.
    if (size < 4 + 38 || BigEndian(stream, 2) != 0xFF4F || BigEndian(stream + 2, 2) != 0xFF51)
        return false;
    const std::size_t sizLength = BigEndian(stream + 4, 2);
    const uint8_t* siz = stream + 6;
    header.x1 = BigEndian(siz + 2, 4);
    header.y1 = BigEndian(siz + 6, 4);
    header.x0 = BigEndian(siz + 10, 4);
    header.y0 = BigEndian(siz + 14, 4);
    header.tileWidth = BigEndian(siz + 18, 4);
    header.tileHeight = BigEndian(siz + 22, 4);
    header.tileX0 = BigEndian(siz + 26, 4);
    header.tileY0 = BigEndian(siz + 30, 4);
    header.components = BigEndian(siz + 34, 2);
    if (header.components == 0 || header.components > kMaxComponents ||
        sizLength != 38 + 3 * std::size_t(header.components) || 4 + sizLength > size || header.tileWidth == 0 ||
        header.tileHeight == 0 || header.x0 >= header.x1 || header.y0 >= header.y1 || header.tileX0 > header.x0 ||
        header.tileY0 > header.y0 || header.tileX0 + header.tileWidth <= header.x0 ||
        header.tileY0 + header.tileHeight <= header.y0)
        return false;
    for (uint32_t c = 0; c < header.components; ++c) {
        header.dx[c] = siz[37 + 3 * c];
        header.dy[c] = siz[38 + 3 * c];
        if (header.dx[c] == 0 || header.dy[c] == 0)
            return false;
    }
    // Each pixel shows the sample of a component that covers it. A component
    // sub-sampled so coarsely that none of its samples lies within the
    // picture covers nothing, and the library fails such a picture once it
    // has decoded the other components: it is refused here, before that.
    for (uint32_t c = 0; c < header.components; ++c)
        if (CeilDiv(int64_t(header.x1), header.dx[c]) <= CeilDiv(int64_t(header.x0), header.dx[c]) ||
            CeilDiv(int64_t(header.y1), header.dy[c]) <= CeilDiv(int64_t(header.y0), header.dy[c]))
            return false;
    // The library works on the grid in 32 bits: past 2^31 its precinct and
    // position arithmetic wraps where this walk's would not.
    if (header.x1 > kMaxCoordinate || header.y1 > kMaxCoordinate)
        return false;
    const uint64_t width = header.x1 - header.x0, height = header.y1 - header.y0;
    if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels)
        return false;
    header.tilesAcross = (header.x1 - header.tileX0 + header.tileWidth - 1) / header.tileWidth;
    header.tilesDown = (header.y1 - header.tileY0 + header.tileHeight - 1) / header.tileHeight;
    const uint64_t tiles = header.tilesAcross * header.tilesDown;
    if (tiles > size / kTilePartBytes)
        return false;

    // The main header's marker segments, up to the first tile-part.
    std::size_t at = 4 + sizLength;
    for (;;) {
        if (at + 4 > size)
            return false;
        const uint16_t marker = static_cast<uint16_t>(BigEndian(stream + at, 2));
        const std::size_t length = BigEndian(stream + at + 2, 2);
        if (marker < 0xFF00 || length < 2 || length > size - at - 2)
            return false;
        if (marker == kSot)
            break;
        if (!ReadScopeMarker(marker, stream + at + 4, length - 2, header.components, header.main))
            return false;
        at += 2 + length;
    }
    if (!header.main.cod)
        return false;

    // The tile-parts, each from its start of tile to the next by its length.
    // A tile's coding styles stand in the header of its first tile-part;
    // packed packet headers may stand in any.
    while (at + 12 <= size && BigEndian(stream + at, 2) == kSot) {
        const std::size_t start = at;
        const uint64_t index = BigEndian(stream + at + 4, 2);
        const uint64_t partLength = BigEndian(stream + at + 6, 4);
        const uint32_t part = stream[at + 10];
        if (BigEndian(stream + at + 2, 2) != 10 || index >= tiles)
            return false;
        const auto [entry, first] = header.tiles.try_emplace(index);
        Tile& tile = entry->second;
        if (first != (part == 0))
            return false; // a tile's first tile-part is its part 0, and comes once
        at += 12;
        for (;;) {
            if (at + 2 > size)
                return false;
            const uint16_t marker = static_cast<uint16_t>(BigEndian(stream + at, 2));
            if (marker == kSod) {
                at += 2;
                break;
            }
            if (at + 4 > size)
                return false;
            const std::size_t length = BigEndian(stream + at + 2, 2);
            if (marker < 0xFF00 || length < 2 || length > size - at - 2)
                return false;
            if ((marker == kCod || marker == kCoc) && part != 0)
                return false;
            if (!ReadScopeMarker(marker, stream + at + 4, length - 2, header.components, tile.scope))
                return false;
            at += 2 + length;
        }
        if (partLength == 0) {
            // The last tile-part runs to the end of the code stream.
            tile.parts.emplace_back(at, size);
            return true;
        }
        if (partLength < at - start || partLength > size - start)
            return false;
        tile.parts.emplace_back(at, start + static_cast<std::size_t>(partLength));
        at = start + static_cast<std::size_t>(partLength);
    }
    return at == size || (at + 2 <= size && BigEndian(stream + at, 2) == kEoc);
}

// --- Counting -----------------------------------------------------------------

class Budget {
public:
    Budget(Jpeg2000Work& work, uint64_t bytes)
        : work(work), bytes(bytes), seconds(PictureSecondsAllowed(bytes)), memory(PictureMemoryAllowed(bytes))
    {
    }
    // Brings the estimates up to date; false once either passes its allowance.
    bool Holds()
    {
        // The reader's copy of the file and what the library makes are
        // new memory; the caller's bytes are not. The samples' and pixels'
        // first touch is counted in their own time.
        const uint64_t pictureBytes = kSampleBytes * work.samples + kPixelBytes * work.pixels;
        // An empty code-block's memory is counted in its own time.
        const uint64_t fresh = bytes + kTileBytes * work.tiles + kCodeBlockBytes * work.includedBlocks +
                               kPrecinctBytes * work.precincts + work.headerBytes;
        const uint64_t emptyBlocks = work.codeBlocks - work.includedBlocks;
        work.seconds = kBaseSeconds + kNewByteSeconds * double(fresh) + kSampleSeconds * double(work.samples) +
                       kPixelSeconds * double(work.pixels) + kTileSeconds * double(work.tiles) +
                       kEmptyCodeBlockSeconds * double(emptyBlocks) +
                       kCodeBlockSeconds * double(work.includedBlocks) + kPrecinctSeconds * double(work.precincts) +
                       kPacketSeconds * double(work.packets) + kVisitSeconds * double(work.visits) +
                       kPassSampleSeconds * double(work.passSamples) + kPassSeconds * double(work.passes) +
                       kSegmentSeconds * double(work.segments) + kPositionSeconds * double(work.positions);
        work.memory = kBaseBytes + (kFileCopies - 1) * bytes + fresh + kCodeBlockBytes * emptyBlocks + pictureBytes;
        return work.seconds <= seconds && work.memory <= memory;
    }

private:
    Jpeg2000Work& work;
    uint64_t bytes;
    double seconds;
    uint64_t memory;
};

// One resolution of a tile-component, on the resolution's grid.
struct Resolution {
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    uint32_t level = 0; // decomposition levels below full size
    uint32_t precinctWidthExp = 0, precinctHeightExp = 0;
    int64_t firstColumn = 0, firstRow = 0;          // of precincts, counted from the grid's origin
    uint64_t across = 0, down = 0;                  // precincts
    uint32_t blockWidthExp = 0, blockHeightExp = 0; // limited to a precinct's share of a sub-band
    // The sub-bands (one at the lowest resolution), on their own grids.
    uint32_t bands = 0;
    int64_t bandX0[3] = {}, bandY0[3] = {}, bandX1[3] = {}, bandY1[3] = {};
};

// One tile-component, its bounds on the component's grid.
struct TileComponent {
    const ComponentStyle* style = nullptr;
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::vector<Resolution> resolutions;
};

void LayOut(TileComponent& tc)
{
    const ComponentStyle& style = *tc.style;
    tc.resolutions.resize(style.levels + 1);
    for (uint32_t r = 0; r <= style.levels; ++r) {
        Resolution& res = tc.resolutions[r];
        res.level = style.levels - r;
        res.x0 = CeilDivPow2(tc.x0, res.level);
        res.y0 = CeilDivPow2(tc.y0, res.level);
        res.x1 = CeilDivPow2(tc.x1, res.level);
        res.y1 = CeilDivPow2(tc.y1, res.level);
        res.precinctWidthExp = style.precinctWidthExp[r];
        res.precinctHeightExp = style.precinctHeightExp[r];
        res.blockWidthExp = std::min(style.blockWidthExp, r == 0 ? res.precinctWidthExp : res.precinctWidthExp - 1u);
        res.blockHeightExp =
            std::min(style.blockHeightExp, r == 0 ? res.precinctHeightExp : res.precinctHeightExp - 1u);
        if (res.x0 >= res.x1 || res.y0 >= res.y1)
            continue;
        res.firstColumn = FloorDivPow2(res.x0, res.precinctWidthExp);
        res.firstRow = FloorDivPow2(res.y0, res.precinctHeightExp);
        res.across = static_cast<uint64_t>(CeilDivPow2(res.x1, res.precinctWidthExp) - res.firstColumn);
        res.down = static_cast<uint64_t>(CeilDivPow2(res.y1, res.precinctHeightExp) - res.firstRow);
        if (r == 0) {
            res.bands = 1;
            res.bandX0[0] = res.x0;
            res.bandY0[0] = res.y0;
            res.bandX1[0] = res.x1;
            res.bandY1[0] = res.y1;
            continue;
        }
        res.bands = 3;
        for (uint32_t b = 0; b < 3; ++b) {
            const int64_t xShift = int64_t((b + 1) & 1) << res.level, yShift = int64_t((b + 1) >> 1) << res.level;
            res.bandX0[b] = CeilDivPow2(tc.x0 - xShift, res.level + 1);
            res.bandY0[b] = CeilDivPow2(tc.y0 - yShift, res.level + 1);
            res.bandX1[b] = CeilDivPow2(tc.x1 - xShift, res.level + 1);
            res.bandY1[b] = CeilDivPow2(tc.y1 - yShift, res.level + 1);
        }
    }
}

// The code-blocks of a resolution's sub-bands: precinct boundaries fall on
// code-block boundaries, so they are those of the whole sub-bands.
uint64_t CodeBlocks(const Resolution& res)
{
    uint64_t count = 0;
    for (uint32_t b = 0; b < res.bands; ++b) {
        if (res.bandX0[b] >= res.bandX1[b] || res.bandY0[b] >= res.bandY1[b])
            continue;
        count += static_cast<uint64_t>(CeilDivPow2(res.bandX1[b], res.blockWidthExp) -
                                       FloorDivPow2(res.bandX0[b], res.blockWidthExp)) *
                 static_cast<uint64_t>(CeilDivPow2(res.bandY1[b], res.blockHeightExp) -
                                       FloorDivPow2(res.bandY0[b], res.blockHeightExp));
    }
    return count;
}

// --- Packet headers -------------------------------------------------------------

// Packet header bits: after a 0xFF byte the next holds seven. Past the end
// of the data every bit reads 0, and `over` is set.
class BitReader {
public:
    BitReader(const uint8_t* data, std::size_t size) : data(data), size(size) {}
    std::size_t position = 0;
    bool over = false;

    void Start()
    {
        left = 0;
        last = 0;
    }
    uint32_t Bit()
    {
        if (left == 0) {
            const uint32_t room = last == 0xFF ? 7 : 8;
            if (position >= size) {
                over = true;
                last = 0;
            } else {
                last = data[position++];
            }
            current = last;
            left = room;
        }
        return (current >> --left) & 1;
    }
    uint32_t Bits(uint32_t count)
    {
        uint32_t value = 0;
        while (count-- > 0)
            value = value << 1 | Bit();
        return value;
    }
    // The end of a header: the rest of its byte, and the next one when that
    // byte was 0xFF (it holds the stuffed bit).
    void Finish()
    {
        if (last == 0xFF && position < size)
            ++position;
        left = 0;
    }
    // Moves over a marker when the data has it there.
    void Skip(uint16_t marker, std::size_t length)
    {
        if (position + length <= size && BigEndian(data + position, 2) == marker)
            position += length;
    }
    bool AtEnd() const { return position >= size; }

private:
    const uint8_t* data;
    std::size_t size;
    uint32_t current = 0;
    uint32_t left = 0;
    uint32_t last = 0;
};

// A tag tree over a grid of code-blocks.
class TagTree {
public:
    TagTree(uint64_t width, uint64_t height)
    {
        if (width == 0 || height == 0)
            return;
        for (;;) {
            starts.push_back(nodes.size());
            widths.push_back(width);
            nodes.resize(nodes.size() + width * height, Node{});
            if (width == 1 && height == 1)
                break;
            width = (width + 1) / 2;
            height = (height + 1) / 2;
        }
    }
    // Whether the leaf's value is below `threshold`, reading what bits that
    // takes.
    bool Below(uint64_t x, uint64_t y, int32_t threshold, BitReader& bits)
    {
        int32_t low = 0;
        for (std::size_t level = starts.size(); level-- > 0;) {
            Node& node = nodes[starts[level] + (y >> level) * widths[level] + (x >> level)];
            if (low > node.low)
                node.low = low;
            else
                low = node.low;
            while (low < threshold && low < node.value) {
                if (bits.Bit() != 0)
                    node.value = low;
                else
                    ++low;
            }
            node.low = low;
            // A node at or above the threshold holds every leaf below it
            // there; the nodes under it take its low on the next call.
            if (low >= threshold)
                return false;
        }
        return nodes[starts[0] + y * widths[0] + x].value < threshold;
    }

private:
    struct Node {
        int32_t value = std::numeric_limits<int32_t>::max();
        int32_t low = 0;
    };
    std::vector<Node> nodes;
    std::vector<std::size_t> starts;
    std::vector<uint64_t> widths;
};

struct CodeBlock {
    uint32_t samples = 0;
    uint16_t passes = 0;
    uint8_t lengthBits = 3;
    bool included = false;
};

struct BandPrecinct {
    uint64_t across = 0, down = 0;
    std::vector<CodeBlock> blocks;
    TagTree inclusion{0, 0};
    TagTree zeroPlanes{0, 0};
};

// A precinct's code-blocks and what its packets so far said of them.
struct Precinct {
    uint32_t bands = 0;
    BandPrecinct band[3];
};

std::unique_ptr<Precinct> MakePrecinct(const Resolution& res, uint64_t column, uint64_t row, bool lowest)
{
    auto precinct = std::make_unique<Precinct>();
    precinct->bands = res.bands;
    // The precinct on its sub-bands' grids: half its size above the lowest
    // resolution.
    const uint32_t pw = lowest ? res.precinctWidthExp : res.precinctWidthExp - 1;
    const uint32_t ph = lowest ? res.precinctHeightExp : res.precinctHeightExp - 1;
    const int64_t px = res.firstColumn + int64_t(column), py = res.firstRow + int64_t(row);
    for (uint32_t b = 0; b < res.bands; ++b) {
        const int64_t x0 = std::max(px << pw, res.bandX0[b]), x1 = std::min((px + 1) << pw, res.bandX1[b]);
        const int64_t y0 = std::max(py << ph, res.bandY0[b]), y1 = std::min((py + 1) << ph, res.bandY1[b]);
        if (x0 >= x1 || y0 >= y1)
            continue;
        BandPrecinct& band = precinct->band[b];
        const uint32_t bw = res.blockWidthExp, bh = res.blockHeightExp;
        const int64_t firstX = FloorDivPow2(x0, bw), firstY = FloorDivPow2(y0, bh);
        band.across = static_cast<uint64_t>(CeilDivPow2(x1, bw) - firstX);
        band.down = static_cast<uint64_t>(CeilDivPow2(y1, bh) - firstY);
        band.blocks.resize(band.across * band.down);
        for (uint64_t j = 0; j < band.down; ++j)
            for (uint64_t i = 0; i < band.across; ++i) {
                const int64_t bx = firstX + int64_t(i), by = firstY + int64_t(j);
                const int64_t w = std::min((bx + 1) << bw, x1) - std::max(bx << bw, x0);
                const int64_t h = std::min((by + 1) << bh, y1) - std::max(by << bh, y0);
                band.blocks[j * band.across + i].samples = static_cast<uint32_t>(w * h);
            }
        band.inclusion = TagTree(band.across, band.down);
        band.zeroPlanes = TagTree(band.across, band.down);
    }
    return precinct;
}

// The pass after which the codeword segment holding pass `pass` (from 0)
// ends: every pass ends one when all are terminated; in the bypass mode the
// first ten passes make one, then two raw passes and one coded pass each
// make one; otherwise one segment holds every pass.
uint32_t SegmentEnd(uint32_t pass, uint8_t blockStyle)
{
    if ((blockStyle & 4) != 0)
        return pass + 1;
    if ((blockStyle & 1) != 0) {
        if (pass < 10)
            return 10;
        return (pass - 10) % 3 == 0 ? pass + 2 : pass + 1;
    }
    return std::numeric_limits<uint32_t>::max();
}

uint32_t FloorLog2(uint32_t value)
{
    uint32_t log = 0;
    while (value >>= 1)
        ++log;
    return log;
}

// The number of new coding passes, as a packet header codes it.
uint32_t ReadPasses(BitReader& bits)
{
    if (bits.Bit() == 0)
        return 1;
    if (bits.Bit() == 0)
        return 2;
    const uint32_t two = bits.Bits(2);
    if (two != 3)
        return 3 + two;
    const uint32_t five = bits.Bits(5);
    if (five != 31)
        return 6 + five;
    return 37 + bits.Bits(7);
}

enum class Read { kOn,
                  kEnd,
                  kBad };

// Reads one packet: its header, counting the code-blocks it walks over and
// the passes it claims, then moves over its body. kEnd when the data ended
// within it (the library reads no packet after), kBad when it claims what
// no code stream may.
Read ReadPacket(Precinct& precinct, uint32_t layer, const Scope& coding, uint8_t blockStyle, BitReader& bits,
                Jpeg2000Work& work)
{
    if (bits.AtEnd())
        return Read::kEnd;
    if (coding.sop)
        bits.Skip(0xFF91, 6);
    bits.Start();
    uint64_t body = 0;
    if (bits.Bit() != 0) {
        for (uint32_t b = 0; b < precinct.bands; ++b) {
            BandPrecinct& band = precinct.band[b];
            for (uint64_t y = 0; y < band.down; ++y)
                for (uint64_t x = 0; x < band.across; ++x) {
                    CodeBlock& block = band.blocks[y * band.across + x];
                    ++work.visits;
                    const bool included = block.included ? bits.Bit() != 0
                                                         : band.inclusion.Below(x, y, int32_t(layer) + 1, bits);
                    if (!included)
                        continue;
                    if (!block.included) {
                        // The bit-planes left out: a value of the tree, read
                        // a threshold at a time.
                        int32_t threshold = 1;
                        while (!band.zeroPlanes.Below(x, y, threshold, bits))
                            if (++threshold > 64 || bits.over)
                                return bits.over ? Read::kEnd : Read::kBad;
                        block.included = true;
                        ++work.includedBlocks;
                    }
                    const uint32_t passes = ReadPasses(bits);
                    while (bits.Bit() != 0)
                        if (++block.lengthBits > 32)
                            return Read::kBad;
                    for (uint32_t left = passes, pass = block.passes; left > 0;) {
                        const uint32_t inSegment = std::min(left, SegmentEnd(pass, blockStyle) - pass);
                        const uint32_t lengthBits = block.lengthBits + FloorLog2(inSegment);
                        if (lengthBits > 32)
                            return Read::kBad;
                        body += bits.Bits(lengthBits);
                        // A segment the code-block had begun goes on; a new
                        // one starts where the last ended.
                        if (pass == 0 || SegmentEnd(pass - 1, blockStyle) == pass)
                            ++work.segments;
                        pass += inSegment;
                        left -= inSegment;
                    }
                    if (block.passes + passes > kMaxPasses)
                        return Read::kBad;
                    block.passes = static_cast<uint16_t>(block.passes + passes);
                    work.passes += passes;
                    work.passSamples += uint64_t(passes) * block.samples;
                }
        }
    }
    bits.Finish();
    if (bits.over)
        return Read::kEnd;
    if (coding.eph)
        bits.Skip(0xFF92, 2);
    if (body > uint64_t(1) << 40)
        return Read::kEnd;
    bits.position += static_cast<std::size_t>(body);
    return bits.over || bits.AtEnd() ? Read::kEnd : Read::kOn;
}

// A packet of the tile: component, resolution, precinct (as the library
// numbers them, across then down), and the layers that follow it.
struct PacketPlace {
    uint32_t component;
    uint32_t resolution;
    uint64_t precinct;
};

// Where the position-driven progressions reach a precinct on one axis of the
// picture grid: its first multiple of the precinct's size on the
// grid, or the tile's start for the first precinct when the tile does not
// start on such a multiple of its resolution's.
int64_t Reached(int64_t tileStart, uint32_t sampling, const Resolution& res, uint32_t precinctExp,
                int64_t resolutionStart, int64_t first, uint64_t index)
{
    const int64_t step = int64_t(sampling) << (precinctExp + res.level);
    if (index > 0)
        return (first + int64_t(index)) * step;
    if (tileStart % step == 0 || ((resolutionStart << res.level) % (int64_t(1) << (precinctExp + res.level))) != 0)
        return tileStart;
    return CeilDiv(tileStart, step) * step;
}

// The library walks the positions of a tile on its grid in 32-bit steps:
// a resolution whose sampling shifted by its level, or by its level and
// precinct size, leaves 31 bits (32 for the shift alone) is never visited,
// and its packets are never read; nor are those of an empty resolution.
bool PositionVisited(uint32_t dx, uint32_t dy, const Resolution& res)
{
    const uint64_t kBits31 = uint64_t(1) << 31, kBits32 = uint64_t(1) << 32;
    if (res.level >= 32 || res.across == 0 || res.down == 0)
        return false;
    if ((uint64_t(dx) << res.level) >= kBits31 || (uint64_t(dy) << res.level) >= kBits31)
        return false;
    const uint32_t rx = res.precinctWidthExp + res.level, ry = res.precinctHeightExp + res.level;
    return rx < 31 && ry < 31 && (uint64_t(dx) << rx) < kBits32 && (uint64_t(dy) << ry) < kBits32;
}

// The step of the walk over one axis: the smallest precinct on the grid of
// the resolutions it takes in, those whose size there fits 32 bits; 0 when
// none does (the library then walks no position).
uint64_t PositionStep(uint32_t sampling, const Resolution& res, uint32_t precinctExp, uint64_t step)
{
    const uint32_t shift = precinctExp + res.level;
    if (shift >= 32 || (uint64_t(sampling) << shift) > 0xFFFFFFFFu)
        return step;
    const uint64_t size = uint64_t(sampling) << shift;
    return step == 0 ? size : std::min(step, size);
}

// The positions the walk visits on one axis from `start` to `end`: the
// start, then every multiple of the step.
uint64_t Positions(int64_t start, int64_t end, uint64_t step)
{
    const int64_t s = int64_t(step);
    return 1 + uint64_t((end - 1) / s - start / s);
}

// Walks one tile's packets in its progression order; false when the file is
// to be refused.
bool WalkTile(const Header& header, const Scope& coding, std::vector<TileComponent>& components,
              const std::vector<uint8_t>& data, int64_t tx0, int64_t ty0, int64_t tx1, int64_t ty1,
              Jpeg2000Work& work, Budget& budget)
{
    const uint32_t count = static_cast<uint32_t>(components.size());
    uint32_t resolutions = 0;
    for (const TileComponent& tc : components)
        resolutions = std::max(resolutions, static_cast<uint32_t>(tc.resolutions.size()));
    std::vector<std::vector<std::vector<std::unique_ptr<Precinct>>>> state(count);
    for (uint32_t c = 0; c < count; ++c) {
        state[c].resize(components[c].resolutions.size());
        for (std::size_t r = 0; r < components[c].resolutions.size(); ++r)
            state[c][r].resize(components[c].resolutions[r].across * components[c].resolutions[r].down);
    }
    BitReader bits(data.data(), data.size());
    auto packet = [&](uint32_t c, uint32_t r, uint64_t k, uint32_t layer) {
        std::unique_ptr<Precinct>& precinct = state[c][r][k];
        const Resolution& res = components[c].resolutions[r];
        if (!precinct)
            precinct = MakePrecinct(res, k % res.across, k / res.across, r == 0);
        const Read read = ReadPacket(*precinct, layer, coding, components[c].style->blockStyle, bits, work);
        if (read == Read::kBad || !budget.Holds())
            return Read::kBad;
        return read;
    };

    if (coding.order == kLrcp || coding.order == kRlcp) {
        const bool layerFirst = coding.order == kLrcp;
        const uint32_t outer = layerFirst ? coding.layers : resolutions;
        const uint32_t inner = layerFirst ? resolutions : coding.layers;
        for (uint32_t i = 0; i < outer; ++i)
            for (uint32_t j = 0; j < inner; ++j) {
                const uint32_t layer = layerFirst ? i : j, r = layerFirst ? j : i;
                for (uint32_t c = 0; c < count; ++c) {
                    if (r >= components[c].resolutions.size())
                        continue;
                    const Resolution& res = components[c].resolutions[r];
                    for (uint64_t k = 0; k < res.across * res.down; ++k) {
                        const Read read = packet(c, r, k, layer);
                        if (read != Read::kOn)
                            return read == Read::kEnd;
                    }
                }
            }
        return true;
    }

    // Position-driven: the library steps over the tile's positions (over
    // each component's in turn in component-first order), and at every one
    // looks at every component and resolution; a precinct's packets come
    // where that walk first reaches it, in the order's nesting, then its
    // layers. The walk's own steps are counted, and the resolutions it never
    // visits are left out.
    const bool componentFirst = coding.order == kCprl;
    uint32_t walked = count; // components the walk gets to
    uint64_t stepX = 0, stepY = 0;
    for (uint32_t c = 0; c < count; ++c) {
        uint64_t componentX = 0, componentY = 0;
        for (const Resolution& res : components[c].resolutions) {
            componentX = PositionStep(header.dx[c], res, res.precinctWidthExp, componentX);
            componentY = PositionStep(header.dy[c], res, res.precinctHeightExp, componentY);
        }
        if (componentFirst) {
            // A component with no step ends the walk there.
            if (componentX == 0 || componentY == 0) {
                walked = c;
                break;
            }
            work.positions += Positions(tx0, tx1, componentX) * Positions(ty0, ty1, componentY) *
                              components[c].resolutions.size();
            continue;
        }
        stepX = componentX == 0 ? stepX : stepX == 0 ? componentX
                                                     : std::min(stepX, componentX);
        stepY = componentY == 0 ? stepY : stepY == 0 ? componentY
                                                     : std::min(stepY, componentY);
    }
    if (!componentFirst) {
        if (stepX == 0 || stepY == 0)
            return true;
        work.positions += Positions(tx0, tx1, stepX) * Positions(ty0, ty1, stepY) * count * resolutions;
    }
    if (!budget.Holds())
        return false;

    using Key = std::tuple<int64_t, int64_t, int64_t, int64_t>;
    std::vector<std::pair<Key, PacketPlace>> places;
    for (uint32_t c = 0; c < walked; ++c) {
        const TileComponent& tc = components[c];
        for (uint32_t r = 0; r < tc.resolutions.size(); ++r) {
            const Resolution& res = tc.resolutions[r];
            if (!PositionVisited(header.dx[c], header.dy[c], res))
                continue;
            for (uint64_t row = 0; row < res.down; ++row) {
                const int64_t y = Reached(ty0, header.dy[c], res, res.precinctHeightExp, res.y0, res.firstRow, row);
                for (uint64_t column = 0; column < res.across; ++column) {
                    const int64_t x =
                        Reached(tx0, header.dx[c], res, res.precinctWidthExp, res.x0, res.firstColumn, column);
                    Key key = coding.order == kRpcl   ? Key{r, y, x, c}
                              : coding.order == kPcrl ? Key{y, x, c, r}
                                                      : Key{c, y, x, r};
                    places.emplace_back(key, PacketPlace{c, r, row * res.across + column});
                }
            }
        }
    }
    std::stable_sort(places.begin(), places.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, place] : places)
        for (uint32_t layer = 0; layer < coding.layers; ++layer) {
            const Read read = packet(place.component, place.resolution, place.precinct, layer);
            if (read != Read::kOn)
                return read == Read::kEnd;
        }
    return true;
}

// A tile's components under the styles that apply to them (a tile's own
// component style, its own style, the main header's component style, the
// main style), laid out on the tile's bounds.
struct TileLayout {
    const Scope* coding = nullptr;
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::vector<TileComponent> components;
};

void LayOutTile(const Header& header, uint64_t t, const Tile& tile, TileLayout& layout)
{
    layout.coding = tile.scope.cod ? &tile.scope : &header.main;
    const uint64_t p = t % header.tilesAcross, q = t / header.tilesAcross;
    layout.x0 = int64_t(std::max(header.tileX0 + p * header.tileWidth, header.x0));
    layout.y0 = int64_t(std::max(header.tileY0 + q * header.tileHeight, header.y0));
    layout.x1 = int64_t(std::min(header.tileX0 + (p + 1) * header.tileWidth, header.x1));
    layout.y1 = int64_t(std::min(header.tileY0 + (q + 1) * header.tileHeight, header.y1));
    layout.components.assign(header.components, TileComponent{});
    for (uint32_t c = 0; c < header.components; ++c) {
        TileComponent& tc = layout.components[c];
        tc.style = tile.scope.coc[c]    ? &tile.scope.component[c]
                   : tile.scope.cod     ? &tile.scope.all
                   : header.main.coc[c] ? &header.main.component[c]
                                        : &header.main.all;
        tc.x0 = CeilDiv(layout.x0, header.dx[c]);
        tc.y0 = CeilDiv(layout.y0, header.dy[c]);
        tc.x1 = CeilDiv(layout.x1, header.dx[c]);
        tc.y1 = CeilDiv(layout.y1, header.dy[c]);
        LayOut(tc);
    }
}

// --- The JP2 header boxes ----------------------------------------------------
//
// After decoding the code stream, a whole decode by the library goes on with
// the JP2 header's colour boxes: it checks the palette, the component
// mapping and the channel definitions against the picture (and fails the
// decode when they do not fit), turns the mapped components into one channel
// for every palette column (up to 255, each written whole at four bytes a
// sample), then reorders the channels as their definitions say; it tags the
// colour space and hands over the colour profile it read with the header
// (neither converts a sample; nor does it up-sample sub-sampled components).
// The reader asks the library to skip those steps and does them itself: the
// same checks here, before anything is decoded, and in the pixel conversion
// only the one or three channels the picture shows, each a lookup a pixel.
// What is left of the header's cost is the boxes themselves: the library
// keeps a copy of each and of the colour profile, and the palette at four
// bytes a value (as does the reader), counted as memory.

struct ComponentMapping {
    uint16_t component = 0;
    uint8_t type = 0;   // 0 the component itself, 1 through the palette
    uint8_t column = 0; // the palette column
};

struct ChannelDefinition {
    uint16_t channel = 0;
    uint16_t type = 0;
    uint16_t association = 0;
};

struct ColourBoxes {
    bool palette = false;
    uint32_t entries = 0, columns = 0;
    std::vector<uint32_t> values; // entries x columns
    bool mapping = false;
    std::vector<ComponentMapping> map;
    bool definitions = false;
    std::vector<ChannelDefinition> definition;
    uint64_t boxBytes = 0; // of the boxes in the JP2 header the library reads
};

constexpr uint32_t kIhdr = 0x69686472; // "ihdr"
constexpr uint32_t kPclr = 0x70636C72; // "pclr"
constexpr uint32_t kCmap = 0x636D6170; // "cmap"
constexpr uint32_t kCdef = 0x63646566; // "cdef"
constexpr uint32_t kColr = 0x636F6C72; // "colr"
constexpr uint32_t kBpcc = 0x62706363; // "bpcc"
constexpr uint32_t kJp2h = 0x6A703268; // "jp2h"
constexpr uint32_t kJp2c = 0x6A703263; // "jp2c"

bool ImageHeaderBox(uint32_t type)
{
    return type == kIhdr || type == kColr || type == kBpcc || type == kPclr || type == kCmap || type == kCdef;
}

// One box of the JP2 header (within the header box, or one the library
// reads though it stands after it); false where the library's reading of
// the header fails.
bool ReadImageHeaderBox(uint32_t type, const uint8_t* body, std::size_t size, ColourBoxes& boxes)
{
    boxes.boxBytes += size;
    if (type == kPclr) {
        if (boxes.palette || size < 3)
            return false;
        boxes.entries = BigEndian(body, 2);
        boxes.columns = body[2];
        if (boxes.entries == 0 || boxes.entries > 1024 || boxes.columns == 0 || size < 3 + boxes.columns)
            return false;
        boxes.palette = true;
        // Each column's values take as many bytes as its depth needs, at
        // most four.
        std::vector<uint32_t> bytes(boxes.columns);
        for (uint32_t i = 0; i < boxes.columns; ++i)
            bytes[i] = std::min<uint32_t>(((body[3 + i] & 0x7Fu) + 1 + 7) >> 3, 4);
        uint64_t rowBytes = 0;
        for (const uint32_t count : bytes)
            rowBytes += count;
        std::size_t at = 3 + boxes.columns;
        if (rowBytes * boxes.entries > size - at)
            return false;
        boxes.values.resize(std::size_t(boxes.entries) * boxes.columns);
        for (std::size_t k = 0; k < boxes.values.size(); ++k) {
            const uint32_t count = bytes[k % boxes.columns];
            boxes.values[k] = BigEndian(body + at, int(count));
            at += count;
        }
        return true;
    }
    if (type == kCmap) {
        // After the palette, once, a mapping for each of its columns.
        if (!boxes.palette || boxes.mapping || size < std::size_t(boxes.columns) * 4)
            return false;
        boxes.mapping = true;
        boxes.map.resize(boxes.columns);
        for (uint32_t i = 0; i < boxes.columns; ++i)
            boxes.map[i] = {uint16_t(BigEndian(body + 4 * i, 2)), body[4 * i + 2], body[4 * i + 3]};
        return true;
    }
    if (type == kCdef) {
        if (boxes.definitions || size < 2)
            return false;
        const uint32_t count = BigEndian(body, 2);
        if (count == 0 || size < 2 + 6 * std::size_t(count))
            return false;
        boxes.definitions = true;
        boxes.definition.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* entry = body + 2 + 6 * i;
            boxes.definition[i] = {uint16_t(BigEndian(entry, 2)), uint16_t(BigEndian(entry + 2, 2)),
                                   uint16_t(BigEndian(entry + 4, 2))};
        }
    }
    return true;
}

// The boxes inside the JP2 header box, as the library walks them; false
// where it fails.
bool ReadJp2Header(const uint8_t* body, std::size_t size, ColourBoxes& boxes)
{
    bool imageHeader = false;
    while (size > 0) {
        if (size < 8)
            return false;
        uint64_t length = BigEndian(body, 4);
        const uint32_t type = BigEndian(body + 4, 4);
        std::size_t header = 8;
        if (length == 1) {
            if (size < 16 || BigEndian(body + 8, 4) != 0)
                return false;
            length = BigEndian(body + 12, 4);
            header = 16;
        }
        if (length == 0 || length < header || length > size)
            return false;
        if (ImageHeaderBox(type) &&
            !ReadImageHeaderBox(type, body + header, static_cast<std::size_t>(length) - header, boxes))
            return false;
        imageHeader = imageHeader || type == kIhdr;
        body += length;
        size -= static_cast<std::size_t>(length);
    }
    return imageHeader;
}

// The channels the library's whole decode makes of the components, and the
// components the shown ones come from; false where the library fails the
// whole decode (a palette mapping or channel definitions that do not fit
// the picture). A channel that takes a component's own samples beside the
// palette's shows that component (the library's whole decode copies as
// many samples as the first channel has, past the component's end or
// short of it where the two differ in size).
bool PlanChannels(ColourBoxes& boxes, const Header& header, bool transform, Jpeg2000Work& work)
{
    const uint32_t components = header.components;
    // A palette without its component mapping is dropped.
    const bool palette = boxes.palette && boxes.mapping;
    const uint32_t count = palette ? boxes.columns : components;
    if (boxes.definitions) {
        // Every definition names a channel there is, and every channel has
        // one.
        std::vector<bool> defined(count, false);
        for (const ChannelDefinition& d : boxes.definition) {
            if (d.channel >= count)
                return false;
            if (d.association != 65535 && d.association > 0 && uint32_t(d.association - 1) >= count)
                return false;
            defined[d.channel] = true;
        }
        if (std::find(defined.begin(), defined.end(), false) != defined.end())
            return false;
    }
    std::vector<ComponentMapping>& map = boxes.map;
    if (palette) {
        bool sane = true;
        std::vector<bool> used(count, false);
        for (uint32_t i = 0; i < count; ++i) {
            const ComponentMapping& m = map[i];
            if (m.component >= components)
                sane = false;
            if (m.type > 1 || m.column >= count || (used[m.column] && m.type == 1) || (m.type == 0 && m.column != 0) ||
                (m.type == 1 && m.column != i))
                sane = false;
            else
                used[m.column] = true;
        }
        for (uint32_t i = 0; i < count; ++i)
            if (!used[i] && map[i].type != 0)
                sane = false;
        // With one component, a mapping that leaves a column out is taken as
        // every column of the palette over it.
        if (sane && components == 1 && std::find(used.begin(), used.end(), false) != used.end())
            for (uint32_t i = 0; i < count; ++i)
                map[i] = {map[i].component, 1, uint8_t(i)};
        if (!sane)
            return false;
    }
    // The channel definitions swap a colour channel with the one it is
    // associated with, in their order; a swap renames the channels the
    // definitions after it name.
    std::vector<uint32_t> order(count), current(count), named(count);
    for (uint32_t i = 0; i < count; ++i)
        order[i] = current[i] = named[i] = i;
    for (const ChannelDefinition& d : boxes.definition) {
        const uint32_t channel = current[d.channel];
        if (d.association == 0 || d.association == 65535)
            continue;
        const uint32_t associated = d.association - 1u;
        if (channel == associated || d.type != 0)
            continue;
        std::swap(order[channel], order[associated]);
        const uint32_t a = named[channel], b = named[associated];
        current[a] = associated;
        current[b] = channel;
        named[associated] = a;
        named[channel] = b;
    }
    Jpeg2000Channels& channels = work.channels;
    channels.count = count;
    channels.shown = count == 3 ? 3 : 1;
    work.decodedMask = 0;
    for (uint32_t k = 0; k < channels.shown; ++k) {
        const uint32_t channel = order[k];
        channels.source[k] = palette ? map[channel].component : channel;
        channels.column[k] = palette && map[channel].type == 1 ? int32_t(map[channel].column) : -1;
        work.decodedMask |= 1u << channels.source[k];
    }
    if (palette) {
        channels.columns = boxes.columns;
        channels.entries = boxes.entries;
        channels.palette = std::move(boxes.values);
    }
    // The component transform is applied only when the whole picture is
    // decoded.
    if (transform && components >= 3 && (work.decodedMask & 7) != 0)
        work.decodedMask = (1u << components) - 1;
    work.headerBytes = 2 * boxes.boxBytes + 8 * uint64_t(boxes.entries) * boxes.columns;
    return true;
}

// Measures the code stream of `size` bytes in a file whose first `given`
// bytes the library is given, and may cost what those bytes may.
bool Measure(const uint8_t* stream, std::size_t size, uint64_t given, ColourBoxes& boxes, Jpeg2000Work& work)
{
    Header header;
    if (!ReadHeader(stream, size, header))
        return false;
    Budget budget(work, given);
    // Only the components the shown channels come from are decoded (with
    // the first three when the component transform makes one of those).
    bool transform = header.main.transform;
    for (const auto& [t, tile] : header.tiles)
        transform = transform || tile.scope.transform;
    work.components = header.components;
    if (!PlanChannels(boxes, header, transform, work))
        return false;
    work.pixels = (header.x1 - header.x0) * (header.y1 - header.y0);
    const Tile none;
    const uint64_t tiles = header.tilesAcross * header.tilesDown;
    work.tiles = tiles;
    TileLayout layout;

    // First what the headers make the library lay out, in every tile.
    for (uint64_t t = 0; t < tiles; ++t) {
        const auto found = header.tiles.find(t);
        LayOutTile(header, t, found == header.tiles.end() ? none : found->second, layout);
        for (uint32_t c = 0; c < header.components; ++c) {
            const TileComponent& tc = layout.components[c];
            for (const Resolution& res : tc.resolutions) {
                work.precincts += res.across * res.down;
                work.packets += res.across * res.down * layout.coding->layers;
                work.codeBlocks += CodeBlocks(res);
            }
            if ((work.decodedMask >> c & 1) != 0)
                work.samples += uint64_t(tc.x1 - tc.x0) * uint64_t(tc.y1 - tc.y0);
            // Every packet takes a byte at least: no more than the bytes.
            // The sides are at most kMaxImageSide and a style has at most
            // 65535 layers, so no product here passes 2^47, and the sums
            // stop as soon as one passes its bound.
            if (work.packets > size || !budget.Holds())
                return false;
        }
    }

    // Then the packets of every tile that has data, as the library reads
    // them.
    work.packetsWalked = true;
    std::vector<uint8_t> data;
    for (const auto& [t, tile] : header.tiles) {
        LayOutTile(header, t, tile, layout);
        bool regular = !header.main.irregular && !tile.scope.irregular;
        // The walk over positions is followed on grids of powers of two.
        if (layout.coding->order != kLrcp && layout.coding->order != kRlcp)
            for (uint32_t c = 0; c < header.components; ++c)
                if (!PowerOfTwo(header.dx[c]) || !PowerOfTwo(header.dy[c]))
                    regular = false;
        if (!regular) {
            // Not walked: every code-block as if it claimed the most passes,
            // in every packet.
            work.packetsWalked = false;
            for (const TileComponent& tc : layout.components) {
                work.passSamples += uint64_t(tc.x1 - tc.x0) * uint64_t(tc.y1 - tc.y0) * kMaxPasses;
                uint64_t segments = 0;
                for (uint32_t pass = 0; pass < kMaxPasses; pass = SegmentEnd(pass, tc.style->blockStyle))
                    ++segments;
                for (const Resolution& res : tc.resolutions) {
                    work.includedBlocks += CodeBlocks(res);
                    work.visits += CodeBlocks(res) * layout.coding->layers;
                    work.passes += CodeBlocks(res) * kMaxPasses;
                    // Each layer may end a segment early and start another.
                    work.segments += CodeBlocks(res) * std::min<uint64_t>(kMaxPasses, segments + layout.coding->layers - 1);
                }
            }
            if (!budget.Holds())
                return false;
            continue;
        }
        data.clear();
        for (const auto& [begin, end] : tile.parts)
            data.insert(data.end(), stream + begin, stream + end);
        if (!WalkTile(header, *layout.coding, layout.components, data, layout.x0, layout.y0, layout.x1, layout.y1,
                      work, budget))
            return false;
    }
    return budget.Holds();
}

} // namespace
} // namespace Jpeg2000Bounds

bool MeasureJpeg2000Work(const uint8_t* file, std::size_t size, Jpeg2000Work& work)
{
    // The boxes of the file, up to the code stream: the JP2 header box, and
    // after it any box of its kind the library reads where it stands.
    using namespace Jpeg2000Bounds;
    work = Jpeg2000Work{};
    ColourBoxes boxes;
    bool headerRead = false;
    std::size_t at = 0;
    while (at + 8 <= size) {
        uint64_t length = BigEndian(file + at, 4);
        const uint32_t type = BigEndian(file + at + 4, 4);
        std::size_t header = 8;
        if (length == 1) {
            if (at + 16 > size)
                return false;
            length = uint64_t(BigEndian(file + at + 8, 4)) << 32 | BigEndian(file + at + 12, 4);
            header = 16;
        } else if (length == 0) {
            length = size - at;
        }
        if (length < header || length > size - at)
            return false;
        if (type == kJp2c) { // the code stream
            // The library reads the boxes up to the code stream, then the
            // code stream for as long as its bytes last: it is given the
            // file up to the box's end, and nothing after it.
            work.libraryBytes = at + static_cast<std::size_t>(length);
            return headerRead && Measure(file + at + header, static_cast<std::size_t>(length) - header,
                                         work.libraryBytes, boxes, work);
        }
        const uint8_t* body = file + at + header;
        const std::size_t bodySize = static_cast<std::size_t>(length) - header;
        if (type == kJp2h) {
            if (!ReadJp2Header(body, bodySize, boxes))
                return false;
            headerRead = true;
        } else if (headerRead && ImageHeaderBox(type) && !ReadImageHeaderBox(type, body, bodySize, boxes)) {
            return false;
        }
        at += static_cast<std::size_t>(length);
    }
    return false;
}

} // namespace CBitmapIO
