// The puzzle hall's close-ups in the built data, checked against the games'
// own tables: what a player reads off the screen (where a stroke can be
// drawn, where a rune ends, which block an amulet turns, where a block's
// light shows) must be what the game does, and nothing the player clicks
// may lie under the HUD's corner buttons or the instruction strip.
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileManager.h"
#include "engine/xml/XMLParser.h"
#include "game/minigames/elements_barrier/ElementsBarrierModel.h"
#include "game/minigames/runes_on_the_floor/RunesModel.h"
#include "support/PublishedValue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace {

using GameTools::XMLNode;
namespace runes = TheGame::RunesOnTheFloorMinigame;
namespace barrier = TheGame::ElementsBarrier;

struct Box {
    double left = 0, bottom = 0, right = 0, top = 0;
    double CentreX() const { return (left + right) / 2; }
    double CentreY() const { return (bottom + top) / 2; }
    bool Meets(const Box& o) const { return left < o.right && o.left < right && bottom < o.top && o.bottom < top; }
    bool Holds(const Box& o) const
    {
        return left <= o.left && o.right <= right && bottom <= o.bottom && o.top <= top;
    }
};

// The HUD over the play area (its units, y up): the corner buttons at the
// bottom left and right and the instruction strip between them.
const Box kHud[] = {{0, 0, 160, 160}, {880, 0, 1024, 160}, {160, 0, 880, 100}};

// A close-up's layers, read through the engine's files as the game reads
// them.
class HallCloseUp {
public:
    explicit HallCloseUp(const std::string& file)
        : log(L"Test", L"", false, false, L""), files(VelkorEngine::Utf8ToWide(VELKOR_GAME_FOLDER), true)
    {
        GameTools::XMLParser().LoadFile(std::string(VELKOR_GAME_FOLDER) + "/data/scenes/puzzle_hall/" + file, root);
    }

    bool Loaded() const { return root && root->GetChild("layers"); }

    // The layer at a "/"-separated path below <layers>, placed in the
    // close-up's units (a child's position is from its parent's).
    Box Layer(const std::string& path) const
    {
        const XMLNode<char>* node = root->GetChild("layers");
        double x = 0, y = 0;
        std::istringstream parts(path);
        for (std::string name; node && std::getline(parts, name, '/');) {
            node = node->GetChild(name.c_str());
            if (!node)
                break;
            double px = 0, py = 0;
            if (const char* position = node->GetAttribute("position"))
                std::sscanf(position, "%lf %lf", &px, &py);
            x += px;
            y += py;
        }
        if (!node) {
            ADD_FAILURE() << "no layer " << path;
            return {};
        }
        double w = 0, h = 0;
        if (const char* size = node->GetAttribute("size"))
            std::sscanf(size, "%lf %lf", &w, &h);
        return {x, y, x + w, y + h};
    }

private:
    testsupport::PublishedValue<VelkorEngine::MessageManager> log;
    testsupport::PublishedValue<VelkorEngine::FileManager> files;
    std::unique_ptr<XMLNode<char>> root;
};

std::string TwoDigits(uint32_t n)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02u", n);
    return text;
}

