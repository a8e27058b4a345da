#pragma once
// A small writer of JP2 files whose code stream headers say what a test
// chooses (sizes, tiles, layers, decomposition levels, code-block and
// precinct sizes, a tile's own coding style) followed by a chosen number of
// packet bytes, all zero: every packet there is empty. The pictures decode
// to a flat grey; what a test looks at is what the headers make a decoder
// prepare. Optionally the first layer's packets come first and claim a
// number of coding passes for every code-block, each with no data: a few
// header bits that ask a decoder for the work of the passes.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace jp2test {

struct CodingStyle {
    // The progression order: 0 layer-resolution-component-position, 1
    // resolution-layer-component-position, 2 resolution-position-component-
    // layer, 3 position-component-resolution-layer, 4 component-position-
    // resolution-layer.
    uint8_t order = 0;
    uint16_t layers = 1;
    uint8_t levels = 5;         // decomposition levels; levels + 1 resolutions
    uint8_t blockWidthExp = 6;  // code-block width 2^exp
    uint8_t blockHeightExp = 6; // code-block height 2^exp
    uint8_t blockStyle = 0;     // the code-block style's bits
    bool transform = false;     // the component transform (a COD's only)
    // Precinct size exponents per resolution (x, then y), lowest first; empty
    // for the largest precincts (the marker then carries none).
    std::vector<std::pair<uint8_t, uint8_t>> precincts;
    // The smallest precincts the format allows at every resolution.
    static std::vector<std::pair<uint8_t, uint8_t>> Smallest(uint8_t levels)
    {
        std::vector<std::pair<uint8_t, uint8_t>> sizes(std::size_t(levels) + 1, {1, 1});
        sizes[0] = {0, 0};
        return sizes;
    }
};

struct Jp2Picture {
    uint32_t width = 16;
    uint32_t height = 16;
    uint16_t components = 1;
    uint32_t tileSide = 0; // 0: one tile
    CodingStyle style;
    // A coding style of the first tile's own, and one for component 0 alone
    // (in the main header, and in the first tile's header).
    bool tileStyle = false;
    CodingStyle tile;
    bool mainComponentStyle = false;
    CodingStyle mainComponent;
    bool tileComponentStyle = false;
    CodingStyle tileComponent;
    std::size_t packetBytes = 16; // zero bytes of each tile's data
    // When set, each tile's data starts with the first layer's packets (one
    // precinct a resolution, layer-resolution-component order), in which
    // every code-block is included with this many coding passes and
    // `claimedBytes` bytes of 0x55; the zero bytes above follow them.
    uint8_t claimedPasses = 0;
    uint8_t claimedBytes = 0;
    // Without claimed passes: each tile's data starts with the packets of
    // every layer, each present but including no code-block (a bit for each
    // sub-band's inclusion tree), which make a decoder visit every
    // code-block of the precinct in every layer for about a byte a packet.
    bool visitingPackets = false;
    // No quantisation: each sub-band's exponent (0: 8 for the lowest
    // resolution, 10 for the others) and the guard bits; together they set
    // how many bit-planes, and so passes, a code-block may have.
    uint8_t exponent = 0;
    uint8_t guardBits = 2;
    // Every component sampled every `sampling` pixels across and down.
    uint8_t sampling = 1;
    // Each tile in two tile-parts: the first, inside the code stream box,
    // with no data, and the second, with all of it, after the box's end
    // (a decoder that reads on past the box finds it there).
    bool dataAfterBox = false;
};

// Whether a decoder stepping over a tile's positions in 32 bits visits a
// resolution at `level` decomposition levels below full size with precincts
// of 2^`precinctExp` samples, its component sampled every `sampling`
// pixels: the position-driven orders never read the packets of one whose
// precinct exponent and level reach 31, or whose precinct on the picture's
// grid does not fit 32 bits.
inline bool VisitedOnPositions(uint32_t level, uint32_t precinctExp, uint32_t sampling)
{
    return level + precinctExp < 31 && (uint64_t(sampling) << (level + precinctExp)) < (uint64_t(1) << 32) &&
           (uint64_t(sampling) << level) < (uint64_t(1) << 31);
}

