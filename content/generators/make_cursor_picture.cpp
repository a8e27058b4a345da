// Writes one pointer picture of the game's cursor set (32 x 32, RGBA):
//   make_cursor_picture <default|click|finger|arrow_back|loupe> <output file>
// The shapes are drawn from simple geometry: an arrow, a pressed arrow, a
// pointing hand, a left-pointing arrow and a magnifying glass.
#include "tools/images/ImageWriters.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kSize = 32;

struct Canvas {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(kSize * kSize * 4, 0);
    void Put(int x, int y, uint8_t r, uint8_t g, uint8_t b)
    {
        if (x < 0 || y < 0 || x >= int(kSize) || y >= int(kSize))
            return;
        uint8_t* p = &pixels[(std::size_t(y) * kSize + std::size_t(x)) * 4];
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = 255;
    }
};

// An arrow with its tip at the top left: a white body with a dark edge.
void Arrow(Canvas& c, uint8_t shade, bool mirrored)
{
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x <= y / 2 + 1 && x < 14; ++x) {
            const bool edge = x == 0 || x == y / 2 + 1 || y == 21;
            const int px = mirrored ? int(kSize) - 1 - x - 8 : x;
            if (edge)
                c.Put(px, y, 20, 20, 20);
            else
                c.Put(px, y, shade, shade, shade);
        }
}

void Hand(Canvas& c)
{
    // The pointing finger, then the palm.
    for (int y = 0; y < 14; ++y)
        for (int x = 10; x < 16; ++x)
            c.Put(x, y, (x == 10 || x == 15 || y == 0) ? 20 : 240, (x == 10 || x == 15 || y == 0) ? 20 : 210,
                  (x == 10 || x == 15 || y == 0) ? 20 : 180);
    for (int y = 12; y < 28; ++y)
        for (int x = 4; x < 24; ++x) {
            const bool edge = x == 4 || x == 23 || y == 27;
            c.Put(x, y, edge ? 20 : 240, edge ? 20 : 210, edge ? 20 : 180);
        }
}

// A magnifying glass: a dark ring round a pale lens at the top left, its
// handle running to the bottom right.
void Loupe(Canvas& c)
{
    const float cx = 12.0f;
    const float cy = 12.0f;
    for (int y = 0; y < int(kSize); ++y)
        for (int x = 0; x < int(kSize); ++x) {
            const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
            if (d <= 8.0f)
                c.Put(x, y, 200, 225, 240);
            else if (d <= 11.0f)
                c.Put(x, y, 30, 30, 30);
        }
    for (int i = 0; i < 10; ++i)
        for (int w = -2; w <= 2; ++w)
            c.Put(19 + i + w, 20 + i, 90, 60, 30);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_cursor_picture <kind> <output>\n");
        return 2;
    }
    try {
        const std::string kind = argv[1];
        Canvas canvas;
        if (kind == "default")
            Arrow(canvas, 250, false);
        else if (kind == "click")
            Arrow(canvas, 170, false);
        else if (kind == "finger")
            Hand(canvas);
        else if (kind == "arrow_back")
            Arrow(canvas, 230, true);
        else if (kind == "loupe")
            Loupe(canvas);
        else
            throw std::runtime_error("unknown cursor kind " + kind);
        const std::string bytes = tools::images::EncodePng(canvas.pixels.data(), kSize, kSize, 4);
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out)
            throw std::runtime_error(std::string("cannot write ") + argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_cursor_picture: %s\n", e.what());
        return 1;
    }
    return 0;
}
