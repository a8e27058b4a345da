// make_lid_network: writes the pump lid's plate (RGBA PNG) from the game's
// configuration file: the 9 x 9 network of grooves the chips slide along, a
// bar across every groove a node's flags close, a stud at every node, and
// each chip's finish place, one step beyond the network's edge, ringed in
// the chip's colour and joined to the network. Grid position (x, y) lies at
// (182 + 38.5 x, 166 + 0.125 x + 45.125 y) of the scene (y up), as the
// game places its chips before their offset. The picture covers the lid
// layer as it stands before the same offset (x 130 to 570, y 100 to 570):
// the scene moves the lid by the chips' offset (from -14, -14), so grooves
// and chips stay together. It is stretched to its own size; its sides are
// powers of two, as every texture's must be.
//
//   make_lid_network OUTPUT LID_XML
#include "content/generators/GeneratorCanvas.h"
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

constexpr int kSide = 512;
constexpr double kLeft = 130.0;
constexpr double kBottom = 100.0;
constexpr double kWidth = 440.0;
constexpr double kHeight = 470.0;
constexpr int kNodes = 9;

// Flags in button order: up, right, down, left.
constexpr std::array<const char*, 4> kFlagNames = {"up", "right", "down", "left"};

std::array<double, 2> Screen(double x, double y)
{
    return {182.0 + 38.5 * x, 166.0 + 0.125 * x + 45.125 * y};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: make_lid_network OUTPUT LID_XML\n", stderr);
        return 2;
    }
    const std::optional<std::string> input = gen::ReadWholeFile("make_lid_network", argv[2]);
    if (!input)
        return 1;
    const std::string& text = *input;
    // open[x][y][flag]: the network's flags, the board's edges closed.
    bool open[kNodes][kNodes][4];
    for (int x = 0; x < kNodes; ++x)
        for (int y = 0; y < kNodes; ++y) {
            open[x][y][0] = y < kNodes - 1;
            open[x][y][1] = x < kNodes - 1;
            open[x][y][2] = y > 0;
            open[x][y][3] = x > 0;
        }
    const std::size_t linesAt = text.find("<lines>");
    const std::size_t linesEnd = text.find("</lines>");
    if (linesAt == std::string::npos || linesEnd == std::string::npos) {
        std::fprintf(stderr, "make_lid_network: %s has no lines\n", argv[2]);
        return 1;
    }
    const std::string lines = text.substr(linesAt, linesEnd - linesAt);
    const std::regex row(R"re(<row\s*/>|<row>([\s\S]*?)</row>)re");
    const std::regex node(R"re(<node\s([^>]*)/?>)re");
    int y = 0;
    for (std::sregex_iterator it(lines.begin(), lines.end(), row), end; it != end; ++it, ++y) {
        const std::string nodes = (*it)[1].str();
        for (std::sregex_iterator n(nodes.begin(), nodes.end(), node); n != end; ++n) {
            const std::string attributes = (*n)[1].str();
            std::smatch number;
            if (!std::regex_search(attributes, number, std::regex(R"re(number="(\d+)")re")))
                continue;
            const int x = std::stoi(number[1]);
            if (x < 0 || x >= kNodes || y >= kNodes)
                continue;
            for (std::size_t f = 0; f < kFlagNames.size(); ++f)
                if (std::regex_search(attributes, std::regex(std::string("\\b") + kFlagNames[f] + "=\"")))
                    open[x][y][f] = false;
        }
    }
    struct Finish {
        std::array<double, 2> place, edge;
        std::array<double, 3> colour;
    };
    // The chips' colours as the scene draws them, in configuration order.
    const std::array<std::array<double, 3>, 2> colours = {{{0.9, 0.5, 0.2}, {0.2, 0.6, 0.9}}};
    std::vector<Finish> finishes;
    const std::regex chip(R"re(<chip\s[^>]*finish_position="(-?\d+) (-?\d+)")re");
    for (std::sregex_iterator it(text.begin(), text.end(), chip), end; it != end; ++it) {
        const int fx = std::stoi((*it)[1]), fy = std::stoi((*it)[2]);
        const int ex = std::clamp(fx, 0, kNodes - 1), ey = std::clamp(fy, 0, kNodes - 1);
        finishes.push_back({Screen(fx, fy), Screen(ex, ey), colours[finishes.size() % colours.size()]});
    }
    std::vector<uint8_t> bytes(std::size_t(kSide) * kSide * 4);
    for (int py = 0; py < kSide; ++py)
        for (int px = 0; px < kSide; ++px) {
            const double sx = kLeft + (px + 0.5) * kWidth / kSide;
            const double sy = kBottom + (kSide - py - 0.5) * kHeight / kSide;
            std::array<double, 3> c = {0.3, 0.3, 0.33};
            auto groove = [&](std::array<double, 2> a, std::array<double, 2> b) {
                const double d = gen::SegmentDistance(sx, sy, a[0], a[1], b[0], b[1]);
                if (d < 5.0)
                    c = d > 3.5 ? std::array<double, 3>{0.42, 0.42, 0.46} : std::array<double, 3>{0.14, 0.14, 0.16};
            };
            for (const Finish& f : finishes)
                groove(f.edge, f.place);
            for (int x = 0; x < kNodes; ++x)
                for (int yy = 0; yy < kNodes; ++yy) {
                    if (x + 1 < kNodes && open[x][yy][1] && open[x + 1][yy][3])
                        groove(Screen(x, yy), Screen(x + 1, yy));
                    if (yy + 1 < kNodes && open[x][yy][0] && open[x][yy + 1][2])
                        groove(Screen(x, yy), Screen(x, yy + 1));
                }
            for (int x = 0; x < kNodes; ++x)
                for (int yy = 0; yy < kNodes; ++yy) {
                    const auto p = Screen(x, yy);
                    if (std::hypot(sx - p[0], sy - p[1]) < 5.0)
                        c = {0.55, 0.55, 0.6};
                    // A closed side inside the network: a bar across it.
                    if (x + 1 < kNodes && !(open[x][yy][1] && open[x + 1][yy][3])) {
                        const auto q = Screen(x + 0.5, yy);
                        if (std::abs(sx - q[0]) < 3.0 && std::abs(sy - q[1]) < 18.0)
                            c = {0.85, 0.3, 0.2};
                    }
                    if (yy + 1 < kNodes && !(open[x][yy][0] && open[x][yy + 1][2])) {
                        const auto q = Screen(x, yy + 0.5);
                        if (std::abs(sy - q[1]) < 3.0 && std::abs(sx - q[0]) < 16.0)
                            c = {0.85, 0.3, 0.2};
                    }
                }
            for (const Finish& f : finishes) {
                const double d = std::hypot(sx - f.place[0], sy - f.place[1]);
                if (d > 17.0 && d < 23.0)
                    c = f.colour;
            }
            uint8_t* out = &bytes[(std::size_t(py) * kSide + std::size_t(px)) * 4];
            for (int k = 0; k < 3; ++k)
                out[k] = uint8_t(std::lround(std::clamp(c[std::size_t(k)], 0.0, 1.0) * 255));
            out[3] = 255;
        }
    return gen::WriteRgbaPng("make_lid_network", argv[1], bytes.data(), kSide, kSide) ? 0 : 1;
}
