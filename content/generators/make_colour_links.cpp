// make_colour_links: writes the colour map's board picture (RGBA PNG): a
// parchment on which every region of the scene is a light box and every pair
// of regions that may not share a colour (the game's own neighbour table)
// is joined by a dark link, so that the rule can be read off the board.
// The regions' boxes come from the scene's click areas "part_s_NN"
// (position and size); the picture covers the board layer "board" (its
// position and size in the scene, 736 x 570 units, y up), which shows it
// stretched to its own size; its sides are powers of two, as every
// texture's must be.
//
//   make_colour_links OUTPUT SCENE_XML
#include "content/generators/GeneratorCanvas.h"
#include "game/minigames/color_map/ColorMapModel.h"
#include "tools/bytes/Regex.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace gen = content_generators;
namespace cmap = TheGame::ColorMap;

constexpr int kSide = 1024;
constexpr double kWidth = 736.0;
constexpr double kHeight = 570.0;
constexpr double kLink = 2.5; // half a link's thickness, scene units
constexpr double kRim = 3.0;  // a box's dark rim, scene units

struct Box {
    double x = 0, y = 0, w = 0, h = 0;
    bool found = false;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: make_colour_links OUTPUT SCENE_XML\n", stderr);
        return 2;
    }
    const std::optional<std::string> input = gen::ReadWholeFile("make_colour_links", argv[2]);
    if (!input)
        return 1;
    const std::string& scene = *input;
    // Where the board stands: the picture's lower-left corner.
    std::smatch board;
    if (!std::regex_search(scene, board, std::regex(R"re(<board\s[^>]*position="([-\d.]+) ([-\d.]+)")re"))) {
        std::fprintf(stderr, "make_colour_links: %s has no board layer with a position\n", argv[2]);
        return 1;
    }
    const double left = std::stod(board[1]), bottom = std::stod(board[2]);
    std::array<Box, cmap::kRegionCount> boxes{};
    const std::regex area(R"re(<part_s_(\d\d)\s[^>]*position="([-\d.]+) ([-\d.]+)"\s+size="([\d.]+) ([\d.]+)")re");
    for (std::sregex_iterator it(scene.begin(), scene.end(), area), end; it != end; ++it) {
        const int region = std::stoi((*it)[1]) - 1;
        if (region < 0 || region >= cmap::kRegionCount)
            continue;
        boxes[std::size_t(region)] = {std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]),
                                      std::stod((*it)[5]), true};
    }
    for (int r = 0; r < cmap::kRegionCount; ++r)
        if (!boxes[std::size_t(r)].found) {
            std::fprintf(stderr, "make_colour_links: %s has no click area part_s_%s\n", argv[2],
                         cmap::RegionNumber(r).c_str());
            return 1;
        }
    struct Link {
        double ax, ay, bx, by;
    };
    std::vector<Link> links;
    for (int r = 0; r < cmap::kRegionCount; ++r)
        for (int n : cmap::Neighbours(r))
            if (n > r) {
                const Box& a = boxes[std::size_t(r)];
                const Box& b = boxes[std::size_t(n)];
                links.push_back({a.x + a.w / 2, a.y + a.h / 2, b.x + b.w / 2, b.y + b.h / 2});
            }
    std::vector<uint8_t> bytes(std::size_t(kSide) * kSide * 4);
    for (int py = 0; py < kSide; ++py)
        for (int px = 0; px < kSide; ++px) {
            // Scene units, y up; the picture's rows run from the top.
            const double x = left + (px + 0.5) * kWidth / kSide;
            const double y = bottom + (kSide - py - 0.5) * kHeight / kSide;
            std::array<double, 3> c = {0.82, 0.76, 0.6};
            for (const Link& link : links)
                if (gen::SegmentDistance(x, y, link.ax, link.ay, link.bx, link.by) < kLink)
                    c = {0.36, 0.26, 0.16};
            for (const Box& box : boxes)
                if (x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h) {
                    const bool rim = x < box.x + kRim || x >= box.x + box.w - kRim || y < box.y + kRim ||
                                     y >= box.y + box.h - kRim;
                    c = rim ? std::array<double, 3>{0.3, 0.22, 0.14} : std::array<double, 3>{0.95, 0.92, 0.84};
                }
            uint8_t* out = &bytes[(std::size_t(py) * kSide + std::size_t(px)) * 4];
            for (int k = 0; k < 3; ++k)
                out[k] = uint8_t(std::lround(c[std::size_t(k)] * 255));
            out[3] = 255;
        }
    return gen::WriteRgbaPng("make_colour_links", argv[1], bytes.data(), kSide, kSide) ? 0 : 1;
}
