#pragma once
// Reference pictures of rendered frames: small PNGs in the golden/ folder of
// the test program (VELKOR_GOLDEN_FOLDER). VELKOR_UPDATE_GOLDEN=1 rewrites
// them from the frames drawn.
//
// The same build draws the same frame on every machine that runs the tests,
// up to the rounding of the software rasteriser, which can differ between
// processors: a colour level or two in a pixel, and now and then a lone pixel
// on an edge. A comparison allows exactly that and nothing more: anything a
// player could see (an icon flipped, a label missing, a sign changed) is a
// group of neighbouring pixels that differ, and fails.
#include <cstdint>
#include <string>
#include <vector>

namespace goldenimage {

// RGBA bytes, rows top-down, no padding.
struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
};

bool WritePng(const std::string& path, const Picture& picture);
bool ReadPng(const std::string& path, Picture& picture);

// What a frame may differ from its reference by. A pixel differs when one of
// its colour channels (alpha is not compared) is off by more than
// `channelLevels`. Differing pixels are allowed only alone (none of their
// eight neighbours differs) and only up to `isolatedPixels` of them.
struct Tolerance {
    int channelLevels = 3;
    uint32_t isolatedPixels = 8;
};

// Empty when `frame` matches `expected` within `tolerance`, else what
// differs: how many pixels, and where the largest group of neighbouring
// differing pixels lies.
std::string Compare(const Picture& expected, const Picture& frame, const Tolerance& tolerance = {});

// Compares a frame with the reference of that name (see Compare). Empty on
// success; else what went wrong, and the frame drawn is written to
// $TMPDIR/golden-frames/NAME.png for a look beside the reference.
std::string CompareWithReference(const Picture& frame, const std::string& name, const Tolerance& tolerance = {});

} // namespace goldenimage
