// make_trunk_chips: writes the tree trunk's chip pictures (RGBA PNG, 128 x
// 128, shown on 96 x 84 layers) from the game's own board file, so that the
// pictures always show the lines the rules join:
//   <layer>.png         the chip: a wooden hexagon with a dark groove for
//                       each of its lines, from contact point to contact
//                       point, so the player sees what can be joined;
//   <layer>_line_<k>.png line k alone, light (the layer tints it), laid over
//                       its groove when the flow lights it;
//   hex.png             the bare hexagon, light, for the click flash and
//                       the click area;
//   hex_rim.png         its edge alone, light, for the hover glow, which
//                       leaves the lines in sight.
// The game turns a chip about its centre in a space stretched across by
// kStretchBefore; the hexagon is regular in that space, its sides facing
// 0, 60, ..., 300 degrees from side 1 (on the right, toward the next chip in
// a row) counter-clockwise, side s holding contact points 2s and 2s + 1 in
// counter-clockwise order, so that a point meets its neighbour's mirrored
// point and one turn carries side s onto side s + 1.
//
//   make_trunk_chips BOARD_FILE OUTPUT_FOLDER
#include "content/generators/GeneratorCanvas.h"
#include "engine/core/Errors.h"
#include "engine/xml/XMLParser.h"
#include "game/minigames/tree_trunk/TreeTrunkGameplay.h"
#include "game/minigames/tree_trunk/TreeTrunkModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace trunk = TheGame::TreeTrunk;

constexpr int kSize = 128;      // picture side in pixels
constexpr double kWidth = 96.0; // the chip layer, in scene units
constexpr double kHeight = 84.0;
constexpr double kRadius = 41.0; // the hexagon's corner radius in the stretched space
constexpr double kPi = 3.14159265358979323846;
constexpr int kSamples = 4; // per pixel side, for soft edges

struct Point {
    double x = 0, y = 0;
};

struct Colour {
    double r = 0, g = 0, b = 0, a = 0;
};

// Layer units (y up, from the lower-left corner) of a point of the
// stretched space centred on the chip.
Point ToLayer(const Point& p)
{
    return {p.x / double(trunk::kStretchBefore) + kWidth / 2.0, p.y + kHeight / 2.0};
}

Point Corner(double degrees)
{
    return {kRadius * std::cos(degrees * kPi / 180.0), kRadius * std::sin(degrees * kPi / 180.0)};
}

double SideAngle(int side)
{
    return double(side - 1) * 60.0;
}

