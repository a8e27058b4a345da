// make_galley_map: writes the galley's map (RGBA PNG) from its data file and
// the game's chip table: the sea, an island under the route, the route's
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
//   make_galley_map OUTPUT GALLEY_XML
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

// The chips' colours, as their pictures are drawn (content/CMakeLists.txt),
// in the chip table's order.
const std::array<std::array<double, 3>, galley::kChipCount> kChipColours = {{
    {0.53, 0.56, 0.63},
    {0.25, 0.44, 0.78},
    {0.78, 0.28, 0.16},
    {0.63, 0.44, 0.25},
    {0.85, 0.72, 0.31},
}};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: make_galley_map OUTPUT GALLEY_XML\n", stderr);
        return 2;
    }
    const std::optional<std::string> input = gen::ReadWholeFile("make_galley_map", argv[2]);
    if (!input)
        return 1;
    const std::string& text = *input;
    std::map<int, std::array<double, 2>> points;
    const std::regex point(R"re(<point\s+id="(\d+)"\s+pos="(-?\d+)[ ,]+(-?\d+)")re");
    for (std::sregex_iterator it(text.begin(), text.end(), point), end; it != end; ++it)
        points[std::stoi((*it)[1])] = {std::stod((*it)[2]) + kCentre, std::stod((*it)[3]) + kCentre};
    struct Segment {
        std::array<double, 2> a, b;
    };
    std::vector<Segment> roads;
    std::vector<std::array<double, 2>> stops;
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
            std::fprintf(stderr, "make_galley_map: %s has no point %d\n", argv[2], int(chip.home));
            return 1;
        }
    if (roads.empty()) {
        std::fprintf(stderr, "make_galley_map: %s has no paths\n", argv[2]);
        return 1;
    }
    std::vector<uint8_t> bytes(std::size_t(kSide) * kSide * 4);
    for (int py = 0; py < kSide; ++py)
        for (int px = 0; px < kSide; ++px) {
            const double x = (px + 0.5) * kWidth / kSide;
            const double y = (kSide - py - 0.5) * kHeight / kSide; // y up
            double road = 1e9;
            for (const Segment& s : roads)
                road = std::min(road, gen::SegmentDistance(x, y, s.a[0], s.a[1], s.b[0], s.b[1]));
            // Sea with a faint swell; land within reach of the roads.
            std::array<double, 3> c = {0.14, 0.28, 0.44};
            c[2] += 0.03 * std::sin(x * 0.04 + std::sin(y * 0.03) * 2.0);
            if (road < 90.0 + 12.0 * std::sin(x * 0.02) * std::cos(y * 0.025))
                c = {0.36, 0.5, 0.3};
            if (road < 12.0)
                c = road > 9.0 ? std::array<double, 3>{0.45, 0.36, 0.22} : std::array<double, 3>{0.86, 0.76, 0.54};
            for (const auto& stop : stops) {
                const double d = std::hypot(x - stop[0], y - stop[1]);
                if (d < 22.0)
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
            out[3] = 255;
        }
    return gen::WriteRgbaPng("make_galley_map", argv[1], bytes.data(), kSide, kSide) ? 0 : 1;
}