inline void Put16(std::string& out, uint32_t v)
{
    out += char(v >> 8);
    out += char(v);
}

inline void Put32(std::string& out, uint32_t v)
{
    Put16(out, v >> 16);
    Put16(out, v & 0xFFFF);
}

// The body of a COD (with the progression, layers and transform) or of a
// COC (`component` set), without the marker.
inline std::string StyleSegment(uint16_t marker, const CodingStyle& style, int component = -1)
{
    std::string body;
    if (component >= 0)
        body += char(component);
    body += char(style.precincts.empty() ? 0 : 1);
    if (component < 0) {
        body += char(style.order);
        Put16(body, style.layers);
        body += char(style.transform ? 1 : 0);
    }
    body += char(style.levels);
    body += char(style.blockWidthExp - 2);
    body += char(style.blockHeightExp - 2);
    body += char(style.blockStyle);
    body += char(1); // reversible 5-3 filter
    for (const auto& [x, y] : style.precincts)
        body += char(x | y << 4);
    std::string segment;
    Put16(segment, marker);
    Put16(segment, uint32_t(body.size() + 2));
    return segment + body;
}

// Packet header bits, a zero bit stuffed after every 0xFF byte.
class PacketBits {
public:
    void Put(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            byte = byte << 1 | ((value >> i) & 1);
            if (++filled == room)
                Flush();
        }
    }
    // Pads the header to a byte; one after 0xFF is part of it.
    std::string Finish()
    {
        if (filled > 0) {
            byte <<= room - filled;
            Flush();
        }
        if (!bytes.empty() && uint8_t(bytes.back()) == 0xFF)
            bytes += char(0);
        std::string done;
        done.swap(bytes);
        room = 8;
        return done;
    }

private:
    void Flush()
    {
        bytes += char(byte);
        room = uint8_t(byte) == 0xFF ? 7 : 8;
        byte = 0;
        filled = 0;
    }
    std::string bytes;
    uint32_t byte = 0;
    int filled = 0;
    int room = 8;
};

// A tag tree whose every node holds 0, coded leaf by leaf with threshold 1:
// a node says 1 the first time a leaf below it is coded.
class ZeroTagTree {
public:
    ZeroTagTree(uint64_t width, uint64_t height)
    {
        do {
            widths.push_back(width);
            known.emplace_back(width * height, false);
            width = (width + 1) / 2;
            height = (height + 1) / 2;
        } while (known.back().size() > 1);
    }
    void Code(uint64_t x, uint64_t y, PacketBits& bits)
    {
        std::vector<uint64_t> path;
        for (std::size_t level = 0; level < widths.size(); ++level, x /= 2, y /= 2)
            path.push_back(y * widths[level] + x);
        for (std::size_t level = widths.size(); level-- > 0;)
            if (!known[level][path[level]]) {
                known[level][path[level]] = true;
                bits.Put(1, 1);
            }
    }

private:
    std::vector<uint64_t> widths;
    std::vector<std::vector<bool>> known;
};

// The number of coding passes (1 to 164) as a packet header codes it.
inline void PutPasses(PacketBits& bits, uint32_t passes)
{
    if (passes == 1)
        bits.Put(0, 1);
    else if (passes == 2)
        bits.Put(2, 2);
    else if (passes <= 5)
        bits.Put(0xC | (passes - 3), 4);
    else if (passes <= 36)
        bits.Put(0xF << 5 | (passes - 6), 9);
    else
        bits.Put(0x1FF << 7 | (passes - 37), 16);
}

inline uint32_t FloorLog2(uint32_t v)
{
    uint32_t log = 0;
    while (v >>= 1)
        ++log;
    return log;
}

// The pass after which the codeword segment holding pass `pass` (from 0)
// ends: each pass when every pass is terminated (style bit 0x04); with the
// bypass (0x01) the first ten, then two raw passes and one coded pass
// each; otherwise never.
inline uint32_t SegmentEnd(uint32_t pass, uint8_t blockStyle)
{
    if ((blockStyle & 4) != 0)
        return pass + 1;
    if ((blockStyle & 1) != 0)
        return pass < 10 ? 10 : (pass - 10) % 3 == 0 ? pass + 2
                                                     : pass + 1;
    return 0xFFFFFFFFu;
}

