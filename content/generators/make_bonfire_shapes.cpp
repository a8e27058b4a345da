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
//   turn_button.png   the button that turns the block held (120 x 50
//                     units): a light plate with a rim and an arrow round
//                     its middle that turns a quarter clockwise, as the
//                     block does; the layer's grey tints it.
//
//   make_bonfire_shapes OUTPUT_FOLDER
#include "content/generators/GeneratorCanvas.h"
#include "content/generators/HallPainter.h"
#include "game/minigames/bonfire/BonfireModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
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

namespace hall = content_generators::hall;

// The turn button in its layer's units (y up): a plate with a rim, and a
// dark arrow on a ring round the middle that runs clockwise and ends in its
// head.
hall::Painter TurnButton(double width, double height)
{
    return [=](hall::Point p) {
        hall::Colour out = hall::WithAlpha(hall::Rgb(0.96, 0.96, 0.96),
                                           hall::Cover(hall::RoundRect(p, 1, 1, width - 1, height - 1, 8)));
        out = hall::Over(out, hall::WithAlpha(hall::Rgb(0.6, 0.6, 0.6),
                                              hall::Cover(std::abs(hall::RoundRect(p, 3, 3, width - 3, height - 3, 6)) - 1.2)));
        const hall::Colour ink = hall::Rgb(0.18, 0.16, 0.14);
        const hall::Point c{width / 2, height / 2};
        const double radius = height * 0.3;
        const double start = 100.0, sweep = 270.0; // degrees, clockwise from start
        const double r = std::hypot(p.x - c.x, p.y - c.y);
        double behind = start - std::atan2(p.y - c.y, p.x - c.x) * 180.0 / hall::kPi;
        while (behind < 0)
            behind += 360.0;
        while (behind >= 360.0)
            behind -= 360.0;
        if (behind <= sweep)
            out = hall::Over(out, hall::WithAlpha(ink, hall::Cover(std::abs(r - radius) - 2.2)));
        // The head at the arc's end, pointing along the clockwise turn.
        const double end = (start - sweep) * hall::kPi / 180.0;
        const hall::Point head{c.x + radius * std::cos(end), c.y + radius * std::sin(end)};
        const hall::Point along{std::sin(end), -std::cos(end)};
        const hall::Point q{p.x - head.x, p.y - head.y};
        const double forward = q.x * along.x + q.y * along.y;
        const double across = std::abs(q.x * along.y - q.y * along.x);
        const double inside = std::max(-forward - 1.0, across - (8.0 - forward) * 0.8);
        if (forward < 8.0)
            out = hall::Over(out, hall::WithAlpha(ink, hall::Cover(inside)));
        return out;
    };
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
    try {
        hall::WritePicture("make_bonfire_shapes", folder + "/turn_button.png", 120, 50, TurnButton(120, 50));
    } catch (const std::exception&) {
        return 1;
    }
    return 0;
}
