// Writes the start-up and menu logos of the sample game:
//   make_logo big <output.jpg>    a 2048 x 1024 picture whose bottom-left
//                                 1366 x 768 part is shown full screen
//   make_logo small <output.png>  the small clickable logo of the menu
//   make_logo concept_clock <output.jpg>   the extras' concept pictures:
//   make_logo concept_island <output.jpg>  the great clock; the island
// The pictures are an abstract emblem: a gold ring with four rays on a deep
// blue gradient.
#include "tools/images/ImageWriters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The emblem's colour at a point, with its centre at (cx, cy) and radius r;
// `alpha` is 0 outside the emblem for pictures with transparency.
void Emblem(float x, float y, float cx, float cy, float r, float background, uint8_t* rgb, uint8_t* alpha)
{
    const float dx = x - cx;
    const float dy = y - cy;
    const float distance = std::sqrt(dx * dx + dy * dy);
    const float ring = std::fabs(distance - r) < r * 0.12f ? 1.0f : 0.0f;
    const bool ray = distance < r * 0.8f && (std::fabs(dx) < r * 0.06f || std::fabs(dy) < r * 0.06f);
    const float gold = std::max(ring, ray ? 1.0f : 0.0f);
    const float blue = background;
    rgb[0] = uint8_t(gold > 0 ? 232 : 20 + 30 * blue);
    rgb[1] = uint8_t(gold > 0 ? 184 : 32 + 40 * blue);
    rgb[2] = uint8_t(gold > 0 ? 64 : 70 + 90 * blue);
    if (alpha != nullptr)
        *alpha = gold > 0 ? 255 : uint8_t(distance < r * 1.3f ? 200 : 0);
}

std::string Big()
{
    const uint32_t width = 2048;
    const uint32_t height = 1024;
    std::vector<uint8_t> pixels(std::size_t(width) * height * 3, 0);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // The shown part: rows 256 to 1023.
            const float shown = float(y) - 256.0f;
            const float shade = 1.0f - std::clamp(shown / 768.0f, 0.0f, 1.0f);
            Emblem(float(x), float(y), 683.0f, 256.0f + 384.0f, 180.0f, shade, &pixels[(std::size_t(y) * width + x) * 3],
                   nullptr);
        }
    return tools::images::EncodeJpeg(pixels.data(), width, height, 3, 90);
}

std::string Small()
{
    const uint32_t width = 128;
    const uint32_t height = 128;
    std::vector<uint8_t> pixels(std::size_t(width) * height * 4, 0);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* pixel = &pixels[(std::size_t(y) * width + x) * 4];
            Emblem(float(x) + 0.5f, float(y) + 0.5f, 64.0f, 64.0f, 40.0f, 0.5f, pixel, pixel + 3);
        }
    return tools::images::EncodePng(pixels.data(), width, height, 4);
}

struct Rgb {
    float r, g, b;
};

Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// A concept sketch, 1024 x 768, drawn point by point (y down) by `paint`
// over a warm paper ground.
std::string Concept(const std::function<void(float, float, Rgb&)>& paint)
{
    const uint32_t width = 1024;
    const uint32_t height = 768;
    std::vector<uint8_t> pixels(std::size_t(width) * height * 3, 0);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            Rgb colour{0.93f, 0.88f, 0.76f};
            paint(float(x), float(y), colour);
            uint8_t* pixel = &pixels[(std::size_t(y) * width + x) * 3];
            pixel[0] = uint8_t(std::clamp(colour.r, 0.0f, 1.0f) * 255.0f);
            pixel[1] = uint8_t(std::clamp(colour.g, 0.0f, 1.0f) * 255.0f);
            pixel[2] = uint8_t(std::clamp(colour.b, 0.0f, 1.0f) * 255.0f);
        }
    return tools::images::EncodeJpeg(pixels.data(), width, height, 3, 90);
}

bool InBox(float x, float y, float l, float t, float r, float b) { return x >= l && x < r && y >= t && y < b; }

