// make_bonfire_shapes: writes the bonfire game's block pictures (RGBA PNG,
// 256 x 256), one for each shape the game defines (BonfireModel's masks), so
// that a block shows exactly the cells its mask fills:
//   piece_<name>.png  the shape's 3 x 3 box, its filled cells light (the
//                     layer tints them) with a darker rim along the shape's
//                     outline and faint seams between its cells, its empty
//                     cells transparent.
// The picture spans the whole box: mask row 0 at the top, column 0 on the
// left, as the board lays them out. The tray, shadow and board looks all use
// it, so a block keeps its shape wherever it stands.
//
//   make_bonfire_shapes OUTPUT_FOLDER
#include "content/generators/GeneratorCanvas.h"
#include "game/minigames/bonfire/BonfireModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

namespace bonfire = TheGame::Bonfire;

constexpr int kSize = 256;      // picture side in pixels
constexpr int kSamples = 4;     // per pixel side, for soft edges
constexpr double kRim = 0.07;   // rim width, in cells
constexpr double kSeam = 0.025; // half width of a seam between two cells, in cells

bool Filled(const bonfire::Mask& mask, int row, int column)
{
    return row >= 0 && row < 3 && column >= 0 && column < 3 && mask[std::size_t(row * 3 + column)] != 0;
}

// Distance from a point of the box (cell units) to the square of cell
// (row, column).
double DistanceToCell(double x, double y, int row, int column)
{
    const double dx = std::max({double(column) - x, 0.0, x - double(column + 1)});
    const double dy = std::max({double(row) - y, 0.0, y - double(row + 1)});
    return std::hypot(dx, dy);
}

struct Shade {
    double grey = 0, alpha = 0;
};

// The look of one point of the box (cell units, y down).
Shade ShadeAt(const bonfire::Mask& mask, double x, double y)
{
    const int column = std::clamp(int(x), 0, 2);
    const int row = std::clamp(int(y), 0, 2);
    if (!Filled(mask, row, column))
        return {0.0, 0.0};
    // Nearest point outside the shape: an empty neighbour or beyond the box.
    double outside = 1e9;
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc)
            if ((dr != 0 || dc != 0) && !Filled(mask, row + dr, column + dc))
                outside = std::min(outside, DistanceToCell(x, y, row + dr, column + dc));
    if (outside < kRim)
        return {0.5, 1.0};
    // Seams where the cell meets a filled neighbour.
    const double fx = x - double(column), fy = y - double(row);
    if ((fx < kSeam && Filled(mask, row, column - 1)) || (fx > 1.0 - kSeam && Filled(mask, row, column + 1)) ||
        (fy < kSeam && Filled(mask, row - 1, column)) || (fy > 1.0 - kSeam && Filled(mask, row + 1, column)))
        return {0.75, 1.0};
    // A soft light from the upper left, so the cells read as blocks.
    return {0.92 + 0.08 * (1.0 - (fx + fy) / 2.0), 1.0};
}

bool Write(const std::string& path, const bonfire::Mask& mask)
{
    std::vector<uint8_t> bytes(std::size_t(kSize) * kSize * 4);
    for (int row = 0; row < kSize; ++row)
        for (int column = 0; column < kSize; ++column) {
            double grey = 0, alpha = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double x = (column + (sx + 0.5) / kSamples) * 3.0 / kSize;
                    const double y = (row + (sy + 0.5) / kSamples) * 3.0 / kSize;
                    const Shade s = ShadeAt(mask, x, y);
                    grey += s.grey * s.alpha;
                    alpha += s.alpha;
                }
            const auto byte = [](double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
            const uint8_t g = byte(alpha > 0 ? grey / alpha : 0.0);
            uint8_t* out = &bytes[(std::size_t(row) * kSize + std::size_t(column)) * 4];
            out[0] = out[1] = out[2] = g;
            out[3] = byte(alpha / (kSamples * kSamples));
        }
    return content_generators::WriteRgbaPng("make_bonfire_shapes", path, bytes.data(), kSize, kSize);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: make_bonfire_shapes OUTPUT_FOLDER\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    for (const bonfire::PieceKind& kind : bonfire::kPieces)
        if (!Write(folder + "/piece_" + kind.name + ".png", kind.mask))
            return 1;
    return 0;
}
