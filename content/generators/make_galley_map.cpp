// make_galley_map: writes the galley's map (RGBA PNG) from its data file and
// the game's chip table: an island under the route (the sea left clear), the route's
// paths as sandy roads between their points, every point as a stop, and
// each chip's own place ringed in the chip's colour. A chip picture stands
// with its lower-left corner on its point and its chip is drawn 42 units up
// and right of that corner (content/CMakeLists.txt), so every place drawn
// here lies there too: the game takes the point nearest to 20 units down and
// left of a click, so a click anywhere on a stop or its ring means that
// stop's point. The picture covers
// the map layer (1024 x 768 units, y up), stretched to its own size; its
// sides are powers of two, as every texture's must be.
//
// With --lit it writes instead the roads as they light up: a warm glow along
// every road and round every stop, clear elsewhere.
//  - lit_1.png to lit_7.png: all the roads, lit once the puzzle is solved,
//    cut into seven bands side by side from the left, each kLitBandWidth x
//    kLitHeight units with its lower-left corner at (kLitLeft + (i - 1) x
//    kLitBandWidth, kLitBottom) of the map (the galley close-up's layers
//    "path_1" to "path_7" stand there). A road or stop that the bands would
//    not cover whole is an error.
//  - paths.png: the stretch of road round each chip's own place, lit while
//    the chip stands there, one kStretchSide square per chip in the chip
//    table's order from the left of the picture, the middle of each on the
//    middle of the chip's place (the texture pack "galley_minigame/paths"
//    cuts it and places its frames there). It fades out towards its edge;
//    once the puzzle is solved the lit roads cover it.
//
//   make_galley_map OUTPUT GALLEY_XML
//   make_galley_map --lit FOLDER GALLEY_XML
#include "content/generators/GeneratorCanvas.h"
#include "game/minigames/galley/GalleyModel.h"
#include "tools/bytes/Regex.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace gen = content_generators;
namespace galley = TheGame::GalleyMinigame;

constexpr int kSide = 1024;
constexpr double kWidth = 1024.0;
constexpr double kHeight = 768.0;
constexpr double kCentre = 42.0; // from a point to the middle of its chip

// The drawn roads and stops: their half widths, and how far the lit glow
// reaches beyond them.
constexpr double kRoadHalf = 12.0;
constexpr double kStopRadius = 22.0;
constexpr double kGlow = 8.0;

// The lit roads' seven bands (map units) and the pictures they are drawn in.
constexpr int kLitBands = 7;
constexpr double kLitLeft = 88.0;
constexpr double kLitBottom = 96.0;
constexpr double kLitBandWidth = 96.0;
constexpr double kLitHeight = 496.0;
constexpr int kLitPictureWidth = 128;
constexpr int kLitPictureHeight = 512;

// The lit stretch round a chip's place: its square, and the distances from
// the place's middle over which it fades out.
constexpr int kStretchSide = 256;
constexpr int kStretchPictureWidth = 2048;
constexpr double kStretchFadeFrom = 80.0;
constexpr double kStretchFadeTo = 120.0;
static_assert(galley::kChipCount * kStretchSide <= kStretchPictureWidth);

// The chips' colours, as their pictures are drawn (content/CMakeLists.txt),
// in the chip table's order.
const std::array<std::array<double, 3>, galley::kChipCount> kChipColours = {{
    {0.53, 0.56, 0.63},
    {0.25, 0.44, 0.78},
    {0.78, 0.28, 0.16},
    {0.63, 0.44, 0.25},
    {0.85, 0.72, 0.31},
}};

using Point = std::array<double, 2>;
struct Segment {
    Point a, b;
};

// The light (alpha 0 to 1) at a point of the map: full on the drawn roads
// and stops, fading out over the glow's reach beyond them.
double Light(double x, double y, const std::vector<Segment>& roads, const std::vector<Point>& stops)
{
    double outside = 1e9;
    for (const Segment& s : roads)
        outside = std::min(outside, gen::SegmentDistance(x, y, s.a[0], s.a[1], s.b[0], s.b[1]) - kRoadHalf);
    for (const Point& stop : stops)
        outside = std::min(outside, std::hypot(x - stop[0], y - stop[1]) - kStopRadius);
    return std::clamp(1.0 - outside / kGlow, 0.0, 1.0);
}