// The packets of a tile (its bounds on the components' grid, one precinct
// a resolution) that `claimedPasses` or
// `visitingPackets` ask for.
inline std::string CraftedPackets(const Jp2Picture& p, uint64_t x0, uint64_t y0, uint64_t x1, uint64_t y1)
{
    auto ceilShift = [](uint64_t v, uint32_t s) { return (v + (uint64_t(1) << s) - 1) >> s; };
    std::string out, body;
    PacketBits bits;
    uint32_t maxLevels = 0;
    for (uint16_t c = 0; c < p.components; ++c) {
        const CodingStyle& s = c == 0 && p.mainComponentStyle ? p.mainComponent : p.style;
        maxLevels = s.levels > maxLevels ? s.levels : maxLevels;
    }
    const uint32_t layers = p.claimedPasses != 0 ? 1 : p.style.layers;
    // One precinct a resolution: the resolution-first orders take the
    // resolutions outermost, the others the components; the position-driven
    // ones leave out the resolutions they never visit.
    const bool componentsOuter = p.style.order >= 3;
    const bool positions = p.style.order >= 2;
    const uint32_t outer = componentsOuter ? p.components : maxLevels + 1;
    const uint32_t inner = componentsOuter ? maxLevels + 1 : p.components;
    for (uint32_t layer = 0; layer < layers; ++layer)
        for (uint32_t i = 0; i < outer; ++i)
            for (uint32_t j = 0; j < inner; ++j) {
                const uint32_t r = componentsOuter ? j : i, c = componentsOuter ? i : j;
                const CodingStyle& s = c == 0 && p.mainComponentStyle ? p.mainComponent : p.style;
                if (r > s.levels)
                    continue;
                const uint32_t level = s.levels - r;
                const uint32_t precinctExp =
                    s.precincts.empty() ? 15 : std::max(s.precincts[r].first, s.precincts[r].second);
                if (positions && !VisitedOnPositions(level, precinctExp, p.sampling))
                    continue;
                bits.Put(1, 1); // not empty
                for (uint32_t band = r == 0 ? 0 : 1; band <= (r == 0 ? 0u : 3u); ++band) {
                    const uint64_t xo = r == 0 ? 0 : band & 1, yo = r == 0 ? 0 : band >> 1;
                    const uint32_t shift = r == 0 ? level : level + 1;
                    const uint64_t bx0 = ceilShift(x0 >= (xo << level) ? x0 - (xo << level) : 0, shift);
                    const uint64_t by0 = ceilShift(y0 >= (yo << level) ? y0 - (yo << level) : 0, shift);
                    const uint64_t bx1 = ceilShift(x1 - (xo << level), shift);
                    const uint64_t by1 = ceilShift(y1 - (yo << level), shift);
                    if (bx0 >= bx1 || by0 >= by1)
                        continue;
                    const uint64_t across = ceilShift(bx1, s.blockWidthExp) - (bx0 >> s.blockWidthExp);
                    const uint64_t down = ceilShift(by1, s.blockHeightExp) - (by0 >> s.blockHeightExp);
                    if (p.claimedPasses == 0) {
                        bits.Put(0, 1); // the inclusion tree's root: not yet
                        continue;
                    }
                    ZeroTagTree inclusion(across, down), zeroPlanes(across, down);
                    for (uint64_t y = 0; y < down; ++y)
                        for (uint64_t x = 0; x < across; ++x) {
                            inclusion.Code(x, y, bits);
                            zeroPlanes.Code(x, y, bits);
                            PutPasses(bits, p.claimedPasses);
                            bits.Put(0, 1); // the length field keeps 3 bits
                            if ((s.blockStyle & 0x40) != 0) {
                                // High-throughput: the first pass's segment
                                // (a cleanup pass whose last two bytes say
                                // its suffix is 2 bytes long), then one of
                                // no bytes for the rest.
                                bits.Put(2, 3);
                                if (p.claimedPasses > 1)
                                    bits.Put(0, 3 + int(FloorLog2(p.claimedPasses - 1u)));
                                body += std::string("\x02\x00", 2);
                                continue;
                            }
                            // A length for each codeword segment: one for
                            // all the passes, or as the terminating and
                            // bypass styles split them.
                            for (uint32_t pass = 0; pass < p.claimedPasses;) {
                                const uint32_t end = SegmentEnd(pass, s.blockStyle);
                                const uint32_t inSegment = std::min<uint32_t>(end, p.claimedPasses) - pass;
                                bits.Put(p.claimedBytes, 3 + int(FloorLog2(inSegment)));
                                body += std::string(p.claimedBytes, '\x55');
                                pass += inSegment;
                            }
                        }
                }
                out += bits.Finish() + body;
                body.clear();
            }
    return out;
}

