// make_mahjong_pictures: writes the pictures of the mahjong game into FOLDER:
// the tile body, its overlays (dark cover, selection frame, shadow, lock),
// twenty tile faces, the pair burst, the background and its buttons, and the
// click-mask texture pack "layers" (pack, material and texture) whose one
// layer "click_mask" has a mask of the tile's face.
//
//   make_mahjong_pictures FOLDER
#include "tools/fonts/FontFiles.h"
#include "tools/texture_pack/TexturePackWriter.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Rgba {
    uint8_t r, g, b, a;
};

// A picture from a colour function over (x, y), y counted from the top.
void Write(const std::string& folder, const std::string& name, uint32_t w, uint32_t h,
           const std::function<Rgba(int, int)>& colour)
{
    std::vector<uint8_t> rgba(std::size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const Rgba c = colour(int(x), int(y));
            uint8_t* p = rgba.data() + (std::size_t(y) * w + x) * 4;
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    VelkorTools::WriteWholeFile(folder + "/" + name + ".png", VelkorTools::WritePngRgba(rgba, w, h));
}

// The tile within its 64 x 128 body picture (rows from the top): the game
// draws the body from its lower edge, the face 8 units above that edge and the
// hint box 80 units tall, so the tile takes the lowest 80 rows: its front
// 56 x 72, with a darker edge on the right and below.
bool InTile(int x, int y)
{
    return x < 60 && y >= 48;
}
bool InFace(int x, int y)
{
    return x < 56 && y >= 48 && y < 120;
}

// Twenty faces: five colours times four shapes, with the shape's count of
// dots below it.
Rgba Face(int type, int x, int y)
{
    static const Rgba colours[5] = {
        {200, 40, 40, 255}, {40, 140, 60, 255}, {40, 80, 190, 255}, {180, 120, 20, 255}, {120, 50, 160, 255}};
    const Rgba ink = colours[type % 5];
    const int shape = type / 5;
    const float cx = x - 27.5f, cy = y - 26.0f;
    bool on = false;
    switch (shape) {
    case 0: on = cx * cx + cy * cy < 17.0f * 17.0f && cx * cx + cy * cy > 10.0f * 10.0f; break;
    case 1: on = std::fabs(cx) < 15 && std::fabs(cy) < 15 && !(std::fabs(cx) < 8 && std::fabs(cy) < 8); break;
    case 2: on = std::fabs(cx) + std::fabs(cy) < 19; break;
    default: on = (std::fabs(cx) < 5 && std::fabs(cy) < 18) || (std::fabs(cy) < 5 && std::fabs(cx) < 18); break;
    }
    // Dots under the shape tell the colours apart without colour.
    const int dots = type % 5 + 1;
    for (int d = 0; d < dots && !on; ++d) {
        const float dx = x - (8.0f + 10.0f * d), dy = y - 54.0f;
        on = dx * dx + dy * dy < 9.0f;
    }
    return on ? ink : Rgba{0, 0, 0, 0};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: make_mahjong_pictures FOLDER\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    try {
        Write(folder, "base", 64, 128, [](int x, int y) -> Rgba {
            if (!InTile(x, y))
                return {0, 0, 0, 0};
            if (!InFace(x, y))
                return {150, 120, 80, 255};
            const bool rim = x < 2 || x >= 54 || y < 50 || y >= 118;
            return rim ? Rgba{200, 190, 165, 255} : Rgba{240, 232, 210, 255};
        });
        Write(folder, "locked", 64, 128,
              [](int x, int y) { return InTile(x, y) ? Rgba{0, 0, 0, 120} : Rgba{0, 0, 0, 0}; });
        // Drawn 4 units left of and 2 above the body: a frame around the tile.
        Write(folder, "selection", 64, 128, [](int x, int y) {
            const bool inside = x >= 4 && x < 64 && y >= 42 && y < 124;
            const bool frame = inside && (x < 7 || x >= 61 || y < 45 || y >= 121);
            return frame ? Rgba{255, 220, 60, 255} : Rgba{0, 0, 0, 0};
        });
        Write(folder, "shadow", 64, 128,
              [](int x, int y) { return InTile(x, y) ? Rgba{0, 0, 0, 70} : Rgba{0, 0, 0, 0}; });
        Write(folder, "lock", 32, 32, [](int x, int y) {
            const float cx = x - 15.5f, cy = y - 12.0f;
            const float r = std::sqrt(cx * cx + cy * cy);
            const bool shackle = y < 14 && r > 5.0f && r < 8.5f;
            const bool body = x >= 6 && x < 26 && y >= 13 && y < 29;
            return shackle || body ? Rgba{70, 70, 80, 255} : Rgba{0, 0, 0, 0};
        });
        for (int type = 0; type < 20; ++type)
            Write(folder, "block" + std::to_string(type), 64, 64,
                  [type](int x, int y) { return Face(type, x, y); });
        Write(folder, "bang", 256, 256, [](int x, int y) {
            const float cx = x - 127.5f, cy = y - 127.5f;
            const float r = std::sqrt(cx * cx + cy * cy);
            const float rays = 0.5f + 0.5f * std::cos(12.0f * std::atan2(cy, cx));
            const float a = std::fmax(0.0f, 1.0f - r / (60.0f + 60.0f * rays));
            return Rgba{255, 230, 150, uint8_t(255.0f * a)};
        });
        Write(folder, "background", 64, 64, [](int, int y) {
            return Rgba{uint8_t(30 + y / 2), uint8_t(60 + y), uint8_t(50 + y / 3), 255};
        });
        Write(folder, "close", 32, 32, [](int x, int y) {
            const bool cross = std::abs(x - y) < 3 || std::abs(x + y - 31) < 3;
            return cross ? Rgba{230, 230, 230, 255} : Rgba{170, 40, 40, 255};
        });
        Write(folder, "shuffle", 64, 32, [](int x, int y) {
            const bool arrow = (y >= 8 && y < 12 && x >= 10 && x < 50) || (y >= 20 && y < 24 && x >= 14 && x < 54) ||
                               (x >= 46 && x < 52 && std::abs(y - 10) < 52 - x) ||
                               (x >= 12 && x < 18 && std::abs(y - 22) < x - 12);
            return arrow ? Rgba{250, 240, 200, 255} : Rgba{60, 100, 70, 255};
        });
        Write(folder, "kessvar", 64, 64, [](int x, int y) {
            const bool door = x >= 14 && x < 50 && y >= 6 && y < 62;
            const bool knob = (x - 42) * (x - 42) + (y - 36) * (y - 36) < 9;
            return knob   ? Rgba{230, 200, 80, 255}
                   : door ? Rgba{110, 70, 40, 255}
                          : Rgba{0, 0, 0, 0};
        });

        // The click mask: one white texture and a pack whose only layer is
        // the tile's face, 64 x 128 with the face's pixels set.
        Write(folder, "layers", 64, 128, [](int, int) { return Rgba{255, 255, 255, 0}; });
        VelkorTools::SrfMaterial material;
        material.filtering = true;
        material.alphaBlend = true;
        material.blendSource = 4;
        material.blendDestination = 5;
        VelkorTools::SrfLayer layer;
        layer.textureName = "layers";
        material.layers.push_back(layer);
        VelkorTools::WriteWholeFile(folder + "/layers.srf", VelkorTools::WriteSrf(material));
        tools::texture_pack::PackRecord pack;
        tools::texture_pack::LayerRecord mask;
        mask.name = "click_mask";
        tools::texture_pack::FrameRecord frame;
        frame.maskWidth = 64;
        frame.maskHeight = 128;
        // Mask rows run bottom-up in GUI units: the face of the tile.
        frame.mask = tools::texture_pack::BuildMask(64, 128, [](uint32_t x, uint32_t y) {
            return InFace(int(x), int(127 - y));
        });
        mask.frames.push_back(frame);
        pack.layers.push_back(mask);
        if (!tools::texture_pack::WriteTexturePackFile(folder + "/layers.tpk", pack)) {
            std::fprintf(stderr, "make_mahjong_pictures: cannot write %s/layers.tpk\n", folder.c_str());
            return 1;
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_mahjong_pictures: %s\n", error.what());
        return 1;
    }
}
