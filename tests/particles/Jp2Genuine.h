#pragma once
// Genuine pictures at the edge of what the JPEG 2000 reader lets through:
// large pictures compressed far, made by the library's encoder, each with
// the verdict the reader must give (the benchmark measures what each costs).
#include "Jp2Encoder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jp2test {

struct GenuinePicture {
    const char* name;
    uint32_t side, components;
    float ratio;         // of the raw 8-bit samples to the code stream
    uint32_t tile;       // 0: one tile
    bool transform;      // the component transform over the first three
    uint32_t layers;     // quality layers, the last at `ratio`
    uint32_t sampling;   // every component sampled every `sampling` pixels
    bool read;           // whether the reader decodes it
    uint32_t block = 64; // code-block side
    uint32_t height = 0; // 0: `side`
};

// The verdicts: read where the whole decode costs under half of what the
// file's size allows (0.3 s under 1 KB, 2 s under 64 KB); 4096 x 4096 colour
// at 1:1000 costs about 1.5 s, three quarters of it, and is refused, as is
// 4096 x 4096 grey in 8 x 8 code-blocks (262,144 of them, most empty) at
// 1:600, which costs about as much in a fresh process.
inline const std::vector<GenuinePicture>& GenuinePictures()
{
    static const std::vector<GenuinePicture> pictures = {
        {"4096x4096 grey 1:1000", 4096, 1, 1000, 0, false, 1, 1, true},
        {"4096x4096 grey 1:400 in 1024 tiles", 4096, 1, 400, 1024, false, 1, 1, true},
        {"4096x4096 grey 1:1000 sampled 2x2", 4096, 1, 1000, 0, false, 1, 2, true},
        {"2048x2048 grey 1:1000 in 20 layers", 2048, 1, 1000, 0, false, 20, 1, true},
        {"2896x2896 colour 1:1000", 2896, 3, 1000, 0, true, 1, 1, true},
        {"2896x2896 colour 1:500", 2896, 3, 500, 0, true, 1, 1, true},
        {"2048x2048x4 transform 1:376 in 64x64 tiles", 2048, 4, 376, 64, true, 1, 1, true},
        {"4096x4096x4 no transform 1:1000", 4096, 4, 1000, 0, false, 1, 1, true},
        {"4096x4096 colour 1:1000", 4096, 3, 1000, 0, true, 1, 1, false},
        {"4096x4096 grey 8x8 1:600", 4096, 1, 600, 0, false, 1, 1, false, 8},
    };
    return pictures;
}

// Small genuine pictures at high ratios in 4 x 4 code-blocks, most of which
// hold nothing: an empty code-block is charged what it costs, less than one
// with data. In fresh processes, pinned to one core at a load of 3 to 7 on
// 8 cores, 512 x 512 and 640 x 480 cost about half of the 0.3 s a file
// under 1 KB may cost (0.15 to 0.16 s the median; the first touch of their
// code-blocks' memory is most of it) and are read; 768 x 768 holds twice
// as many code-blocks, costs 0.31 s, and is refused.
inline const std::vector<GenuinePicture>& SmallBlockPictures()
{
    static const std::vector<GenuinePicture> pictures = {
        {"512x512 colour 4x4 1:800", 512, 3, 800, 0, true, 1, 1, true, 4},
        {"640x480 colour 4x4 1:1000", 640, 3, 1000, 0, true, 1, 1, true, 4, 480},
        {"768x768 colour 4x4 1:1800", 768, 3, 1800, 0, true, 1, 1, false, 4},
    };
    return pictures;
}

// A picture of flat patches, slow gradients and a little noise.
inline std::string EncodeGenuine(const GenuinePicture& g)
{
    const uint32_t height = g.height != 0 ? g.height : g.side;
    const uint32_t across = g.side / g.sampling, down = height / g.sampling;
    std::vector<uint8_t> samples(std::size_t(across) * down * g.components);
    uint8_t* out = samples.data();
    for (uint32_t y = 0; y < down; ++y)
        for (uint32_t x = 0; x < across; ++x) {
            const uint32_t value = ((x / 16 + y / 24) % 3) * 70 + ((x * x + y * y) >> 13) + ((x ^ y) >> 3 & 7);
            for (uint32_t c = 0; c < g.components; ++c)
                *out++ = uint8_t(value + c * 20);
        }
    return EncodeJp2(
        samples, g.side, height, g.components, g.tile, [&](opj_cparameters_t& s) {
            s.cblockw_init = s.cblockh_init = int(g.block);
            s.tcp_numlayers = int(g.layers);
            for (uint32_t i = 0; i < g.layers; ++i)
                s.tcp_rates[i] = g.ratio * float(g.layers - i);
            s.numresolution = 6;
            s.irreversible = 1;
            s.tcp_mct = g.transform ? 1 : 0;
        },
        g.sampling);
}

} // namespace jp2test
