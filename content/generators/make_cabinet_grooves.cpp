// make_cabinet_grooves: writes the weapon cabinet lock's plate (RGBA PNG): a
// steel plate with a dark groove between every two slots that the game's own
// groove table joins, so that the player sees where a chip can slide. The
// sockets' middles come from the cabinet scene's "slot_selection_N" layers
// (each socket's click zone, drawn over the socket with the socket's middle
// at its own): a chip standing in a slot and the groove's end are drawn
// there too. The picture covers the plate (the scene's "cabinet_back" layer, y
// up), which shows it stretched to its own size; its sides are powers of
// two, as every texture's must be.
//
//   make_cabinet_grooves OUTPUT SCENE_XML
#include "content/generators/GeneratorCanvas.h"
#include "game/minigames/weapon_cabinet/WeaponCabinetModel.h"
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
namespace cabinet = TheGame::WeaponCabinet;

constexpr int kSide = 1024;
constexpr double kGroove = 9.0; // half a groove's width, units

// The "W H" of the size attribute of the first layer named `layer`.
std::optional<std::array<double, 2>> LayerSize(const std::string& scene, const std::string& layer)
{
    const std::regex size("<" + layer + R"re(\s[^>]*size="([\d.]+) ([\d.]+)")re");
    std::smatch match;
    if (!std::regex_search(scene, match, size))
        return std::nullopt;
    return std::array<double, 2>{std::stod(match[1]), std::stod(match[2])};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: make_cabinet_grooves OUTPUT SCENE_XML\n", stderr);
        return 2;
    }
    const std::optional<std::string> input = gen::ReadWholeFile("make_cabinet_grooves", argv[2]);
    if (!input)
        return 1;
    const std::string& scene = *input;
    const auto plate = LayerSize(scene, "cabinet_back");
    if (!plate) {
        std::fprintf(stderr, "make_cabinet_grooves: %s has no cabinet_back layer with a size\n", argv[2]);
        return 1;
    }
    const double width = (*plate)[0], height = (*plate)[1];
    struct Centre {
        double x = 0, y = 0;
        bool found = false;
    };
    std::array<Centre, cabinet::kSlotCount> slots{};
    const std::regex slot(
        R"re(<slot_selection_(\d)\s[^>]*position="([-\d.]+) ([-\d.]+)"[^>]*size="([\d.]+) ([\d.]+)")re");
    for (std::sregex_iterator it(scene.begin(), scene.end(), slot), end; it != end; ++it) {
        const int index = std::stoi((*it)[1]) - 1;
        if (index >= 0 && index < cabinet::kSlotCount)
            slots[std::size_t(index)] = {std::stod((*it)[2]) + std::stod((*it)[4]) / 2,
                                         std::stod((*it)[3]) + std::stod((*it)[5]) / 2, true};
    }
    for (int k = 0; k < cabinet::kSlotCount; ++k)
        if (!slots[std::size_t(k)].found) {
            std::fprintf(stderr, "make_cabinet_grooves: %s has no layer slot_selection_%d with a size\n", argv[2],
                         k + 1);
            return 1;
        }
    std::vector<uint8_t> bytes(std::size_t(kSide) * kSide * 4);
    for (int py = 0; py < kSide; ++py)
        for (int px = 0; px < kSide; ++px) {
            const double x = (px + 0.5) * width / kSide;
            const double y = (kSide - py - 0.5) * height / kSide; // y up
            // Brushed steel: a slight sheen across the plate.
            const double sheen = 0.3 + 0.04 * std::sin(y * 0.05 + x * 0.01);
            std::array<double, 3> c = {sheen, sheen, sheen + 0.02};
            double groove = 1e9;
            for (int a = 0; a < cabinet::kSlotCount; ++a)
                for (int b : cabinet::Neighbours(a))
                    if (b > a)
                        groove = std::min(groove, gen::SegmentDistance(x, y, slots[std::size_t(a)].x, slots[std::size_t(a)].y,
                                                                       slots[std::size_t(b)].x, slots[std::size_t(b)].y));
            if (groove < kGroove)
                c = groove > kGroove - 2.0 ? std::array<double, 3>{0.45, 0.45, 0.48}
                                           : std::array<double, 3>{0.1, 0.1, 0.12};
            uint8_t* out = &bytes[(std::size_t(py) * kSide + std::size_t(px)) * 4];
            for (int k = 0; k < 3; ++k)
                out[k] = uint8_t(std::lround(std::clamp(c[std::size_t(k)], 0.0, 1.0) * 255));
            out[3] = 255;
        }
    return gen::WriteRgbaPng("make_cabinet_grooves", argv[1], bytes.data(), kSide, kSide) ? 0 : 1;
}
