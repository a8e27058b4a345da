// make_ants_maze: writes the ant maze's board picture (RGBA PNG) from the
// game's own maze: sandy corridors, dark walls wherever the ant cannot pass
// from a cell to its neighbour, and the nest's cells marked. The picture
// covers the fogged board (x 140 to 880, y 181 to 710 of the scene, y up),
// which the board layer shows stretched to its own size; its sides are
// powers of two, as every texture's must be.
//
//   make_ants_maze OUTPUT
#include "content/generators/GeneratorCanvas.h"
#include "game/minigames/colony_of_ants/ColonyOfAntsModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

namespace gen = content_generators;
namespace ants = TheGame::ColonyOfAntsMinigame;

constexpr int kMazeWidth = 15; // cells across
constexpr int kMazeHeight = 9; // cells up
constexpr int kWidth = 1024;
constexpr int kHeight = 512;
constexpr float kBoardWidth = 740.0f;
constexpr float kBoardHeight = 529.0f;
constexpr float kLeft = 140.0f;
constexpr float kBottom = 181.0f;
constexpr float kHalfCellX = 24.1f;
constexpr float kHalfCellY = 28.0f;
constexpr float kWall = 5.0f; // half the thickness of a wall

struct Rgba {
    uint8_t r, g, b, a;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: make_ants_maze OUTPUT\n", stderr);
        return 2;
    }
    const ants::MazeText& maze = ants::SharedMaze();
    const Rgba floor{178, 146, 96, 255};
    const Rgba wall{58, 40, 26, 255};
    const Rgba nest{120, 72, 40, 255};
    std::vector<Rgba> pixels(std::size_t(kWidth) * kHeight, wall);
    auto fill = [&](float x0, float y0, float x1, float y1, Rgba colour) {
        // Scene units, y up; the picture's rows run from the top.
        const float sx = kWidth / kBoardWidth;
        const float sy = kHeight / kBoardHeight;
        const int left = std::max(0, int(std::lround((x0 - kLeft) * sx)));
        const int right = std::min(kWidth, int(std::lround((x1 - kLeft) * sx)));
        const int top = std::max(0, int(std::lround(kHeight - (y1 - kBottom) * sy)));
        const int bottom = std::min(kHeight, int(std::lround(kHeight - (y0 - kBottom) * sy)));
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                pixels[std::size_t(y) * kWidth + std::size_t(x)] = colour;
    };
    // Every cell's floor, widened through each side the ant can pass.
    for (int y = 0; y < kMazeHeight; ++y)
        for (int x = 0; x < kMazeWidth; ++x) {
            const VelkorEngine::Vector2 c = ants::CellCentre({x, y});
            const float right = maze.CanLeave(x, y, 1) ? kHalfCellX + kWall : kHalfCellX - kWall;
            const float up = maze.CanLeave(x, y, 2) ? kHalfCellY + kWall : kHalfCellY - kWall;
            const float left = maze.CanLeave(x, y, 3) ? kHalfCellX + kWall : kHalfCellX - kWall;
            const float down = maze.CanLeave(x, y, 4) ? kHalfCellY + kWall : kHalfCellY - kWall;
            fill(c.x - left, c.y - kHalfCellY + kWall, c.x + right, c.y + kHalfCellY - kWall, floor);
            fill(c.x - kHalfCellX + kWall, c.y - down, c.x + kHalfCellX - kWall, c.y + up, floor);
            if (maze.Cell(x, y) == '*')
                fill(c.x - 10, c.y - 10, c.x + 10, c.y + 10, nest);
        }
    std::vector<uint8_t> bytes;
    bytes.reserve(pixels.size() * 4);
    for (const Rgba& p : pixels)
        bytes.insert(bytes.end(), {p.r, p.g, p.b, p.a});
    return gen::WriteRgbaPng("make_ants_maze", argv[1], bytes.data(), kWidth, kHeight) ? 0 : 1;
}