// Contact point `index` (0 to 11) in the stretched space.
Point ContactPoint(int index)
{
    const int side = index / 2;
    const double t = index % 2 == 0 ? 1.0 / 3.0 : 2.0 / 3.0;
    const Point a = Corner(SideAngle(side) - 30.0);
    const Point b = Corner(SideAngle(side) + 30.0);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

bool InsideHexagon(const Point& stretched, double inset)
{
    const double apothem = kRadius * std::cos(30.0 * kPi / 180.0) - inset;
    for (int s = 0; s < trunk::kSides; ++s) {
        const double angle = SideAngle(s) * kPi / 180.0;
        if (stretched.x * std::cos(angle) + stretched.y * std::sin(angle) > apothem)
            return false;
    }
    return true;
}

// A line as a curve in layer units: it leaves each contact point straight
// inward, so lines between neighbouring sides bend and lines across run
// straight (or in a gentle S when their points are offset).
std::vector<Point> LineCurve(int a, int b)
{
    const Point pa = ContactPoint(a);
    const Point pb = ContactPoint(b);
    const double reach = 0.45 * std::hypot(pb.x - pa.x, pb.y - pa.y);
    const double na = SideAngle(a / 2) * kPi / 180.0;
    const double nb = SideAngle(b / 2) * kPi / 180.0;
    const Point ca{pa.x - std::cos(na) * reach, pa.y - std::sin(na) * reach};
    const Point cb{pb.x - std::cos(nb) * reach, pb.y - std::sin(nb) * reach};
    std::vector<Point> curve;
    for (int i = 0; i <= 48; ++i) {
        const double t = double(i) / 48.0, u = 1.0 - t;
        const Point p{u * u * u * pa.x + 3 * u * u * t * ca.x + 3 * u * t * t * cb.x + t * t * t * pb.x,
                      u * u * u * pa.y + 3 * u * u * t * ca.y + 3 * u * t * t * cb.y + t * t * t * pb.y};
        curve.push_back(ToLayer(p));
    }
    return curve;
}

double DistanceToCurve(const Point& p, const std::vector<Point>& curve)
{
    double best = 1e9;
    for (std::size_t i = 0; i + 1 < curve.size(); ++i) {
        const Point& a = curve[i];
        const Point& b = curve[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double length2 = dx * dx + dy * dy;
        double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(p.x - (a.x + dx * t), p.y - (a.y + dy * t)));
    }
    return best;
}

// Paints each pixel from the colour of its samples (layer units, y up;
// the picture's rows run from the top) and writes the PNG.
bool Write(const std::string& path, const std::function<Colour(const Point&)>& shade)
{
    std::vector<uint8_t> bytes(std::size_t(kSize) * kSize * 4);
    for (int row = 0; row < kSize; ++row)
        for (int column = 0; column < kSize; ++column) {
            Colour sum;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double px = (column + (sx + 0.5) / kSamples) / kSize;
                    const double py = (row + (sy + 0.5) / kSamples) / kSize;
                    const Colour c = shade(Point{px * kWidth, (1.0 - py) * kHeight});
                    sum.r += c.r * c.a;
                    sum.g += c.g * c.a;
                    sum.b += c.b * c.a;
                    sum.a += c.a;
                }
            uint8_t* out = &bytes[(std::size_t(row) * kSize + std::size_t(column)) * 4];
            const double alpha = sum.a / (kSamples * kSamples);
            const auto byte = [](double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
            out[0] = byte(sum.a > 0 ? sum.r / sum.a : 0);
            out[1] = byte(sum.a > 0 ? sum.g / sum.a : 0);
            out[2] = byte(sum.a > 0 ? sum.b / sum.a : 0);
            out[3] = byte(alpha);
        }
    return content_generators::WriteRgbaPng("make_trunk_chips", path, bytes.data(), kSize, kSize);
}

Point Stretched(const Point& layer)
{
    return {(layer.x - kWidth / 2.0) * double(trunk::kStretchBefore), layer.y - kHeight / 2.0};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: make_trunk_chips BOARD_FILE OUTPUT_FOLDER\n", stderr);
        return 2;
    }
    const std::optional<std::string> input = content_generators::ReadWholeFile("make_trunk_chips", argv[1]);
    if (!input)
        return 1;
    const std::string& text = *input;
    trunk::BoardConfig board;
    try {
        std::unique_ptr<GameTools::XMLNode<char>> root;
        const std::wstring name(argv[1], argv[1] + std::char_traits<char>::length(argv[1]));
        GameTools::XMLParser().ParseBuffer(text.data(), text.size(), name, root);
        if (!root)
            throw VelkorEngine::Error();
        board = trunk::ReadBoard(*root, name);
    } catch (const VelkorEngine::Error& error) {
        std::string message;
        for (wchar_t c : error.message)
            message.push_back(c < 128 ? char(c) : '?');
        std::fprintf(stderr, "make_trunk_chips: %s is not a tree trunk board: %s\n", argv[1], message.c_str());
        return 1;
    }
    const std::string folder = argv[2];

    const Colour wood{0.58, 0.40, 0.21, 1.0};
    const Colour rim{0.36, 0.23, 0.11, 1.0};
    const Colour groove{0.16, 0.10, 0.05, 1.0};
    const Colour light{1.0, 1.0, 1.0, 1.0};
    const Colour clear{0.0, 0.0, 0.0, 0.0};

    if (!Write(folder + "/hex.png", [&](const Point& p) { return InsideHexagon(Stretched(p), 0.0) ? light : clear; }))
        return 1;
    if (!Write(folder + "/hex_rim.png", [&](const Point& p) {
            const Point s = Stretched(p);
            return InsideHexagon(s, 0.0) && !InsideHexagon(s, 5.0) ? light : clear;
        }))
        return 1;
    for (const trunk::CellConfig& cell : board.cells) {
        std::vector<std::vector<Point>> curves;
        for (const trunk::LineConfig& line : cell.lines)
            curves.push_back(line.a >= 0 ? LineCurve(line.a, line.b) : std::vector<Point>{});
        const bool chip = Write(folder + "/" + cell.layer + ".png", [&](const Point& p) {
            const Point s = Stretched(p);
            if (!InsideHexagon(s, 0.0))
                return clear;
            for (const std::vector<Point>& curve : curves)
                if (!curve.empty() && DistanceToCurve(p, curve) < 5.0)
                    return groove;
            return InsideHexagon(s, 3.5) ? wood : rim;
        });
        if (!chip)
            return 1;
        for (std::size_t k = 0; k < curves.size(); ++k) {
            if (curves[k].empty())
                continue;
            const std::string path = folder + "/" + cell.layer + "_line_" + std::to_string(k + 1) + ".png";
            if (!Write(path, [&](const Point& p) {
                    return InsideHexagon(Stretched(p), 0.0) && DistanceToCurve(p, curves[k]) < 3.5 ? light : clear;
                }))
                return 1;
        }
    }
    return 0;
}
