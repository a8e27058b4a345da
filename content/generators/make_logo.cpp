// Writes the start-up and menu logos of the sample game:
//   make_logo big <output.jpg>    a 2048 x 1024 picture whose bottom-left
//                                 1366 x 768 part is shown full screen
//   make_logo small <output.png>  the small clickable logo of the menu
// The pictures are an abstract emblem: a gold ring with four rays on a deep
// blue gradient.
#include "tools/images/ImageWriters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_logo big|small <output>\n");
        return 2;
    }
    try {
        const std::string kind = argv[1];
        if (kind != "big" && kind != "small")
            throw std::invalid_argument("unknown logo '" + kind + "'");
        const std::string bytes = kind == "big" ? Big() : Small();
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
