#pragma once
// A small writer of JP2 files whose code stream headers say what a test
// chooses (sizes, tiles, layers, decomposition levels, code-block and
// precinct sizes, a tile's own coding style) followed by a chosen number of
// packet bytes, all zero: every packet there is empty. The pictures decode
// to a flat grey; what a test looks at is what the headers make a decoder
// prepare.
#include <cstdint>
#include <string>
#include <vector>

namespace jp2test {

struct CodingStyle {
    uint16_t layers = 1;
    uint8_t levels = 5;         // decomposition levels; levels + 1 resolutions
    uint8_t blockWidthExp = 6;  // code-block width 2^exp
    uint8_t blockHeightExp = 6; // code-block height 2^exp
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
};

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
        body += char(0); // layer, resolution, component, position
        Put16(body, style.layers);
        body += char(0); // no component transform
    }
    body += char(style.levels);
    body += char(style.blockWidthExp - 2);
    body += char(style.blockHeightExp - 2);
    body += char(0); // code-block style
    body += char(1); // reversible 5-3 filter
    for (const auto& [x, y] : style.precincts)
        body += char(x | y << 4);
    std::string segment;
    Put16(segment, marker);
    Put16(segment, uint32_t(body.size() + 2));
    return segment + body;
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
        stream += char(1);
        stream += char(1);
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
    stream += char(0x40); // two guard bits
    for (uint32_t band = 0; band < 3u * levels + 1u; ++band)
        stream += char((band == 0 ? 8 : 10) << 3);
    const uint64_t tilesAcross = (uint64_t(p.width) + tileWidth - 1) / tileWidth;
    const uint64_t tilesDown = (uint64_t(p.height) + tileHeight - 1) / tileHeight;
    for (uint64_t t = 0; t < tilesAcross * tilesDown; ++t) {
        std::string header;
        if (t == 0 && p.tileStyle)
            header += StyleSegment(0xFF52, p.tile);
        if (t == 0 && p.tileComponentStyle)
            header += StyleSegment(0xFF53, p.tileComponent, 0);
        Put16(stream, 0xFF90);
        Put16(stream, 10);
        Put16(stream, uint32_t(t));
        Put32(stream, uint32_t(12 + header.size() + 2 + p.packetBytes));
        stream += char(0);
        stream += char(1);
        stream += header;
        Put16(stream, 0xFF93);
        stream += std::string(p.packetBytes, '\0');
    }
    Put16(stream, 0xFFD9);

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
    return file + stream;
}

} // namespace jp2test
