// Writes one silhouette picture of the hidden-object list (64 x 64, RGBA):
//   make_silhouette <candle|book|teapot|ring|bottle|half_gear> <output file>
// A silhouette is the object's outline filled with one dark colour over a
// clear background, drawn from simple geometry.
#include "tools/images/ImageWriters.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 64;
constexpr double kPi = 3.14159265358979323846;

// Whether the point (x, y) (y down, pixel centres) lies inside the shape.
using Shape = std::function<bool(double, double)>;

// The right and bottom edges are left out, so boxes that share an edge meet without overlapping,
// as the bottle's neck and body do at y = 28.
bool InBox(double x, double y, double left, double top, double right, double bottom)
{
    return x >= left && x < right && y >= top && y < bottom;
}

// Compares squared distances, which spares a root; the rim itself counts as inside.
bool InDisc(double x, double y, double cx, double cy, double radius)
{
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

// Returns a test that captures nothing, so it may outlive `kind`. An unknown name throws, which
// main turns into exit code 1 before the output is opened.
Shape ShapeOf(const std::string& kind)
{
    if (kind == "candle")
        return [](double x, double y) {
            return InBox(x, y, 24, 20, 40, 60) || InDisc(x, y, 32, 12, 5) || InBox(x, y, 14, 56, 50, 62);
        };
    if (kind == "book")
        return [](double x, double y) { return InBox(x, y, 8, 14, 56, 50) && !InBox(x, y, 12, 44, 54, 47); };
    if (kind == "teapot")
        return [](double x, double y) {
            // The hole of radius 5 is cut from the handle's disc alone; where the body's disc
            // reaches into it, as at (14, 38), the point stays filled.
            return InDisc(x, y, 30, 38, 18) || InBox(x, y, 46, 30, 60, 35) || InDisc(x, y, 30, 16, 5) ||
                   (InDisc(x, y, 12, 36, 9) && !InDisc(x, y, 12, 36, 5));
        };
    if (kind == "ring")
        return [](double x, double y) { return InDisc(x, y, 32, 36, 22) && !InDisc(x, y, 32, 36, 14); };
    if (kind == "bottle")
        return [](double x, double y) {
            return InBox(x, y, 20, 28, 44, 62) || InBox(x, y, 27, 6, 37, 28) || InDisc(x, y, 32, 30, 12);
        };
    if (kind == "half_gear")
        return [](double x, double y) {
            // y grows downward, so this keeps the half above the centre (32, 40).
            if (y > 40)
                return false;
            const double dx = x - 32;
            const double dy = y - 40;
            const double angle = std::atan2(dy, dx);
            // fmod keeps its dividend's sign, and the angles above the centre are negative, hence
            // the added full turn. Each 36 degrees hold 18 of tooth (radius 26), then 18 of gap
            // (21): -100 becomes 260, leaves 8 and is tooth; -80 becomes 280, leaves 28 and is
            // gap.
            const double tooth = std::fmod(angle + 2 * kPi, 2 * kPi / 10) < kPi / 10 ? 26 : 21;
            const double r = std::sqrt(dx * dx + dy * dy);
            return r <= tooth && r >= 7;
        };
    throw std::runtime_error("unknown silhouette: " + kind);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_silhouette <kind> <output>\n");
        return 2;
    }
    try {
        const Shape inside = ShapeOf(argv[1]);
        std::vector<uint8_t> pixels(std::size_t(kSize) * kSize * 4, 0);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // Four samples a pixel soften the edge.
                int hits = 0;
                // s % 2 picks the column and s / 2 the row, so s = 3 samples at (x + 0.75, y +
                // 0.75).
                for (int s = 0; s < 4; ++s)
                    hits += inside(x + 0.25 + 0.5 * (s % 2), y + 0.25 + 0.5 * (s / 2)) ? 1 : 0;
                uint8_t* p = &pixels[(std::size_t(y) * kSize + std::size_t(x)) * 4];
                // The colour is the same at every coverage, even zero; only alpha carries the
                // shape.
                p[0] = 40;
                p[1] = 36;
                p[2] = 52;
                // Multiplying first keeps the integer division from losing partial coverage: 2
                // hits give 127, 4 give 255.
                p[3] = uint8_t(hits * 255 / 4);
            }
        const std::string bytes = tools::images::EncodePng(pixels.data(), kSize, kSize, 4);
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        // A failed open leaves the stream in a failed state through the write, so this test
        // reports it too.
        if (!out)
            throw std::runtime_error(std::string("cannot write ") + argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_silhouette: %s\n", e.what());
        return 1;
    }
    return 0;
}