inline std::string Jp2File(const Jp2Picture& p)
{
    std::string stream;
    Put16(stream, 0xFF4F);
    Put16(stream, 0xFF51);
    Put16(stream, 38u + 3u * p.components);
    Put16(stream, 0);
    Put32(stream, p.width);
    Put32(stream, p.height);
    Put32(stream, 0);
    Put32(stream, 0);
    const uint32_t tileWidth = p.tileSide ? p.tileSide : p.width;
    const uint32_t tileHeight = p.tileSide ? p.tileSide : p.height;
    Put32(stream, tileWidth);
    Put32(stream, tileHeight);
    Put32(stream, 0);
    Put32(stream, 0);
    Put16(stream, p.components);
    for (uint16_t c = 0; c < p.components; ++c) {
        stream += char(7); // 8 bits, unsigned
        stream += char(p.sampling);
        stream += char(p.sampling);
    }
    stream += StyleSegment(0xFF52, p.style);
    if (p.mainComponentStyle)
        stream += StyleSegment(0xFF53, p.mainComponent, 0);
    // No quantisation: one exponent a sub-band, for the most levels used.
    uint8_t levels = p.style.levels;
    for (const CodingStyle* s : {&p.tile, &p.mainComponent, &p.tileComponent})
        levels = s->levels > levels ? s->levels : levels;
    Put16(stream, 0xFF5C);
    Put16(stream, 3u + 3u * levels + 1u);
    stream += char(p.guardBits << 5);
    for (uint32_t band = 0; band < 3u * levels + 1u; ++band)
        stream += char((p.exponent ? p.exponent : band == 0 ? 8
                                                            : 10)
                       << 3);
    const uint64_t tilesAcross = (uint64_t(p.width) + tileWidth - 1) / tileWidth;
    const uint64_t tilesDown = (uint64_t(p.height) + tileHeight - 1) / tileHeight;
    std::string afterBox;
    for (uint64_t t = 0; t < tilesAcross * tilesDown; ++t) {
        std::string header;
        if (t == 0 && p.tileStyle)
            header += StyleSegment(0xFF52, p.tile);
        if (t == 0 && p.tileComponentStyle)
            header += StyleSegment(0xFF53, p.tileComponent, 0);
        std::string data;
        if (p.claimedPasses != 0 || p.visitingPackets) {
            const uint64_t tx = t % tilesAcross, ty = t / tilesAcross;
            // The tile on the components' grid.
            auto grid = [&](uint64_t v) { return (v + p.sampling - 1) / p.sampling; };
            data = CraftedPackets(p, grid(tx * tileWidth), grid(ty * tileHeight),
                                  grid(std::min<uint64_t>((tx + 1) * tileWidth, p.width)),
                                  grid(std::min<uint64_t>((ty + 1) * tileHeight, p.height)));
        }
        data += std::string(p.packetBytes, '\0');
        const std::string inBox = p.dataAfterBox ? std::string() : data;
        Put16(stream, 0xFF90);
        Put16(stream, 10);
        Put16(stream, uint32_t(t));
        Put32(stream, uint32_t(12 + header.size() + 2 + inBox.size()));
        stream += char(0);
        stream += char(p.dataAfterBox ? 2 : 1);
        stream += header;
        Put16(stream, 0xFF93);
        stream += inBox;
        if (p.dataAfterBox) {
            Put16(afterBox, 0xFF90);
            Put16(afterBox, 10);
            Put16(afterBox, uint32_t(t));
            Put32(afterBox, uint32_t(12 + 2 + data.size()));
            afterBox += char(1);
            afterBox += char(2);
            Put16(afterBox, 0xFF93);
            afterBox += data;
        }
    }
    Put16(p.dataAfterBox ? afterBox : stream, 0xFFD9);

    std::string file;
    Put32(file, 12);
    file += "jP  \r\n\x87\n";
    Put32(file, 20);
    file += "ftypjp2 ";
    Put32(file, 0);
    file += "jp2 ";
    Put32(file, 8 + 22 + 15);
    file += "jp2h";
    Put32(file, 22);
    file += "ihdr";
    Put32(file, p.height);
    Put32(file, p.width);
    Put16(file, p.components);
    file += char(7);
    file += char(7);
    file += char(0);
    file += char(0);
    Put32(file, 15);
    file += "colr";
    file += char(1);
    file += char(0);
    file += char(0);
    Put32(file, p.components >= 3 ? 16 : 17);
    Put32(file, uint32_t(8 + stream.size()));
    file += "jp2c";
    return file + stream + afterBox;
}

