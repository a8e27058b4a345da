#pragma once
// Software decoding of DXT1 to DXT5 blocks, for devices without compressed
// texture support.
#include "platform/gfx/Device.h"

#include <cstdint>
#include <vector>

namespace platform::gfx {

// Decodes a level of width x height texels stored as 4 x 4 blocks (row of
// blocks after row of blocks, `LevelByteSize(format, width, height)` bytes)
// into width x height texels of 4 bytes B, G, R, A. DXT2 and DXT4 decode as
// DXT3 and DXT5 (their colours are already premultiplied). Returns false
// when the format is not compressed or the data is too short.
bool DecodeDxt(Format format, const uint8_t* blocks, size_t size, uint32_t width, uint32_t height,
               std::vector<uint8_t>& bgra);

} // namespace platform::gfx
