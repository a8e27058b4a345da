#pragma once
// Reference pictures of rendered frames: small PNGs in the golden/ folder of
// the test program (VELKOR_GOLDEN_FOLDER), compared within a tolerance. VELKOR_UPDATE_GOLDEN=1 rewrites
// them from the frames drawn.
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

// Compares a frame with the reference of that name: a pixel differs when any
// colour channel is off by more than `channelTolerance`; at most one pixel
// in `allowedOneIn` may differ. Empty on success, else what went wrong.
std::string CompareWithReference(const Picture& frame, const std::string& name, int channelTolerance = 6,
                                 uint32_t allowedOneIn = 200);

} // namespace goldenimage
