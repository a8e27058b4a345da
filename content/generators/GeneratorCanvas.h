// Small helpers the picture generators share: reading an input file whole,
// the distance from a point to a segment, and writing an RGBA picture as a
// PNG file with the tool's own error message.
#pragma once

#include "tools/images/ImageWriters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace content_generators {

// The whole file at path, or nothing (after "<tool>: cannot read <path>" on
// stderr) when it cannot be opened or read.
inline std::optional<std::string> ReadWholeFile(const char* tool, const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::string text;
    try {
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        // The stream buffer throws where the path names no readable file
        // (a folder, for one); that is the same failure as a missing file.
        in.setstate(std::ios::badbit);
    }
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "%s: cannot read %s\n", tool, path);
        return std::nullopt;
    }
    return text;
}

// The distance from (px, py) to the segment from (ax, ay) to (bx, by); a
// segment of no length is its one point.
inline double SegmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double length = dx * dx + dy * dy;
    const double t = length > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / length, 0.0, 1.0) : 0.0;
    return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

// Writes width x height RGBA pixels (rows from the top) to path as a PNG
// file; false (after "<tool>: cannot write <path>" on stderr) when the file
// cannot be written.
inline bool WriteRgbaPng(const char* tool, const std::string& path, const uint8_t* rgba, int width, int height)
{
    const std::string png = tools::images::EncodePng(rgba, uint32_t(width), uint32_t(height), 4);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(png.data(), std::streamsize(png.size()));
    if (!file) {
        std::fprintf(stderr, "%s: cannot write %s\n", tool, path.c_str());
        return false;
    }
    return true;
}

} // namespace content_generators
