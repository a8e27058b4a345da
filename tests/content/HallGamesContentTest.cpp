// The puzzle hall's close-ups in the built data, checked against the games'
// own tables: what a player reads off the screen (where a stroke can be
// drawn, where a rune ends, which block an amulet turns, where a block's
// light shows) must be what the game does, and nothing the player clicks
// may lie under the HUD's corner buttons or the instruction strip.
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileManager.h"
#include "engine/xml/XMLParser.h"
#include "game/minigames/bonfire/BonfireModel.h"
#include "game/minigames/colony_of_ants/ColonyOfAntsModel.h"
#include "game/minigames/elements_barrier/ElementsBarrierModel.h"
#include "game/minigames/runes_on_the_floor/RunesModel.h"
#include "game/minigames/weapon_cabinet/WeaponCabinetModel.h"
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
namespace cabinet = TheGame::WeaponCabinet;
namespace bonfire = TheGame::Bonfire;
namespace ants = TheGame::ColonyOfAntsMinigame;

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
    // `file` below the hall's scenes, or below data/scenes when it names
    // its folder.
    explicit HallCloseUp(const std::string& file)
        : log(L"Test", L"", false, false, L""), files(VelkorEngine::Utf8ToWide(VELKOR_GAME_FOLDER), true)
    {
        const std::string folder = file.find('/') == std::string::npos ? "puzzle_hall/" : "";
        GameTools::XMLParser().LoadFile(std::string(VELKOR_GAME_FOLDER) + "/data/scenes/" + folder + file, root);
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

    // The layer's own alpha (1 where it sets none).
    double Alpha(const std::string& name) const
    {
        const XMLNode<char>* node = root->GetChild("layers")->GetChild(name.c_str());
        const char* alpha = node ? node->GetAttribute("alpha") : nullptr;
        return alpha ? std::atof(alpha) : 1.0;
    }

    // The place of a top-level layer in the drawing order (later ones are
    // drawn over earlier ones and take the click first), -1 for none.
    int Order(const std::string& name) const
    {
        int index = 0;
        for (const XMLNode<char>* child : root->GetChild("layers")->GetChildren()) {
            if (child->GetName() == name)
                return index;
            ++index;
        }
        return -1;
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

// The cabinet lock's sockets, chips and tags as drawn (each round piece in
// the middle of its box; a socket's click zone is its drawn disc) against
// the game's groove table: every groove drawn joins two sockets the game
// joins, each shows a stretch of its own between its sockets, none runs
// under a third socket or crosses another, and a chip standing in a slot is
// drawn on its socket.
TEST(HallGames, TheCabinetShowsEveryGrooveOfTheGameClearOfTheOtherSockets)
{
    HallCloseUp scene("cargo_hold_sub_weapon_cabinet/weapon_cabinet_minigame.xml");
    ASSERT_TRUE(scene.Loaded());
    constexpr double kGrooveHalf = 9.0;
    std::array<Box, cabinet::kSlotCount> sockets{};
    for (int k = 0; k < cabinet::kSlotCount; ++k) {
        sockets[k] = scene.Layer("slot_selection_" + std::to_string(k + 1));
        const Box place = scene.Layer("slot_parent_" + std::to_string(k + 1));
        // A chip standing here is drawn on the socket: its picture box, at
        // the place, is centred on the socket's click zone. (The chip's own
        // click zone is a model the game puts at the place; the hall's
        // scenario picks the chips at their drawn middles.)
        const Box chip = scene.Layer("chip_3/chip_image");
        EXPECT_NEAR(place.left + (chip.right - chip.left) / 2, sockets[k].CentreX(), 0.5) << "slot " << k + 1;
        EXPECT_NEAR(place.bottom + (chip.top - chip.bottom) / 2, sockets[k].CentreY(), 0.5) << "slot " << k + 1;
        for (const Box& hud : kHud) {
            // The close-up puts the cabinet's plate at (112, 100) of the play area.
            const Box onScreen{sockets[k].left + 112, sockets[k].bottom + 100, sockets[k].right + 112,
                               sockets[k].top + 100};
            EXPECT_FALSE(onScreen.Meets(hud)) << "slot " << k + 1 << " lies under the HUD";
        }
    }
    const double radius = (sockets[0].right - sockets[0].left) / 2;
    auto x = [&](int k) { return sockets[k].CentreX(); };
    auto y = [&](int k) { return sockets[k].CentreY(); };
    std::vector<std::pair<int, int>> grooves;
    for (int a = 0; a < cabinet::kSlotCount; ++a)
        for (int b : cabinet::Neighbours(a))
            if (b > a)
                grooves.emplace_back(a, b);
    ASSERT_EQ(grooves.size(), 10u);
    for (std::size_t i = 0; i < grooves.size(); ++i) {
        const auto [a, b] = grooves[i];
        EXPECT_GT(std::hypot(x(a) - x(b), y(a) - y(b)) - 2 * radius, 30.0)
            << "groove " << a + 1 << "-" << b + 1 << " hides between its sockets";
        for (int k = 0; k < cabinet::kSlotCount; ++k)
            if (k != a && k != b) {
                EXPECT_GT(SegmentDistance(x(k), y(k), x(a), y(a), x(b), y(b)), radius + kGrooveHalf + 10)
                    << "groove " << a + 1 << "-" << b + 1 << " runs under socket " << k + 1;
            }
        for (std::size_t j = i + 1; j < grooves.size(); ++j) {
            const auto [c, e] = grooves[j];
            if (c == a || c == b || e == a || e == b)
                continue;
            EXPECT_TRUE(SegmentsApart(x(a), y(a), x(b), y(b), x(c), y(c), x(e), y(e)))
                << "grooves " << a + 1 << "-" << b + 1 << " and " << c + 1 << "-" << e + 1 << " cross";
        }
    }
    // A socket's tag lies clear of every socket and groove, nearer its own
    // socket than any other.
    for (int k = 0; k < cabinet::kChipCount; ++k) {
        const Box tag = scene.Layer("slot_tag_" + std::to_string(k + 1));
        const double half = std::hypot(tag.right - tag.left, tag.top - tag.bottom) / 2;
        const double own = std::hypot(tag.CentreX() - x(k), tag.CentreY() - y(k));
        for (int other = 0; other < cabinet::kSlotCount; ++other) {
            const double d = std::hypot(tag.CentreX() - x(other), tag.CentreY() - y(other));
            EXPECT_GT(d - half, radius) << "tag " << k + 1 << " covers socket " << other + 1;
            if (other != k) {
                EXPECT_LT(own, d) << "tag " << k + 1 << " stands nearer socket " << other + 1;
            }
        }
        for (const auto& [a, b] : grooves)
            EXPECT_GT(SegmentDistance(tag.CentreX(), tag.CentreY(), x(a), y(a), x(b), y(b)) - half, kGrooveHalf)
                << "tag " << k + 1 << " lies on groove " << a + 1 << "-" << b + 1;
    }
}

// The baskets' and the spiders' controls are drawn where they act: each
// basket's turntable (the layer that turns it) lies under the whole basket
// and its rim, the wheel that moves the tongs in the middle, and the frame
// round the place where a tongs waits at each basket is drawn over the
// tongs, so that the click on them is its; no two controls share a point,
// and none is hidden or under the HUD.
TEST(HallGames, TheBasketsControlsAreDrawnWhereTheyAct)
{
    for (const char* file : {"doors_minigame.xml", "hall_spiders.xml"}) {
        SCOPED_TRACE(file);
        HallCloseUp scene(file);
        ASSERT_TRUE(scene.Loaded());
        const char* const baskets[] = {"right", "bottom", "left"};
        std::vector<std::string> controls{"selection_center"};
        for (const char* basket : baskets) {
            const std::string turn = std::string("selection_") + basket;
            const std::string rim = std::string("rim_") + basket;
            EXPECT_TRUE(scene.Layer(turn).Holds(scene.Layer(rim))) << turn;
            EXPECT_TRUE(scene.Layer(turn).Holds(scene.Layer(basket))) << turn;
            controls.push_back(turn);
            const std::string zone = std::string("active_zone_tong_") + basket;
            for (const char* tongs : {"tongs_1", "tongs_2", "tongs_3", "rock_tongs_1", "rock_tongs_2", "rock_tongs_3"})
                EXPECT_GT(scene.Order(zone), scene.Order(tongs)) << zone << " is drawn under " << tongs;
            // The zone is the stand nearest its own basket.
            const Box z = scene.Layer(zone);
            for (const char* other : baskets)
                if (other != basket) {
                    EXPECT_LT(std::hypot(z.CentreX() - scene.Layer(basket).CentreX(),
                                         z.CentreY() - scene.Layer(basket).CentreY()),
                              std::hypot(z.CentreX() - scene.Layer(other).CentreX(),
                                         z.CentreY() - scene.Layer(other).CentreY()))
                        << zone << " stands nearer the " << other << " basket";
                }
            controls.push_back(zone);
        }
        for (std::size_t i = 0; i < controls.size(); ++i) {
            EXPECT_GE(scene.Alpha(controls[i]), 0.99) << controls[i] << " is not seen";
            for (const Box& hud : kHud)
                EXPECT_FALSE(scene.Layer(controls[i]).Meets(hud)) << controls[i] << " lies under the HUD";
            for (std::size_t j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(scene.Layer(controls[i]).Meets(scene.Layer(controls[j])))
                    << controls[i] << " and " << controls[j] << " share a point";
        }
    }
}

// The bonfire's carried piece is drawn round the pointer, its middle cell
// on the board cell under it, and lands on the cells it covers there: its
// board looks span exactly three board cells, and so does a look turned a
// quarter (the game widens it and lowers it by fixed factors before it
// turns it, so only cells of the matching shape keep it unsquashed). A
// piece carried over any cell reaches one cell past the board, and there,
// like the tray's pieces and the rotate button, it stays clear of the HUD,
// which would hide it.
TEST(HallGames, TheBonfiresPiecesAreDrawnOnTheCellsTheyTakeClearOfTheHud)
{
    HallCloseUp scene("lighthouse_bonfire.xml");
    ASSERT_TRUE(scene.Loaded());
    const Box cell = scene.Layer("cell_placeholder");
    const double w = cell.right - cell.left, h = cell.top - cell.bottom;
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    const Box reach{cell.left - w, cell.bottom - h, cell.left + 6 * w, cell.bottom + 6 * h};
    std::vector<std::string> shown{"button_01"};
    for (const auto& kind : bonfire::kPieces) {
        const std::string name = kind.name;
        for (const char* look : {"_on_01", "_on_02", "_on_03"}) {
            const Box board = scene.Layer(name + look);
            EXPECT_DOUBLE_EQ(board.right - board.left, 3 * w) << name << look;
            EXPECT_DOUBLE_EQ(board.top - board.bottom, 3 * h) << name << look;
            // Turned a quarter, the look's height lies across the board and
            // its width along it.
            EXPECT_NEAR((board.top - board.bottom) * bonfire::kTurnedHeight, 3 * w, 0.5) << name << look;
            EXPECT_NEAR((board.right - board.left) * bonfire::kTurnedWidth, 3 * h, 0.5) << name << look;
        }
        for (const char* look : {"_01", "_02", "_shadow"})
            shown.push_back(name + look);
    }
    for (const Box& hud : kHud) {
        EXPECT_FALSE(reach.Meets(hud)) << "a piece carried over the board reaches under the HUD";
        for (const std::string& layer : shown)
            EXPECT_FALSE(scene.Layer(layer).Meets(hud)) << layer << " lies under the HUD";
    }
}

// The ant is drawn in the middle of its light and of its arrows: the game
// puts the ant's 128-unit pictures (the ant in their middle) and the fog's
// window at fixed offsets from the ant's place, each under its own layer,
// and only the layers' places can bring the two middles together.
TEST(HallGames, TheAntIsDrawnInTheMiddleOfItsLight)
{
    HallCloseUp scene("lighthouse_ants.xml");
    ASSERT_TRUE(scene.Loaded());
    const Box pictures = scene.Layer("highlight_layer");
    const Box fog = scene.Layer("fog_layer");
    constexpr double kPictureSide = 128;
    // The light's clear area spans 2 to 206 across and 2 to 242 up from the
    // fog window's corner.
    const double antX = pictures.left + ants::kPictureOffset.x + kPictureSide / 2;
    const double antY = pictures.bottom + ants::kPictureOffset.y + kPictureSide / 2;
    const double lightX = fog.left + ants::kFogOffset.x + (2 + 206) / 2.0;
    const double lightY = fog.bottom + ants::kFogOffset.y + (2 + 242) / 2.0;
    EXPECT_NEAR(antX, lightX, 1.5);
    EXPECT_NEAR(antY, lightY, 1.5);
}

} // namespace