// --- JP2 header boxes ---------------------------------------------------------

// A box of `type` holding `body`.
inline std::string Box(const char* type, const std::string& body)
{
    std::string box;
    Put32(box, uint32_t(8 + body.size()));
    box.append(type, 4);
    return box + body;
}

// The file with `inside` added at the end of its JP2 header box and `after`
// standing right after that box; empty when the file has none.
inline std::string WithHeaderBoxes(const std::string& file, const std::string& inside, const std::string& after = {})
{
    std::size_t at = 0;
    while (at + 8 <= file.size()) {
        uint32_t length = 0;
        for (int k = 0; k < 4; ++k)
            length = length << 8 | uint8_t(file[at + k]);
        if (length < 8)
            return {};
        if (file.compare(at + 4, 4, "jp2h") == 0) {
            std::string out = file.substr(0, at);
            Put32(out, uint32_t(length + inside.size()));
            return out + file.substr(at + 4, length - 4) + inside + after + file.substr(at + length);
        }
        at += length;
    }
    return {};
}

// A palette of `rows` (each as many values as there are columns), every
// column `depth` bits deep, unsigned.
inline std::string PaletteBox(const std::vector<std::vector<uint32_t>>& rows, uint8_t depth = 8)
{
    std::string body;
    Put16(body, uint32_t(rows.size()));
    const uint32_t columns = rows.empty() ? 0 : uint32_t(rows[0].size());
    body += char(columns);
    for (uint32_t i = 0; i < columns; ++i)
        body += char(depth - 1);
    const int bytes = std::min((depth + 7) / 8, 4);
    for (const auto& row : rows)
        for (const uint32_t v : row)
            for (int b = bytes - 1; b >= 0; --b)
                body += char(v >> (8 * b));
    return Box("pclr", body);
}

// The component mapping: for each palette column, the component it comes
// from, how (0 the component itself, 1 through the palette) and the column.
struct Mapping {
    uint16_t component;
    uint8_t type;
    uint8_t column;
};

inline std::string MappingBox(const std::vector<Mapping>& map)
{
    std::string body;
    for (const Mapping& m : map) {
        Put16(body, m.component);
        body += char(m.type);
        body += char(m.column);
    }
    return Box("cmap", body);
}

// The channel definitions: each channel's type (0 colour, 1 opacity) and the
// colour it is associated with (from 1; 0 the whole picture, 65535 none).
struct Definition {
    uint16_t channel, type, association;
};

inline std::string DefinitionBox(const std::vector<Definition>& definitions)
{
    std::string body;
    Put16(body, uint32_t(definitions.size()));
    for (const Definition& d : definitions) {
        Put16(body, d.channel);
        Put16(body, d.type);
        Put16(body, d.association);
    }
    return Box("cdef", body);
}

} // namespace jp2test
