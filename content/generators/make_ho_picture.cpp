// Writes the picture of one hidden object (RGBA PNG, clear background):
//   make_ho_picture <kind> <width> <height> <output file>
// Kinds: key, coin, hourglass, spring, lens, bell, pendulum, half_gear,
// candle, book, bottle, teapot, ring, oil_can, wick, glass_lens, matchbox,
// spyglass, shell. Each object is drawn from a few simple shapes in its own
// design box, fitted into the picture without stretching, every part with a
// dark outline, so that it is known by its outline and matches its name in
// the item list.
#include "tools/images/ImageWriters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Colour {
    double r, g, b;
};

// Whether a point of the design box (y down) lies inside the shape.
using Shape = std::function<bool(double, double)>;

struct Part {
    Shape inside;
    Colour colour;
};

struct Design {
    double width, height; // the design box
    std::vector<Part> parts;
};

bool Box(double x, double y, double l, double t, double r, double b) { return x >= l && x < r && y >= t && y < b; }

bool Disc(double x, double y, double cx, double cy, double radius)
{
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

bool Ellipse(double x, double y, double cx, double cy, double rx, double ry)
{
    const double u = (x - cx) / rx;
    const double v = (y - cy) / ry;
    return u * u + v * v <= 1.0;
}

bool Capsule(double x, double y, double ax, double ay, double bx, double by, double radius)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x - ax - t * dx, y - ay - t * dy) <= radius;
}

bool Ring(double x, double y, double cx, double cy, double outer, double inner)
{
    return Disc(x, y, cx, cy, outer) && !Disc(x, y, cx, cy, inner);
}

constexpr Colour kGold{0.86, 0.68, 0.22};
constexpr Colour kBrass{0.74, 0.58, 0.28};
constexpr Colour kSteel{0.66, 0.68, 0.72};
constexpr Colour kWood{0.5, 0.32, 0.16};
constexpr Colour kGlass{0.72, 0.88, 0.96};
constexpr Colour kCream{0.95, 0.91, 0.78};

