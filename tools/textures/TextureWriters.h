#pragma once
// Writers of the engine's pre-built texture files: the texture table
// ".tsf" (records sorted by name in byte order, as the table's binary search
// needs) and DDS files of DXT1, DXT3 or DXT5 blocks, either as one snappy
// stream of level 0 (the form the card-side path reads) or as plain blocks
// (the form the software decoder reads).
#include <cstdint>
#include <string>
#include <vector>

namespace TextureTools {

struct TsfRecord {
    std::string name;
    std::string colorSuffix;
    std::string alphaSuffix; // empty: no alpha file
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bits = 24;
    uint32_t format = 1;
    uint8_t flag = 0;
};

// The bytes of a table holding the records sorted by strcmp of their names.
// Names and suffixes longer than 254 bytes cannot be stored and throw
// std::invalid_argument.
std::string WriteTsf(std::vector<TsfRecord> records);

// Compresses width x height texels of R, G, B, A bytes, rows in texture
// order (row 0 first), into DXT blocks; dxt is 1, 3 or 5.
std::vector<uint8_t> EncodeDxt(const uint8_t* rgba, uint32_t width, uint32_t height, uint32_t dxt);

// A DDS file of one level. With `snappy` the blocks are one raw snappy
// stream behind the header; otherwise they follow it as they are.
std::string WriteDds(const uint8_t* rgba, uint32_t width, uint32_t height, uint32_t dxt, bool snappy);

} // namespace TextureTools