double Cross(double ax, double ay, double bx, double by, double cx, double cy)
{
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

double SegmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Segments AB and CD share no point (collinear ones only when their
// stretches along the line do not overlap).
bool SegmentsApart(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy)
{
    const double c1 = Cross(ax, ay, bx, by, cx, cy), c2 = Cross(ax, ay, bx, by, dx, dy);
    const double c3 = Cross(cx, cy, dx, dy, ax, ay), c4 = Cross(cx, cy, dx, dy, bx, by);
    if (c1 * c2 > 0 || c3 * c4 > 0)
        return true;
    if (c1 != 0 || c2 != 0 || c3 != 0 || c4 != 0)
        return false;
    // All four on one line: compare their stretches along it.
    const bool alongX = std::abs(bx - ax) >= std::abs(by - ay);
    const double p0 = alongX ? ax : ay, p1 = alongX ? bx : by, q0 = alongX ? cx : cy, q1 = alongX ? dx : dy;
    return std::max(p0, p1) < std::min(q0, q1) || std::max(q0, q1) < std::min(p0, p1);
}

TEST(HallGames, TheRunesFloorShowsEveryStrokeApartAndEachRuneEndOnItsDot)
{
    HallCloseUp scene("lighthouse_runes.xml");
    ASSERT_TRUE(scene.Loaded());
    std::array<Box, runes::kDotCount + 1> dots{};
    for (uint32_t d = 1; d <= runes::kDotCount; ++d)
        dots[d] = scene.Layer("parent_dots/d_" + TwoDigits(d));
    auto x = [&](uint32_t d) { return dots[d].CentreX(); };
    auto y = [&](uint32_t d) { return dots[d].CentreY(); };

    // Two strokes with no dot in common never cross or touch, and no stroke
    // runs over a dot it does not join: each stroke a player sees is one
    // the game draws between those two dots only.
    for (std::size_t i = 0; i < runes::kRibTable.size(); ++i) {
        const auto [a, b] = runes::kRibTable[i];
        for (uint32_t d = 1; d <= runes::kDotCount; ++d)
            if (d != a && d != b) {
                EXPECT_GT(SegmentDistance(x(d), y(d), x(a), y(a), x(b), y(b)), 25.0)
                    << "stroke " << a << "-" << b << " passes dot " << d;
            }
        for (std::size_t j = i + 1; j < runes::kRibTable.size(); ++j) {
            const auto [c, e] = runes::kRibTable[j];
            if (c == a || c == b || e == a || e == b)
                continue;
            const bool apart = SegmentsApart(x(a), y(a), x(b), y(b), x(c), y(c), x(e), y(e));
            EXPECT_TRUE(apart) << "strokes " << a << "-" << b << " and " << c << "-" << e << " cross";
        }
    }

    // Each rune's end pictures, glows and click zones are centred on its
    // end dots.
    for (const runes::RuneDef& rune : runes::kRunes)
        for (const auto& [picture, dot, selection] :
             {std::tuple{rune.picture1, rune.dot1, rune.selection1}, std::tuple{rune.picture2, rune.dot2, rune.selection2}})
            for (const std::string& layer :
                 {"rune_" + TwoDigits(picture), "rglow_" + TwoDigits(picture), std::string(selection)}) {
                const Box box = scene.Layer(layer);
                EXPECT_NEAR(box.CentreX(), x(dot), 0.5) << layer;
                EXPECT_NEAR(box.CentreY(), y(dot), 0.5) << layer;
            }

    // Nothing to click lies under the HUD.
    std::vector<std::string> targets{"tryapka", "active_zone_sub_book"};
    for (uint32_t d = 1; d <= runes::kDotCount; ++d)
        targets.push_back("parent_dots/d_" + TwoDigits(d));
    for (const runes::RuneDef& rune : runes::kRunes)
        targets.insert(targets.end(), {rune.chalkLayer, rune.selection1, rune.selection2});
    for (const std::string& target : targets)
        for (const Box& hud : kHud)
            EXPECT_FALSE(scene.Layer(target).Meets(hud)) << target << " lies under the HUD";
}

TEST(HallGames, TheBarriersAmuletsStandBesideTheBlocksTheyTurnAndEachElementsLightRoundItsCorner)
{
    HallCloseUp scene("lighthouse_barrier.xml");
    ASSERT_TRUE(scene.Loaded());
    // Slot s is tile s's home: the tile's holder (the base layer's parent).
    std::array<Box, barrier::kTileCount> slots{};
    for (int s = 0; s < barrier::kTileCount; ++s) {
        const std::string base = barrier::kTiles[s].baseLayer;
        slots[s] = scene.Layer(base.substr(0, base.find('/')));
    }
    auto block = [&](int topLeft) {
        Box b = slots[topLeft];
        for (int s : {topLeft + 1, topLeft + 4, topLeft + 5}) {
            b.left = std::min(b.left, slots[s].left);
            b.bottom = std::min(b.bottom, slots[s].bottom);
            b.right = std::max(b.right, slots[s].right);
            b.top = std::max(b.top, slots[s].top);
        }
        return b;
    };
    // Each amulet lies nearer the block it turns than any other amulet's
    // block, and nearer it than the middle block; the whirligig stands
    // under the middle block, clear of the HUD.
    for (int c = 0; c < barrier::kControlCount; ++c) {
        const Box control = scene.Layer(std::string(barrier::kControlNames[c]) + "_n");
        for (const Box& hud : kHud)
            EXPECT_FALSE(control.Meets(hud)) << barrier::kControlNames[c] << " lies under the HUD";
        const Box own = block(barrier::kControlBlocks[c]);
        if (std::string(barrier::kControlNames[c]) == "whirligig") {
            EXPECT_NEAR(control.CentreX(), own.CentreX(), 1.0);
            EXPECT_LT(control.top, own.bottom);
            continue;
        }
        const double mine = std::hypot(control.CentreX() - own.CentreX(), control.CentreY() - own.CentreY());
        for (int other = 0; other < barrier::kControlCount; ++other) {
            if (other == c)
                continue;
            const Box theirs = block(barrier::kControlBlocks[other]);
            EXPECT_LT(mine, std::hypot(control.CentreX() - theirs.CentreX(), control.CentreY() - theirs.CentreY()))
                << barrier::kControlNames[c] << " stands nearer the block of " << barrier::kControlNames[other];
        }
    }
    // An element's light frames the four slots whose target it is.
    for (int element = 0; element < 4; ++element) {
        const Box light = scene.Layer(barrier::kElementGlowLayers[element]);
        int framed = 0;
        for (int s = 0; s < barrier::kTileCount; ++s)
            if (barrier::kSlotTarget[s] == element) {
                EXPECT_TRUE(light.Holds(slots[s])) << barrier::kElementGlowLayers[element] << " misses slot " << s;
                ++framed;
            }
        EXPECT_EQ(framed, 4);
    }
}

} // namespace