void PutLight(uint8_t* out, double alpha)
{
    out[0] = 255;
    out[1] = 220;
    out[2] = 110;
    out[3] = uint8_t(std::lround(alpha * 255));
}

// The seven pictures of the lit roads, each stretched over its band, and the
// picture of the stretches round the chips' places.
bool WriteLitRoads(const std::string& folder, const std::vector<Segment>& roads, const std::vector<Point>& stops,
                   const std::vector<Point>& homes)
{
    const double right = kLitLeft + kLitBands * kLitBandWidth;
    const double top = kLitBottom + kLitHeight;
    auto inside = [&](const Point& p, double reach) {
        return p[0] - reach >= kLitLeft && p[0] + reach <= right && p[1] - reach >= kLitBottom &&
               p[1] + reach <= top;
    };
    for (const Segment& s : roads)
        if (!inside(s.a, kRoadHalf + kGlow) || !inside(s.b, kRoadHalf + kGlow)) {
            std::fputs("make_galley_map: a road reaches past the lit bands\n", stderr);
            return false;
        }
    for (const Point& stop : stops)
        if (!inside(stop, kStopRadius + kGlow)) {
            std::fputs("make_galley_map: a stop reaches past the lit bands\n", stderr);
            return false;
        }
    std::vector<uint8_t> bytes(std::size_t(kLitPictureWidth) * kLitPictureHeight * 4);
    for (int band = 0; band < kLitBands; ++band) {
        const double left = kLitLeft + band * kLitBandWidth;
        for (int py = 0; py < kLitPictureHeight; ++py)
            for (int px = 0; px < kLitPictureWidth; ++px) {
                const double x = left + (px + 0.5) * kLitBandWidth / kLitPictureWidth;
                const double y = kLitBottom + (kLitPictureHeight - py - 0.5) * kLitHeight / kLitPictureHeight; // y up
                PutLight(&bytes[(std::size_t(py) * kLitPictureWidth + std::size_t(px)) * 4], Light(x, y, roads, stops));
            }
        const std::string path = folder + "/lit_" + std::to_string(band + 1) + ".png";
        if (!gen::WriteRgbaPng("make_galley_map", path, bytes.data(), kLitPictureWidth, kLitPictureHeight))
            return false;
    }
    std::vector<uint8_t> stretches(std::size_t(kStretchPictureWidth) * kStretchSide * 4, 0);
    for (std::size_t chip = 0; chip < homes.size(); ++chip)
        for (int py = 0; py < kStretchSide; ++py)
            for (int px = 0; px < kStretchSide; ++px) {
                const double dx = px + 0.5 - kStretchSide / 2.0;
                const double dy = kStretchSide / 2.0 - py - 0.5; // y up
                const double fade =
                    std::clamp((kStretchFadeTo - std::hypot(dx, dy)) / (kStretchFadeTo - kStretchFadeFrom), 0.0, 1.0);
                const std::size_t column = chip * kStretchSide + std::size_t(px);
                PutLight(&stretches[(std::size_t(py) * kStretchPictureWidth + column) * 4],
                         fade * Light(homes[chip][0] + dx, homes[chip][1] + dy, roads, stops));
            }
    return gen::WriteRgbaPng("make_galley_map", folder + "/paths.png", stretches.data(), kStretchPictureWidth,
                             kStretchSide);
}

} // namespace

