// make_moon_maze: writes the moon maze's board picture (RGBA PNG) from the
// game's own maze: a grid of 15 x 10 cells on a night-blue floor, a light
// wall wherever the moon cannot leave a cell towards its neighbour, the
// goal cell as a golden ring (wider than the moon, so that it still shows
// once the moon rests there), the start cell as a faint ring, and red dashes
// along the board's edge wherever no wall closes it: a slide through such a
// side carries the moon off the board and back to its start. The
// picture covers the board (x 248.6 to 887.6, y 148.8 to 631.8 of the
// scene, y up), which the board layer shows stretched to its own size; its
// sides are powers of two, as every texture's must be.
//
//   make_moon_maze OUTPUT
#include "content/generators/GeneratorCanvas.h"
#include "game/minigames/alchemist_ritual/AlchemistRitualModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

namespace gen = content_generators;
namespace moon = TheGame::AlchemistRitual;

constexpr int kWidth = 1024;
constexpr int kHeight = 512;
constexpr float kLeft = 248.6f;
constexpr float kBottom = 148.8f;
constexpr float kBoardWidth = moon::kColumnPitch * moon::kColumns;
constexpr float kBoardHeight = moon::kRowPitch * moon::kRows;
constexpr float kWall = 3.0f; // half the thickness of a wall, scene units

struct Rgba {
    uint8_t r, g, b, a;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: make_moon_maze OUTPUT\n", stderr);
        return 2;
    }
    const moon::Maze maze = moon::BuildMaze();
    const Rgba floor{52, 52, 92, 255};
    const Rgba seam{66, 66, 112, 255};
    const Rgba wall{226, 214, 170, 255};
    const Rgba goal{255, 206, 80, 255};
    const Rgba start{120, 120, 170, 255};
    const Rgba drop{220, 70, 60, 255};
    std::vector<Rgba> pixels(std::size_t(kWidth) * kHeight, floor);
    const float sx = kWidth / kBoardWidth;
    const float sy = kHeight / kBoardHeight;
    // Scene units, y up; the picture's rows run from the top.
    auto fill = [&](float x0, float y0, float x1, float y1, Rgba colour) {
        const int left = std::max(0, int(std::lround((x0 - kLeft) * sx)));
        const int right = std::min(kWidth, int(std::lround((x1 - kLeft) * sx)));
        const int top = std::max(0, int(std::lround(kHeight - (y1 - kBottom) * sy)));
        const int bottom = std::min(kHeight, int(std::lround(kHeight - (y0 - kBottom) * sy)));
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                pixels[std::size_t(y) * kWidth + std::size_t(x)] = colour;
    };
    // A ring round a cell's centre, between the radii r0 and r1.
    auto ring = [&](float cx, float cy, float r0, float r1, Rgba colour) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const float px = kLeft + (float(x) + 0.5f) / sx;
                const float py = kBottom + (float(kHeight - y) - 0.5f) / sy;
                const float d = std::hypot(px - cx, py - cy);
                if (d >= r0 && d <= r1)
                    pixels[std::size_t(y) * kWidth + std::size_t(x)] = colour;
            }
    };
    auto cellLeft = [](int c) { return kLeft + moon::kColumnPitch * float(c); };
    auto cellBottom = [](int r) { return kBottom + moon::kRowPitch * float(r); };
    // Faint seams between the cells, so that a slide can be counted.
    for (int c = 1; c < moon::kColumns; ++c)
        fill(cellLeft(c) - 0.6f, kBottom, cellLeft(c) + 0.6f, kBottom + kBoardHeight, seam);
    for (int r = 1; r < moon::kRows; ++r)
        fill(kLeft, cellBottom(r) - 0.6f, kLeft + kBoardWidth, cellBottom(r) + 0.6f, seam);
    auto centre = [&](int c, int r, float& x, float& y) {
        x = cellLeft(c) + moon::kColumnPitch / 2;
        y = cellBottom(r) + moon::kRowPitch / 2;
    };
    float x = 0, y = 0;
    centre(moon::kGoalCol, moon::kGoalRow, x, y);
    fill(cellLeft(moon::kGoalCol) + 2, cellBottom(moon::kGoalRow) + 2, cellLeft(moon::kGoalCol + 1) - 2,
         cellBottom(moon::kGoalRow + 1) - 2, Rgba{96, 82, 60, 255});
    // The ring is wider than the moon, so that it still shows round the
    // moon once the moon rests on the goal.
    ring(x, y, 19.0f, 22.0f, goal);
    ring(x, y, 6.0f, 9.0f, goal);
    centre(moon::kStartCol, moon::kStartRow, x, y);
    ring(x, y, 15.0f, 17.0f, start);
    // The walls: a side the moon may not leave through, drawn on the cell's
    // edge (both cells of a wall agree, so each wall is drawn twice alike).
    for (int r = 0; r < moon::kRows; ++r)
        for (int c = 0; c < moon::kColumns; ++c) {
            const auto& open = maze[std::size_t(moon::kColumns * r + c)];
            const float l = cellLeft(c), b = cellBottom(r);
            const float rt = cellLeft(c + 1), t = cellBottom(r + 1);
            if (!open[0])
                fill(l - kWall, t - kWall, rt + kWall, t + kWall, wall);
            if (!open[1])
                fill(rt - kWall, b - kWall, rt + kWall, t + kWall, wall);
            if (!open[2])
                fill(l - kWall, b - kWall, rt + kWall, b + kWall, wall);
            if (!open[3])
                fill(l - kWall, b - kWall, l + kWall, t + kWall, wall);
        }
    // The open stretches of the board's edge, dashed in red a little
    // outside it, so that they read as a drop and not as a wall.
    const float dash = 7.0f;
    for (int c = 0; c < moon::kColumns; ++c)
        for (float s = 0; s < moon::kColumnPitch - 2; s += 2 * dash) {
            const float x0 = cellLeft(c) + 3 + s;
            const float x1 = std::min(x0 + dash, cellLeft(c + 1) - 3);
            if (maze[std::size_t(c)][2])
                fill(x0, kBottom + 1, x1, kBottom + 5, drop);
            if (maze[std::size_t(moon::kColumns * (moon::kRows - 1) + c)][0])
                fill(x0, kBottom + kBoardHeight - 5, x1, kBottom + kBoardHeight - 1, drop);
        }
    for (int r = 0; r < moon::kRows; ++r)
        for (float s = 0; s < moon::kRowPitch - 2; s += 2 * dash) {
            const float y0 = cellBottom(r) + 3 + s;
            const float y1 = std::min(y0 + dash, cellBottom(r + 1) - 3);
            if (maze[std::size_t(moon::kColumns * r)][3])
                fill(kLeft + 1, y0, kLeft + 5, y1, drop);
            if (maze[std::size_t(moon::kColumns * r + moon::kColumns - 1)][1])
                fill(kLeft + kBoardWidth - 5, y0, kLeft + kBoardWidth - 1, y1, drop);
        }
    std::vector<uint8_t> bytes;
    bytes.reserve(pixels.size() * 4);
    for (const Rgba& p : pixels)
        bytes.insert(bytes.end(), {p.r, p.g, p.b, p.a});
    return gen::WriteRgbaPng("make_moon_maze", argv[1], bytes.data(), kWidth, kHeight) ? 0 : 1;
}
