#pragma once
// What decoding a picture is estimated to cost, from its headers alone, and
// the most a file of a given size may make the decoders spend. An effect
// file's pictures are decoded one after the other and each decoded picture
// is kept, so the cost of a file is the sum of its pictures'.
#include <cstddef>
#include <cstdint>

namespace CBitmapIO {

struct PictureCost {
    // False when the reader refuses the picture from its headers (malformed,
    // too large, or a JPEG 2000 picture that costs more than its own size
    // allows): it is then refused before anything is decoded, for nothing.
    bool decoded = false;
    double seconds = 0;
    uint64_t memory = 0;
};

// The estimate for one picture file of any format the reader knows: a JPEG
// 2000 picture by the measure of its headers and packet headers, the others
// by their pixels.
PictureCost EstimatePictureCost(const uint8_t* bytes, std::size_t size);

// The most time and memory the pictures of a file of `bytes` bytes may cost
// together (the JPEG 2000 allowance: a fixed one under 1 KB, a larger one up
// to 64 KB, then more for every byte).
double PictureSecondsAllowed(uint64_t bytes);
uint64_t PictureMemoryAllowed(uint64_t bytes);

} // namespace CBitmapIO
