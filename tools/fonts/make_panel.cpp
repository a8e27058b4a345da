// make_panel: writes a panel background texture NAME.png (a dark vertical
// gradient with a light bottom edge, opaque) and the material NAME.srf that
// draws it alpha-blended, filtered and clamped.
//
//   make_panel FOLDER NAME [WIDTH HEIGHT]
#include "tools/fonts/FontFiles.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 5) {
        std::fputs("usage: make_panel FOLDER NAME [WIDTH HEIGHT]\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    const std::string name = argv[2];
    uint32_t width = 64;
    uint32_t height = 64;
    if (argc == 5) {
        width = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
        height = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10));
    }
    if (width == 0 || height < 2 || width > 4096 || height > 4096) {
        std::fputs("make_panel: size must lie between 1 x 2 and 4096 x 4096\n", stderr);
        return 2;
    }
    try {
        std::vector<uint8_t> rgba(std::size_t(width) * height * 4);
        for (uint32_t y = 0; y < height; ++y) {
            // Rows top-down: dark blue at the top, a little lighter below.
            const uint32_t shade = 16 + 32 * y / (height - 1);
            const bool edge = y + 2 >= height;
            for (uint32_t x = 0; x < width; ++x) {
                uint8_t* texel = rgba.data() + (std::size_t(y) * width + x) * 4;
                texel[0] = static_cast<uint8_t>(edge ? 160 : shade / 2);
                texel[1] = static_cast<uint8_t>(edge ? 170 : shade * 3 / 4);
                texel[2] = static_cast<uint8_t>(edge ? 200 : shade + 24);
                texel[3] = 255;
            }
        }
        VelkorTools::SrfMaterial material;
        material.filtering = true;
        material.alphaBlend = true;
        material.blendSource = 4;
        material.blendDestination = 5;
        VelkorTools::SrfLayer layer;
        layer.textureName = name;
        material.layers.push_back(layer);
        VelkorTools::WriteWholeFile(folder + "/" + name + ".png", VelkorTools::WritePngRgba(rgba, width, height));
        VelkorTools::WriteWholeFile(folder + "/" + name + ".srf", VelkorTools::WriteSrf(material));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_panel: %s\n", error.what());
        return 1;
    }
}