Design DesignOf(const std::string& kind)
{
    if (kind == "key")
        return {72, 28,
                {{[](double x, double y) { return Ring(x, y, 13, 14, 11, 5); }, kGold},
                 {[](double x, double y) {
                      return Box(x, y, 22, 11, 68, 17) || Box(x, y, 52, 17, 57, 25) || Box(x, y, 61, 17, 66, 23);
                  },
                  kGold}}};
    if (kind == "coin")
        return {32, 32,
                {{[](double x, double y) { return Disc(x, y, 16, 16, 15); }, kGold},
                 {[](double x, double y) { return Ring(x, y, 16, 16, 11, 9.5); }, Colour{0.62, 0.46, 0.12}},
                 {[](double x, double y) { return Box(x, y, 14, 9, 18, 23); }, Colour{0.62, 0.46, 0.12}}}};
    if (kind == "hourglass")
        return {32, 60,
                {{[](double x, double y) {
                      const double half = 3 + std::fabs(y - 30) * 0.45;
                      return y > 6 && y < 54 && std::fabs(x - 16) < half;
                  },
                  kGlass},
                 {[](double x, double y) {
                      const double half = 3 + std::fabs(y - 30) * 0.45;
                      return y > 40 && y < 54 && std::fabs(x - 16) < half - 1.5;
                  },
                  Colour{0.93, 0.8, 0.45}},
                 {[](double x, double y) { return Box(x, y, 1, 0, 31, 6) || Box(x, y, 1, 54, 31, 60); }, kWood}}};
    if (kind == "spring")
        return {40, 40,
                {{[](double x, double y) {
                      for (int turn = 0; turn < 6; ++turn) {
                          const double cy = 6 + turn * 5.6;
                          if (Ellipse(x, y, 20, cy, 16, 4.5) && !Ellipse(x, y, 20, cy, 13, 2.4))
                              return true;
                      }
                      return false;
                  },
                  kSteel}}};
    if (kind == "lens")
        return {40, 40,
                {{[](double x, double y) { return Capsule(x, y, 24, 24, 37, 37, 3.5); }, kWood},
                 {[](double x, double y) { return Disc(x, y, 16, 16, 12); }, kGlass},
                 {[](double x, double y) { return Ring(x, y, 16, 16, 14.5, 11); }, kBrass},
                 {[](double x, double y) { return Disc(x, y, 12, 12, 3); }, Colour{1, 1, 1}}}};
    if (kind == "bell")
        return {60, 60,
                {{[](double x, double y) { return Ring(x, y, 30, 8, 6, 3); }, kBrass},
                 {[](double x, double y) {
                      const double half = y < 22 ? std::sqrt(std::max(0.0, 144 - (22 - y) * (22 - y) * 1.2)) : 12 + (y - 22) * 0.5;
                      return y > 11 && y < 48 && std::fabs(x - 30) < half;
                  },
                  Colour{0.8, 0.62, 0.22}},
                 {[](double x, double y) { return Box(x, y, 9, 46, 51, 50); }, Colour{0.6, 0.45, 0.16}},
                 {[](double x, double y) { return Disc(x, y, 30, 53, 5); }, Colour{0.55, 0.42, 0.15}}}};
    if (kind == "pendulum")
        return {20, 64,
                {{[](double x, double y) { return Box(x, y, 8.5, 4, 11.5, 46); }, kBrass},
                 {[](double x, double y) { return Disc(x, y, 10, 4, 3.5); }, kSteel},
                 {[](double x, double y) { return Disc(x, y, 10, 52, 9.5); }, kGold},
                 {[](double x, double y) { return Disc(x, y, 8, 50, 3); }, Colour{1, 0.92, 0.6}}}};
    if (kind == "half_gear")
        return {64, 64,
                {{[](double x, double y) {
                      if (y > 40)
                          return false;
                      const double angle = std::atan2(y - 40, x - 32);
                      const double tooth = std::fmod(angle + 2 * kPi, 2 * kPi / 10) < kPi / 10 ? 27 : 21;
                      const double r = std::hypot(x - 32, y - 40);
                      return r <= tooth && r >= 7;
                  },
                  kGold}}};
    if (kind == "candle")
        return {24, 64,
                {{[](double x, double y) { return Box(x, y, 1, 58, 23, 64); }, kBrass},
                 {[](double x, double y) { return Box(x, y, 6, 16, 18, 58); }, kCream},
                 {[](double x, double y) { return Box(x, y, 11.3, 11, 12.7, 16); }, Colour{0.15, 0.1, 0.05}},
                 {[](double x, double y) { return Ellipse(x, y, 12, 7, 3.5, 6); }, Colour{1, 0.7, 0.2}}}};
    if (kind == "book")
        return {64, 48,
                {{[](double x, double y) { return Box(x, y, 4, 6, 60, 42); }, Colour{0.95, 0.92, 0.82}},
                 {[](double x, double y) { return Box(x, y, 2, 4, 60, 38); }, Colour{0.6, 0.14, 0.12}},
                 {[](double x, double y) { return Box(x, y, 2, 4, 10, 38); }, Colour{0.45, 0.1, 0.08}},
                 {[](double x, double y) { return Box(x, y, 22, 14, 48, 17) || Box(x, y, 22, 21, 42, 23); },
                  kGold}}};
    if (kind == "bottle")
        return {30, 70,
                {{[](double x, double y) {
                      return Box(x, y, 3, 30, 27, 70) || Box(x, y, 10, 6, 20, 30) || Ellipse(x, y, 15, 30, 12, 8);
                  },
                  Colour{0.25, 0.55, 0.32}},
                 {[](double x, double y) { return Box(x, y, 10, 0, 20, 7); }, Colour{0.6, 0.42, 0.25}},
                 {[](double x, double y) { return Box(x, y, 5, 40, 25, 56); }, kCream}}};
    if (kind == "teapot")
        return {64, 52,
                {{[](double x, double y) { return Ring(x, y, 10, 28, 9, 5); }, kSteel},
                 {[](double x, double y) { return Capsule(x, y, 42, 32, 58, 18, 3.5); }, kSteel},
                 {[](double x, double y) { return Ellipse(x, y, 30, 32, 18, 16); }, kSteel},
                 {[](double x, double y) { return Ellipse(x, y, 30, 16, 10, 4); }, Colour{0.55, 0.57, 0.62}},
                 {[](double x, double y) { return Disc(x, y, 30, 10, 3.5); }, Colour{0.55, 0.57, 0.62}}}};
    if (kind == "ring")
        return {32, 32,
                {{[](double x, double y) { return Ring(x, y, 16, 19, 12, 8.5); }, kGold},
                 {[](double x, double y) { return Disc(x, y, 16, 6, 5); }, Colour{0.3, 0.55, 0.95}}}};
    if (kind == "oil_can")
        return {48, 56,
                {{[](double x, double y) { return Capsule(x, y, 30, 20, 46, 4, 2.5); }, kBrass},
                 {[](double x, double y) { return Box(x, y, 6, 22, 36, 56); }, Colour{0.3, 0.5, 0.3}},
                 {[](double x, double y) { return Ellipse(x, y, 21, 22, 15, 7); }, Colour{0.25, 0.42, 0.25}},
                 {[](double x, double y) { return Ring(x, y, 6, 36, 8, 4) && x < 6; }, Colour{0.25, 0.42, 0.25}},
                 {[](double x, double y) { return Box(x, y, 10, 34, 32, 44); }, kCream}}};
    if (kind == "wick")
        return {20, 64,
                {{[](double x, double y) { return Capsule(x, y, 10, 4, 10, 60, 3.5); }, kCream},
                 {[](double x, double y) { return Box(x, y, 5, 0, 15, 6); }, Colour{0.25, 0.2, 0.15}}}};
    if (kind == "glass_lens")
        return {32, 32,
                {{[](double x, double y) { return Disc(x, y, 16, 16, 14); }, kBrass},
                 {[](double x, double y) { return Disc(x, y, 16, 16, 11); }, kGlass},
                 {[](double x, double y) { return Ellipse(x, y, 12, 11, 3, 5); }, Colour{1, 1, 1}}}};
    if (kind == "matchbox")
        return {40, 24,
                {{[](double x, double y) { return Box(x, y, 1, 4, 39, 23); }, Colour{0.75, 0.2, 0.15}},
                 {[](double x, double y) { return Box(x, y, 5, 8, 35, 19); }, kCream},
                 {[](double x, double y) { return Capsule(x, y, 14, 2, 32, 2, 1.2); }, Colour{0.85, 0.75, 0.55}},
                 {[](double x, double y) { return Disc(x, y, 33, 2, 2.2); }, Colour{0.7, 0.12, 0.1}}}};
    if (kind == "spyglass")
        return {80, 20,
                {{[](double x, double y) { return Box(x, y, 2, 6, 30, 14); }, kBrass},
                 {[](double x, double y) { return Box(x, y, 28, 4, 56, 16); }, kBrass},
                 {[](double x, double y) { return Box(x, y, 54, 2, 78, 18); }, kWood},
                 {[](double x, double y) { return Box(x, y, 27, 3, 30, 17) || Box(x, y, 53, 1, 56, 19); }, kGold}}};
    if (kind == "shell")
        return {40, 30,
                {{[](double x, double y) { return Ellipse(x, y, 20, 18, 18, 13) && y < 28; }, Colour{0.96, 0.82, 0.74}},
                 {[](double x, double y) {
                      // Ribs fanning out from the hinge at the bottom.
                      const double angle = std::atan2(28 - y, x - 20);
                      return y < 27 && Ellipse(x, y, 20, 18, 17, 12) &&
                             std::fabs(std::fmod(angle + kPi, kPi / 7) - kPi / 14) < 0.05;
                  },
                  Colour{0.78, 0.55, 0.48}},
                 {[](double x, double y) { return Box(x, y, 15, 26, 25, 30); }, Colour{0.9, 0.72, 0.64}}}};
    throw std::runtime_error("unknown object: " + kind);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: make_ho_picture <kind> <width> <height> <output>\n");
        return 2;
    }
    try {
        const Design design = DesignOf(argv[1]);
        const int width = std::atoi(argv[2]);
        const int height = std::atoi(argv[3]);
        if (width < 4 || height < 4 || width > 1024 || height > 1024)
            throw std::runtime_error("bad picture size");
        // The design box fitted into the picture, centred.
        const double scale = std::min(width / design.width, height / design.height);
        const double left = (width - design.width * scale) / 2;
        const double top = (height - design.height * scale) / 2;
        // The outline is some 1.2 pixels wide whatever the picture's size.
        const double outline = 1.2 / scale;
        std::vector<double> rgba(std::size_t(width) * height * 4, 0.0);
        auto blend = [&](std::size_t at, const Colour& c, double k) {
            const double under = rgba[at + 3];
            const double out = k + under * (1 - k);
            if (out <= 0)
                return;
            rgba[at + 0] = (c.r * k + rgba[at + 0] * under * (1 - k)) / out;
            rgba[at + 1] = (c.g * k + rgba[at + 1] * under * (1 - k)) / out;
            rgba[at + 2] = (c.b * k + rgba[at + 2] * under * (1 - k)) / out;
            rgba[at + 3] = out;
        };
        for (const Part& part : design.parts) {
            // Outline first (the part grown by the outline's width), then the
            // fill over it; four samples a pixel soften the edges.
            auto grown = [&](double x, double y) {
                if (part.inside(x, y))
                    return true;
                for (int d = 0; d < 8; ++d)
                    if (part.inside(x + outline * std::cos(d * kPi / 4), y + outline * std::sin(d * kPi / 4)))
                        return true;
                return false;
            };
            const Colour edge{part.colour.r * 0.3, part.colour.g * 0.25, part.colour.b * 0.2};
            for (int pass = 0; pass < 2; ++pass)
                for (int py = 0; py < height; ++py)
                    for (int px = 0; px < width; ++px) {
                        int hits = 0;
                        for (int s = 0; s < 4; ++s) {
                            const double x = (px + 0.25 + 0.5 * (s % 2) - left) / scale;
                            const double y = (py + 0.25 + 0.5 * (s / 2) - top) / scale;
                            hits += (pass == 0 ? grown(x, y) : part.inside(x, y)) ? 1 : 0;
                        }
                        if (hits > 0)
                            blend((std::size_t(py) * width + px) * 4, pass == 0 ? edge : part.colour, hits / 4.0);
                    }
        }
        std::vector<uint8_t> pixels(rgba.size());
        for (std::size_t i = 0; i < rgba.size(); ++i)
            pixels[i] = uint8_t(std::lround(std::clamp(rgba[i], 0.0, 1.0) * 255));
        const std::string bytes = tools::images::EncodePng(pixels.data(), uint32_t(width), uint32_t(height), 4);
        std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out)
            throw std::runtime_error(std::string("cannot write ") + argv[4]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_ho_picture: %s\n", e.what());
        return 1;
    }
    return 0;
}