int main(int argc, char** argv)
{
    const bool lit = argc == 4 && std::string(argv[1]) == "--lit";
    if (argc != 3 && !lit) {
        std::fputs("usage: make_galley_map OUTPUT GALLEY_XML\n       make_galley_map --lit FOLDER GALLEY_XML\n",
                   stderr);
        return 2;
    }
    const char* output = argv[argc - 2];
    const char* dataFile = argv[argc - 1];
    const std::optional<std::string> input = gen::ReadWholeFile("make_galley_map", dataFile);
    if (!input)
        return 1;
    const std::string& text = *input;
    std::map<int, std::array<double, 2>> points;
    const std::regex point(R"re(<point\s+id="(\d+)"\s+pos="(-?\d+)[ ,]+(-?\d+)")re");
    for (std::sregex_iterator it(text.begin(), text.end(), point), end; it != end; ++it)
        points[std::stoi((*it)[1])] = {std::stod((*it)[2]) + kCentre, std::stod((*it)[3]) + kCentre};
    std::vector<Segment> roads;
    std::vector<Point> stops;
    const std::regex path(R"re(<path\s+points="([^"]*)")re");
    for (std::sregex_iterator it(text.begin(), text.end(), path), end; it != end; ++it) {
        std::istringstream numbers((*it)[1].str());
        int previous = -1, number = 0;
        while (numbers >> number) {
            if (!points.count(number)) {
                std::fprintf(stderr, "make_galley_map: a path names the unknown point %d\n", number);
                return 1;
            }
            stops.push_back(points[number]);
            if (previous >= 0)
                roads.push_back({points[previous], points[number]});
            previous = number;
        }
    }
    for (const galley::ChipDef& chip : galley::kChips)
        if (!points.count(chip.home)) {
            std::fprintf(stderr, "make_galley_map: %s has no point %d\n", dataFile, int(chip.home));
            return 1;
        }
    if (roads.empty()) {
        std::fprintf(stderr, "make_galley_map: %s has no paths\n", dataFile);
        return 1;
    }
    if (lit) {
        std::vector<Point> homes;
        for (const galley::ChipDef& chip : galley::kChips)
            homes.push_back(points[chip.home]);
        return WriteLitRoads(output, roads, stops, homes) ? 0 : 1;
    }
    std::vector<uint8_t> bytes(std::size_t(kSide) * kSide * 4);
    for (int py = 0; py < kSide; ++py)
        for (int px = 0; px < kSide; ++px) {
            const double x = (px + 0.5) * kWidth / kSide;
            const double y = (kSide - py - 0.5) * kHeight / kSide; // y up
            double road = 1e9;
            for (const Segment& s : roads)
                road = std::min(road, gen::SegmentDistance(x, y, s.a[0], s.a[1], s.b[0], s.b[1]));
            // The sea is left clear: the close-up's own ground, which fills
            // the screen, shows through. Land within reach of the roads.
            std::array<double, 3> c = {0.14, 0.28, 0.44};
            bool sea = true;
            if (road < 90.0 + 12.0 * std::sin(x * 0.02) * std::cos(y * 0.025)) {
                c = {0.36, 0.5, 0.3};
                sea = false;
            }
            if (road < kRoadHalf)
                c = road > 9.0 ? std::array<double, 3>{0.45, 0.36, 0.22} : std::array<double, 3>{0.86, 0.76, 0.54};
            for (const auto& stop : stops) {
                const double d = std::hypot(x - stop[0], y - stop[1]);
                if (d < kStopRadius)
                    c = d > 18.0 ? std::array<double, 3>{0.45, 0.36, 0.22} : std::array<double, 3>{0.93, 0.86, 0.66};
            }
            // Each chip's own place: a ring of its colour just round the
            // chip (64 units across), so that it still shows round the chip
            // standing there.
            for (std::size_t i = 0; i < galley::kChips.size(); ++i) {
                const auto& home = points[galley::kChips[i].home];
                const double d = std::hypot(x - home[0], y - home[1]);
                if (d > 33.0 && d < 38.0)
                    c = kChipColours[i];
                if (d >= 38.0 && d < 40.0)
                    c = {0.2, 0.16, 0.1};
            }
            uint8_t* out = &bytes[(std::size_t(py) * kSide + std::size_t(px)) * 4];
            for (int k = 0; k < 3; ++k)
                out[k] = uint8_t(std::lround(std::clamp(c[std::size_t(k)], 0.0, 1.0) * 255));
            out[3] = sea ? 0 : 255;
        }
    return gen::WriteRgbaPng("make_galley_map", output, bytes.data(), kSide, kSide) ? 0 : 1;
}
