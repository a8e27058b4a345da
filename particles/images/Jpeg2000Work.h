#pragma once
// What decoding a JP2 file costs the JPEG 2000 library, read from the code
// stream's headers and packet headers before the library lays anything out,
// and the most a file of a given size is allowed to cost.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace CBitmapIO {

// How the picture's channels come from the decoded components, as the
// library's whole decode makes them after the code stream: a palette (with
// its component mapping) turns components into channels, the channel
// definitions reorder them. The picture shows three channels as red, green
// and blue, any other count as grey from the first.
struct Jpeg2000Channels {
    uint32_t count = 0;      // the channels the whole decode makes
    uint32_t shown = 0;      // 3, or 1 (grey)
    uint32_t source[3] = {}; // the code stream component each shown channel comes from
    int32_t column[3] = {};  // its palette column, or -1 for the component's own samples
    // The palette: `entries` rows of `columns` values.
    uint32_t columns = 0;
    uint32_t entries = 0;
    std::vector<uint32_t> palette;
};

struct Jpeg2000Work {
    // The code stream components the library decodes (one bit each): those
    // the shown channels come from, or all of them when the component
    // transform makes one of those (the library applies it only then).
    uint32_t decodedMask = 0;
    uint32_t components = 0; // of the code stream
    Jpeg2000Channels channels;
    uint64_t headerBytes = 0; // new memory for the JP2 header boxes: their copies and palette tables
    uint64_t samples = 0;     // samples of the decoded components
    uint64_t pixels = 0;      // pixels of the decoded picture
    uint64_t tiles = 0;
    uint64_t precincts = 0;      // of every tile and component
    uint64_t packets = 0;        // precincts times layers
    uint64_t codeBlocks = 0;     // of every tile and component
    uint64_t includedBlocks = 0; // of those, the ones a packet includes (all those of a tile not walked)
    uint64_t visits = 0;         // code-blocks a present packet header walks over
    uint64_t passes = 0;         // coding passes claimed, each in one code-block
    uint64_t passSamples = 0;    // coding passes claimed, times the samples each covers
    uint64_t segments = 0;       // codeword segments the passes start
    uint64_t positions = 0;      // components and resolutions looked at over the walk's positions
    bool packetsWalked = false;  // false: the passes are those every code-block could claim
    uint64_t libraryBytes = 0;   // the file up to the code stream's end: what the library is given
    // The estimates from the counts above.
    double seconds = 0;
    uint64_t memory = 0;
};

// Reads a JP2 file's code stream headers and walks its packet headers,
// counting the work decoding it costs; false for a file that is malformed,
// breaks off before its headers end, or whose work passes what the bytes
// the library is given (`work.libraryBytes`, the file up to the code
// stream's end) may cost (PictureSecondsAllowed and PictureMemoryAllowed;
// the walk stops there), or whose JP2 header boxes make a whole decode
// fail (a palette, component mapping or channel definitions the library
// refuses). The library is to be given those bytes alone, decode the
// components of `work.decodedMask`, and leave the palette and the channel
// definitions to `work.channels`.
bool MeasureJpeg2000Work(const uint8_t* file, std::size_t size, Jpeg2000Work& work);

} // namespace CBitmapIO