// The great clock: a tall case with its dial, hour marks, hands and
// pendulum, in ink and wash.
void ClockSketch(float x, float y, Rgb& c)
{
    const Rgb wood{0.5f, 0.32f, 0.18f};
    const Rgb ink{0.2f, 0.15f, 0.1f};
    const Rgb brass{0.8f, 0.63f, 0.28f};
    if (InBox(x, y, 352, 60, 672, 720))
        c = wood;
    if (InBox(x, y, 312, 690, 712, 730))
        c = Mix(wood, ink, 0.4f);
    const float dx = x - 512;
    const float dy = y - 230;
    const float r = std::sqrt(dx * dx + dy * dy);
    if (r < 140)
        c = {0.95f, 0.92f, 0.82f};
    if (std::fabs(r - 140) < 8)
        c = brass;
    const float angle = std::atan2(dx, -dy);
    const float step = 3.14159265f / 6;
    const float nearest = std::round(angle / step) * step;
    if (r > 105 && r < 125 && std::fabs(angle - nearest) * r < 5)
        c = ink;
    // The hands at ten past ten.
    auto hand = [&](float a, float length, float half) {
        const float along = dx * std::sin(a) - dy * std::cos(a);
        const float across = dx * std::cos(a) + dy * std::sin(a);
        return along > -10 && along < length && std::fabs(across) < half;
    };
    if (hand(-step * 2, 80, 5) || hand(step * 2, 110, 3))
        c = ink;
    if (InBox(x, y, 432, 420, 592, 660))
        c = {0.22f, 0.18f, 0.15f};
    const float bob = std::sqrt((x - 512) * (x - 512) + (y - 600) * (y - 600));
    if (InBox(x, y, 508, 420, 516, 600) || bob < 30)
        c = brass;
}

// The island: sea and sky, the hill with the town and its clock tower, and
// the lighthouse on its point.
void IslandSketch(float x, float y, Rgb& c)
{
    const float horizon = 470;
    if (y < horizon)
        c = Mix({0.55f, 0.72f, 0.9f}, {0.93f, 0.88f, 0.76f}, y / horizon);
    else
        c = Mix({0.25f, 0.45f, 0.6f}, {0.1f, 0.25f, 0.4f}, (y - horizon) / 298.0f);
    const float hill = horizon - 190 * std::exp(-std::pow((x - 430) / 230.0f, 2.0f));
    if (y > hill && y < horizon + 20 && x > 120 && x < 780)
        c = {0.35f, 0.5f, 0.28f};
    // Houses on the hill and the clock tower over them.
    for (int house = 0; house < 6; ++house) {
        const float left = 270 + house * 52.0f;
        const float base = horizon - 150 * std::exp(-std::pow((left + 20 - 430) / 230.0f, 2.0f)) + 10;
        if (InBox(x, y, left, base - 40, left + 36, base))
            c = {0.85f, 0.78f, 0.65f};
        if (y <= base - 40 && y > base - 62 && std::fabs(x - left - 18) < (y - (base - 62)) * 0.9f)
            c = {0.6f, 0.25f, 0.18f};
    }
    if (InBox(x, y, 405, 170, 455, 300))
        c = {0.8f, 0.74f, 0.62f};
    const float face = std::sqrt((x - 430) * (x - 430) + (y - 205) * (y - 205));
    if (face < 18)
        c = {0.97f, 0.95f, 0.88f};
    if (face < 18 && (InBox(x, y, 428, 192, 432, 207) || InBox(x, y, 430, 203, 442, 207)))
        c = {0.2f, 0.15f, 0.1f};
    if (y < 170 && y > 130 && std::fabs(x - 430) < (y - 130) * 0.7f)
        c = {0.45f, 0.2f, 0.15f};
    // The lighthouse on the rocks to the right, its lamp lit.
    if (InBox(x, y, 760, 460, 900, 500))
        c = {0.4f, 0.38f, 0.36f};
    const float half = 20 + (y - 250) * 0.06f;
    if (y > 250 && y < 470 && std::fabs(x - 830) < half)
        c = int((y - 250) / 45) % 2 == 0 ? Rgb{0.92f, 0.92f, 0.9f} : Rgb{0.75f, 0.2f, 0.18f};
    if (InBox(x, y, 812, 222, 848, 250))
        c = {1.0f, 0.88f, 0.4f};
    if (y < 222 && y > 200 && std::fabs(x - 830) < (y - 200) * 1.1f)
        c = {0.25f, 0.25f, 0.28f};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_logo big|small|concept_clock|concept_island <output>\n");
        return 2;
    }
    try {
        const std::string kind = argv[1];
        std::string bytes;
        if (kind == "big")
            bytes = Big();
        else if (kind == "small")
            bytes = Small();
        else if (kind == "concept_clock")
            bytes = Concept(ClockSketch);
        else if (kind == "concept_island")
            bytes = Concept(IslandSketch);
        else
            throw std::invalid_argument("unknown logo '" + kind + "'");
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out)
            throw std::runtime_error(std::string("cannot write ") + argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_logo: %s\n", e.what());
        return 1;
    }
    return 0;
}
