// The seven games made by the factory over small scenes with every layer
// they need, driven through the GUI's input pass: skips and scripted clicks
// reach the solved state.
#include "minigames_common/MiniGameStage.h"

#include "engine/animation/AnimationControl.h"
#include "engine/core/Errors.h"
#include "game/minigames/common/MiniGameState.h"
#include "game/minigames/factory/MiniGamesFactory.h"
#include "game/minigames/galley/GalleyGameplay.h"
#include "game/minigames/military_base_door/MilitaryBaseDoorGameplay.h"
#include "game/minigames/platform_switcher/PlatformSwitcherGameplay.h"
#include "game/minigames/portal_emitter/PortalEmitterGameplay.h"
#include "game/minigames/refueller_pump_lid/RefuellerGameplay.h"
#include "game/minigames/runes_on_the_floor/RunesGameplay.h"
#include "game/minigames/temple_gate/TempleGateGameplay.h"
#include "game_tools/texture_pack/TexturePack.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using scenetest::Box;
using VelkorEngine::Vector2;

using Stage = minigametest::Stage;

// ---- military base door -------------------------------------------------------

Vector2 DoorPlace(int k) { return {10.0f + 60.0f * float(k % 4), 10.0f + 60.0f * float(k / 4)}; }

// The placeholders lie 300 below the tiles, so a test can tell whether a position came from a
// placeholder or from the tile's own layer: tile 5 is drawn at y 70 and its placeholder is at y
// 370. Layer names count from 1, tile indices from 0.
std::string DoorLayers()
{
    std::string layers = Box("pressed_glow", 0, 0, 50, 50, "alpha='0'");
    for (int k = 0; k < 16; ++k) {
        const std::string n = std::to_string(k + 1);
        const Vector2 p = DoorPlace(k);
        layers += Box("_" + n + "_placeholder", p.x, p.y + 300.0f, 50, 50);
        layers += Box("_" + n + "_induced", p.x, p.y, 50, 50, "alpha='0'");
    }
    // The tiles are added in a loop of their own, so that each comes after all the placeholders
    // and induced layers in the scene.
    for (int k = 0; k < 16; ++k) {
        const Vector2 p = DoorPlace(k);
        layers += Box("_" + std::to_string(k + 1), p.x, p.y, 50, 50);
    }
    return layers;
}

TEST_F(Stage, MilitaryBaseDoorIsSolvedBySwapsAndBySkip)
{
    Open("ce_military_base", DoorLayers());
    // The cast to a reference throws if the factory made another kind of game for this scene name.
    // It is done again after each Open or Reopen, because the game object is then a new one.
    auto& door = dynamic_cast<TheGame::MilitaryBaseDoor::Gameplay&>(*game);
    Idle(1.0f);
    // The places were read from the placeholders.
    EXPECT_FLOAT_EQ(door.model->places[5].y, DoorPlace(5).y + 300.0f);
    // Swap by clicks until every tile is home.
    for (int place = 0; place < 16; ++place) {
        // Finds which tile lies on this place now. If it is the place's own tile no click is made.
        int here = -1;
        for (int t = 0; t < 16; ++t)
            if (door.model->tiles[size_t(t)].place == place)
                here = t;
        if (here == place)
            continue;
        // The first click takes the tile that belongs here, wherever it lies, and the second takes
        // the tile in its way. Adding 25 aims at the middle of a 50 unit tile.
        const auto& a = door.model->tiles[size_t(place)].picturePosition;
        const auto& b = door.model->tiles[size_t(here)].picturePosition;
        Frame({a.x + 25.0f, a.y + 25.0f}, true);
        Frame({b.x + 25.0f, b.y + 25.0f}, true);
        // Lets the swap finish before the next pair is clicked, since the next click positions are
        // read from the tiles' current pictures.
        Idle(0.6f);
        ASSERT_EQ(door.model->tiles[size_t(place)].place, place) << place;
    }
    EXPECT_TRUE(game->IsCompleted());
    EXPECT_FALSE(game->WasCompletedBySkip());

    Open("ce_military_base", DoorLayers());
    game->Complete(true);
    Idle(1.0f);
    auto& skipped = dynamic_cast<TheGame::MilitaryBaseDoor::Gameplay&>(*game);
    EXPECT_TRUE(skipped.model->Solved());
    EXPECT_TRUE(game->WasCompletedBySkip());
    // Layer "_7" is tile 6. After the skip it has to stand on its placeholder, hence the 300 added
    // to y.
    EXPECT_FLOAT_EQ(player->FindLayer("_7")->GetSprite()->GetPosition().y, DoorPlace(6).y + 300.0f);
}


// ---- temple gate -------------------------------------------------------------

namespace tg = TheGame::TempleGate;

// Five places to a row, 60 apart: place 12 is in the third row at 160, 160. Zones 40 wide around
// these points do not touch, so a click reaches one place at most.
Vector2 PlacePoint(int p) { return {40.0f + 60.0f * float(p % 5), 40.0f + 60.0f * float(p / 5)}; }

// Builds a scene with totems that have real frame animations and runs them by hand, because the
// game waits for a move to end by its animation.
class TempleStage : public Stage {
protected:
    void OpenGate()
    {
        // A pack whose layer "totem" has the 91 frames of a totem's angles.
        auto pack = std::make_unique<GameTools::TexturePack>(s.keeper->GetShader("quad"));
        auto layer = std::make_unique<GameTools::TexturePackLayer>();
        layer->framesPerSecond = 30.0f;
        for (int f = 0; f <= tg::kLastFrame; ++f)
            layer->frames.push_back(std::make_unique<GameTools::TexturePackFrame>());
        pack->layers["totem"] = std::move(layer);
        // The keeper gets the raw pointer and this side gives up ownership, so the pack has to be
        // filled before this line. It also has to be known before Open, whose layers refer to it
        // by name.
        s.keeper->AddTexturePack("totems", pack.release());
        std::string layers;
        for (int t = 0; t < 6; ++t)
            for (int l = 0; l < 4; ++l) {
                // Four pictures for each totem, of which only the first starts visible. They stand
                // at x 600, well to the right of the zones, which end at x 300.
                const std::string name = tg::TotemLayerName(t, l);
                layers += "<" + name + " texture_pack='totems' texture_name='totem' position='600 " +
                          std::to_string(10 * t) + "' size='10 10'" + (l == 0 ? "" : " alpha='0'") + "/>";
            }
        for (int p = 0; p < tg::kPlaceCount; ++p) {
            const Vector2 at = PlacePoint(p);
            // The glows are set 400 below their zones, so that none of them covers a zone the
            // tests click.
            layers += Box(std::string("glow_") + tg::kPlaces[size_t(p)].name, at.x - 20.0f, at.y - 20.0f + 400.0f, 40,
                          40, "alpha='0'");
            layers += Box(std::string("active_zone_position_") + tg::kPlaces[size_t(p)].name, at.x - 20.0f,
                          at.y - 20.0f, 40, 40);
        }
        Open("temple_gate", layers);
    }
    // The frame with the totems' own animations advanced, as the sprite
    // manager does each frame.
    void GateFrame(int place = -1, bool click = false)
    {
        // The animations advance before the game's frame, so the game sees a move that has just
        // ended in the same step. At the pack's 30 frames per second, 0.05 s is one and a half
        // frames.
        for (int t = 0; t < 6; ++t)
            for (int l = 0; l < 4; ++l)
                player->FindLayer(tg::TotemLayerName(t, l))->GetSprite()->GetFrameAnimation()->Update(0.05f);
        // With no place given the pointer rests in the far corner, outside every zone.
        Frame(place >= 0 ? PlacePoint(place) : Vector2{799, 599}, click, 0.05f);
    }
};

TEST_F(TempleStage, TempleGateStrikesBackAndIsSolvedBySkip)
{
    OpenGate();
    auto& gate = dynamic_cast<tg::Gameplay&>(*game);
    // The game takes input only after it has run a frame.
    GateFrame();
    EXPECT_TRUE(game->IsInteractive());
    // Still pictures do not run.
    EXPECT_FALSE(player->FindLayer("toteml_1_00")->GetSprite()->GetFrameAnimation()->playing);
    // Right totem 3 waits on place 4; left totem 0 tries place 3 beside it.
    ASSERT_TRUE(gate.model->SetOccupants({0, 1, 2, 6, 3, 6, 6, 6, 6, 6, 6, 4, 5}));
    GateFrame(0, true);
    GateFrame(3, true);
    EXPECT_EQ(gate.model->state, 1u);
    // The cap ends the loop even if the move never finishes; the state check after it then fails
    // instead of the test hanging.
    for (int i = 0; i < 100 && gate.model->state != 0; ++i)
        GateFrame();
    EXPECT_EQ(gate.model->state, 0u);
    EXPECT_EQ(gate.model->occupant[0], 0);
    EXPECT_EQ(gate.model->selected, 0);
    // Right totem 4 from place 11 to place 8 meets no left totem there.
    GateFrame(11, true);
    // The strike left totem 0 selected, so the click on place 11 first has to take the selection
    // over before this one can send totem 4 on.
    GateFrame(8, true);
    for (int i = 0; i < 100 && gate.model->state != 0; ++i)
        GateFrame();
    EXPECT_EQ(gate.model->occupant[8], 4);

    game->Complete(true);
    // Forty frames of 0.05 s give the skip two seconds to fade out, place the totems and fade in
    // the final pictures.
    for (int i = 0; i < 40; ++i)
        GateFrame();
    EXPECT_EQ(gate.model->state, 5u);
    EXPECT_EQ(variables.GetVariable("temple_gate_minigame_skip_completed"), "1");
    EXPECT_TRUE(game->WasCompletedBySkip());
    // Right totem 1 is totem 3, and 03 is the last of its four pictures, the one the skip ends
    // with.
    EXPECT_FLOAT_EQ(player->FindLayer("totemr_1_03")->GetSprite()->GetAlpha(), 1.0f);
    EXPECT_FALSE(player->FindLayer("active_zone_position_1_1")->GetWindow()->enabled);
}

TEST_F(TempleStage, TempleGateRestoresItsTotems)
{
    OpenGate();
    auto& gate = dynamic_cast<tg::Gameplay&>(*game);
    // No frame runs between this and Reopen, so the solved arrangement is saved while the game is
    // not yet completed. Completion must then come from the restored game itself.
    ASSERT_TRUE(gate.model->SetOccupants({3, 4, 5, 6, 6, 6, 6, 6, 6, 6, 0, 1, 2}));
    Reopen("temple_gate");
    auto& again = dynamic_cast<tg::Gameplay&>(*game);
    EXPECT_EQ(again.model->occupant[0], 3);
    // Already solved: it completes on its first frame.
    GateFrame();
    EXPECT_TRUE(game->IsCompleted());
    EXPECT_FALSE(game->WasCompletedBySkip());
}

// ---- refueller pump lid --------------------------------------------------------

namespace rp = TheGame::RefuellerPumpLid;

// The three layers of a button share one spot, with the plain button last. Button b has its middle
// at x 525 + 60 * b and y 525, the point Push clicks.
std::string LidLayers()
{
    std::string layers;
    for (int b = 0; b < 4; ++b) {
        const std::string suffix = rp::kButtonSuffixes[size_t(b)];
        const float x = 500.0f + 60.0f * float(b);
        layers += Box("button_select_" + suffix, x, 500, 50, 50, "alpha='0'");
        layers += Box("button_use_" + suffix, x, 500, 50, 50, "alpha='0'");
        layers += Box("button_" + suffix, x, 500, 50, 50);
    }
    layers += Box("a_02", 0, 0, 20, 20, "alpha='0'") + Box("a_01", 0, 0, 30, 30);
    layers += Box("b_02", 0, 0, 20, 20, "alpha='0'") + Box("b_01", 0, 0, 30, 30);
    return layers;
}

class LidStage : public Stage {
protected:
    void OpenLid()
    {
        // Chip a has to go from column 6 to 9 in row 4, and chip b from row 6 to 9 in column 8, so
        // the second number grows upwards. The skip orders, button 1 and then button 0, are the
        // same two pushes that the test makes by hand.
        s.WriteData("data\\mini_games\\lid.xml",
                    "<lid><lines><r/><r/><r/><r/><r><n number='3' right='1'/></r></lines>"
                    "<chips><c name='a' start_position='6 4' finish_position='9 4' offset='5 5'/>"
                    "<c name='b' start_position='8 6' finish_position='8 9'/></chips>"
                    "<skip_orders><o move='1'/><o move='0'/></skip_orders></lid>");
        Open("refueller_pump_lid", LidLayers(),
             "<refueller_pump_lid config_file_name='data\\mini_games\\lid.xml'/>");
    }
    // Presses a button and waits two seconds, long enough for the chips to come to rest before the
    // test looks at them.
    void Push(int button)
    {
        Frame({525.0f + 60.0f * float(button), 525}, true);
        Idle(2.0f);
    }
};

TEST_F(LidStage, RefuellerIsSolvedByPushesAndBySkip)
{
    OpenLid();
    auto& lid = dynamic_cast<rp::Gameplay&>(*game);
    EXPECT_TRUE(game->softReset);
    // Right: chip a slides to the edge and into its finish beyond it; b
    // stays against the edge.
    Push(1);
    EXPECT_EQ(lid.model->chips[0].position, (rp::IntPair{9, 4}));
    EXPECT_EQ(lid.model->chips[1].position, (rp::IntPair{8, 6}));
    const rp::Vec2 screen = rp::ScreenPosition({9, 4});
    // The picture stands at the cell's screen position plus the chip's offset from the config, 5
    // in each direction.
    EXPECT_FLOAT_EQ(player->FindLayer("a_01")->GetSprite()->GetPosition().x, screen.x + 5.0f);
    // The chip's second picture, hidden at the start, shows once the chip is in its finish.
    EXPECT_FLOAT_EQ(player->FindLayer("a_02")->GetSprite()->GetAlpha(), 1.0f);
    EXPECT_FALSE(game->IsCompleted());
    // Up, saved after its first step and restored: the push goes on and
    // brings b home.
    Frame({525.0f, 525}, true);
    Reopen("refueller_pump_lid");
    auto& again = dynamic_cast<rp::Gameplay&>(*game);
    // Here 0 is the index of the up button, so the push that was under way came through the save.
    EXPECT_EQ(again.model->pressed, 0);
    Idle(2.0f);
    EXPECT_EQ(again.model->chips[1].position, (rp::IntPair{8, 9}));
    EXPECT_TRUE(game->IsCompleted());
    EXPECT_FALSE(game->WasCompletedBySkip());

    OpenLid();
    game->Complete(true);
    Idle(3.0f);
    auto& skipped = dynamic_cast<rp::Gameplay&>(*game);
    EXPECT_TRUE(skipped.model->AllHome());
    // Both skip orders have been played, one for each chip.
    EXPECT_EQ(skipped.model->skipIndex, 2);
    EXPECT_TRUE(game->WasCompletedBySkip());
}

// ---- platform switcher ------------------------------------------------------

namespace ps = TheGame::PlatformSwitcher;

// Sets up a field whose only solution path is a straight line along row 3, so that clicks from
// left to right solve it.
class SwitcherStage : public Stage {
protected:
    void OpenSwitcher()
    {
        // The field is 7 rows of 8 cells written one after another, so row 3 starts at 3 * 8 = 24.
        // Its eight cells become red and the others stay green.
        std::string field(56, 'g');
        for (int col = 0; col < 8; ++col)
            field[size_t(24 + col)] = 'r';
        // The path is a list of column and row pairs from (1, 3) to (7, 3). The line already
        // stands on column 0, so that cell is not in it.
        s.WriteData("data\\mini_games\\ce_wharf_puzzle\\cfg.xml",
                    "<cfg field='" + field + "' red='8' green='0' blue='0' path='1 3 2 3 3 3 4 3 5 3 6 3 7 3'/>");
        std::string layers = Box("mini_game", 0, 0, 360, 400) + Box("back", 0, 0, 360, 400) +
                             Box("light_start", 400, 0, 20, 20, "alpha='0'") +
                             Box("light_end", 400, 30, 20, 20, "alpha='0'");
        for (const char* colour : {"red", "green", "blue"})
            layers += Box(std::string("number_") + colour, 500, 500, 20, 20);
        Open("ce_wharf_sub_puzzle_gate", layers);
    }
    // The centre of a cell of row 3 (rows of odd number start at x 0).
    static Vector2 RowThree(int col) { return {46.0f * float(col) + 23.0f, 400.0f - 64.0f - 3.0f * 47.0f + 23.0f}; }
};

TEST_F(SwitcherStage, PlatformSwitcherIsSolvedByALineAndBySkip)
{
    OpenSwitcher();
    auto& sw = dynamic_cast<ps::Gameplay&>(*game);
    // Red is configured as 8 and stands at 7 once the game is open, one for each of the seven
    // clicks that follow.
    EXPECT_EQ(sw.model->counters[1], 7);
    for (int col = 1; col < 8; ++col) {
        Frame(RowThree(col));
        Frame(RowThree(col), true);
        // Stops at the first cell that was not taken, since each later step goes on from the one
        // before.
        ASSERT_EQ(sw.model->curCol, col);
    }
    EXPECT_EQ(sw.model->state, 4);
    EXPECT_TRUE(game->IsCompleted());
    EXPECT_FALSE(game->WasCompletedBySkip());
    EXPECT_FALSE(game->IsInteractive());
    EXPECT_EQ(game->GetCursorName(), "default");
    Idle(0.5f);
    // Half a second after the end the light is on its way up, so only a lower bound is checked.
    EXPECT_GT(player->FindLayer("light_end")->GetSprite()->GetAlpha(), 0.2f);

    OpenSwitcher();
    Frame(RowThree(1), true);
    Reopen("ce_wharf_sub_puzzle_gate");
    auto& restored = dynamic_cast<ps::Gameplay&>(*game);
    EXPECT_EQ(restored.model->curCol, 1);
    EXPECT_EQ(restored.model->lines.size(), 1u);
    game->Complete(true);
    // The skip begins with one line already drawn and runs over time in state 3; it does not
    // complete the game at once.
    EXPECT_EQ(restored.model->state, 3);
    Idle(2.5f);
    // Seven lines join the eight cells, so the line drawn before the skip is not counted twice.
    EXPECT_EQ(restored.model->lines.size(), 7u);
    EXPECT_TRUE(game->IsCompleted());
    EXPECT_TRUE(game->WasCompletedBySkip());
}

// ---- portal emitter ---------------------------------------------------------

namespace pe = TheGame::PortalEmitter;

// Prepares a level with two short wires, a straight one of three cells and one of two, and the
// field data that the skip ends with. Tests of this fixture are written with TEST_P and run once
// for each holder value.
class PortalStage : public minigametest::HeldStage {
protected:
    void OpenPortal()
    {
        s.WriteData("data\\mini_games\\wires_minigame\\config.xml",
                    "<levels><level level='1'/><level level='2' min='0' max='9'>"
                    "<s x='0' y='0' color_id='1' connector='1'/><s x='2' y='0' color_id='1' connector='0'/>"
                    "<s x='0' y='1' color_id='3' connector='1'/><s x='1' y='1' color_id='3' connector='1'/>"
                    "</level></levels>");
        // Two digits for each of 100 cells, colour and then kind, with ten cells to a row. Cell 11
        // is column 1 of row 1, and put(11, 3, 6) writes '3' and '6' at positions 22 and 23.
        std::string data(200, '0');
        auto put = [&data](int cell, int colour, int kind) {
            data[size_t(2 * cell)] = char('0' + colour);
            data[size_t(2 * cell + 1)] = char('0' + kind);
        };
        put(0, 1, 5);
        put(1, 1, 8);
        put(2, 1, 6);
        put(10, 3, 5);
        put(11, 3, 6);
        s.WriteData("data\\mini_games\\portal_emitter\\field.xml", "<f><field data='" + data + "'/></f>");
        Open("disjoint_path_the_way", "");
    }
    // The middle of a cell 55 wide and 64 high, counted from the field's corner at 245, 123. Cell
    // (2, 0) gives 382, 155.
    static Vector2 CellPoint(int col, int row)
    {
        return {245.0f + 55.0f * float(col) + 27.0f, 123.0f + 64.0f * float(row) + 32.0f};
    }
};

TEST_P(PortalStage, PortalEmitterIsSolvedByWiresAndBySkip)
{
    OpenPortal();
    auto& portal = dynamic_cast<pe::Gameplay&>(*game);
    // Red: (0, 0) -> (1, 0) -> (2, 0); blue: (0, 1) -> (1, 1).
    Frame(CellPoint(0, 0), true);
    // State 1 lasts while a wire is being drawn. Reaching the matching connector turns it into 3,
    // and the click there fixes the wire and returns to 0.
    EXPECT_EQ(portal.model->state, 1);
    Frame(CellPoint(1, 0));
    Frame(CellPoint(2, 0));
    EXPECT_EQ(portal.model->state, 3);
    Frame(CellPoint(2, 0), true);
    EXPECT_EQ(portal.model->state, 0);
    // A wire in the middle of being drawn is not saved.
    Frame(CellPoint(0, 1), true);
    Reopen("disjoint_path_the_way");
    auto& restored = dynamic_cast<pe::Gameplay&>(*game);
    EXPECT_EQ(restored.model->state, 0);
    // The finished red wire is restored, while cell 10, where the blue wire had been started, is a
    // bare connector of kind 1 again.
    EXPECT_EQ(restored.model->cells[1].kind, 8);
    EXPECT_EQ(restored.model->cells[10].kind, 1);
    Frame(CellPoint(0, 1), true);
    Frame(CellPoint(1, 1));
    Frame(CellPoint(1, 1), true);
    Frame(CellPoint(1, 1));
    EXPECT_TRUE(game->IsCompleted());
    EXPECT_FALSE(game->WasCompletedBySkip());
    EXPECT_EQ(variables.GetVariable("portal_emitter_minigame_completed_3"), "1");

    OpenPortal();
    game->Complete(true);
    // A skip completes the game only after a wait. The 0.3 s that follow are less than that wait,
    // so the reopening falls inside it.
    EXPECT_FALSE(game->IsCompleted());
    Idle(0.3f);
    // Left in the skip's wait and reopened, it still ends by the skip: the
    // skip is not offered again.
    Reopen("disjoint_path_the_way");
    EXPECT_FALSE(game->IsCompleted());
    // The skip flag is raised before completion, so not completed but completed by skip is the
    // mark of a skip still under way, and it has to survive the save.
    EXPECT_TRUE(game->WasCompletedBySkip());
    EXPECT_TRUE(TheGame::MiniGameCommon::SkipWithheld(*game));
    Idle(1.2f);
    auto& skipped = dynamic_cast<pe::Gameplay&>(*game);
    // The middle cell of the red wire has the kind given in the field data, the same one that
    // drawing the wire by hand produced.
    EXPECT_EQ(skipped.model->cells[1].kind, 8);
    EXPECT_FALSE(skipped.model->AnyUnconnected());
    EXPECT_TRUE(game->IsCompleted());
    EXPECT_TRUE(game->WasCompletedBySkip());
}

// ---- runes on the floor ------------------------------------------------------

namespace rf = TheGame::RunesOnTheFloorMinigame;

// Dots are numbered from 1 but laid out by the plain number, five to a row: dot 1 is at 190, 100,
// dot 5 begins the second row at 100, 180, and dot 20 is at 100, 420.
Vector2 DotPoint(int d) { return {100.0f + 90.0f * float(d % 5), 100.0f + 80.0f * float(d / 5)}; }

class RunesStage : public minigametest::HeldStage {
protected:
    void OpenRunes()
    {
        std::string dots;
        for (int d = 1; d <= 20; ++d) {
            const Vector2 p = DotPoint(d);
            // Names are padded to two digits, and the box is moved by half its size so that its
            // middle is the point the test clicks.
            dots += Box(std::string("d_") + (d < 10 ? "0" : "") + std::to_string(d), p.x - 8.0f, p.y - 8.0f, 16, 16);
        }
        // The dots are children of parent_dots. That layer stands at 0, 0, so their positions are
        // also scene positions.
        std::string layers = Box("parent_lines", 0, 0, 10, 10) + Box("parent_dots", 0, 0, 10, 10, "", dots);
        const char* chalks[] = {"chalk_red", "chalk_blue", "chalk_green"};
        // The order of the chalks gives the index that Draw takes; chalk c has its middle at 720,
        // 120 + 60 * c.
        for (int c = 0; c < 3; ++c)
            layers += Box(chalks[c], 700, 100.0f + 60.0f * float(c), 40, 40);
        for (int i = 1; i <= 6; ++i) {
            const std::string nn = "0" + std::to_string(i);
            layers += Box("rune_selection_" + nn, 900, 60.0f * float(i), 10, 10);
            layers += Box("rune_" + nn, 950, 60.0f * float(i), 10, 10, "alpha='0'");
            layers += Box("rglow_" + nn, 970, 60.0f * float(i), 10, 10, "alpha='0'");
        }
        layers += Box("tryapka", 700, 400, 40, 40) + Box("active_zone_go_back", 0, 560, 40, 40) +
                  Box("active_zone_sub_book", 60, 560, 40, 40);
        Open("lynns_room_minigame", layers);
    }
    // Takes a chalk and clicks the dots in the order of the route, hovering over each for a frame
    // before the click. The closing wait lets the strokes and the glow of a finished rune play
    // out.
    void Draw(int chalk, const std::vector<int>& route)
    {
        Frame({720, 120.0f + 60.0f * float(chalk)});
        Frame({720, 120.0f + 60.0f * float(chalk)}, true);
        for (int d : route) {
            Frame(DotPoint(d));
            Frame(DotPoint(d), true);
        }
        Idle(2.0f);
    }
};

TEST_P(RunesStage, RunesAreDrawnByChalksAndBySkip)
{
    OpenRunes();
    auto& runes = dynamic_cast<rf::Gameplay&>(*game);
    Draw(0, {1, 16, 10, 11, 15, 14, 8});
    EXPECT_TRUE(runes.model->runes[0].drawn);
    EXPECT_EQ(runes.model->state, 0u);
    // The layer that lights up for runes[0] is number 05, so layer numbers do not follow the order
    // of the runes in the model.
    EXPECT_GT(player->FindLayer("rglow_05")->GetSprite()->GetAlpha(), 0.9f);
    Draw(1, {2, 3, 9, 7, 13, 14, 18});
    // Saved and restored: the strokes come back and the runes count.
    Reopen("lynns_room_minigame");
    auto& restored = dynamic_cast<rf::Gameplay&>(*game);
    // The first two runes must come back as drawn, since the third alone then completes the game.
    EXPECT_TRUE(restored.model->runes[0].drawn && restored.model->runes[1].drawn);
    Draw(2, {4, 3, 6, 11, 17, 19, 20});
    EXPECT_TRUE(game->IsCompleted());
    EXPECT_FALSE(game->WasCompletedBySkip());

    OpenRunes();
    // A line between dots 1 and 5 is in none of the three routes, so the skip starts from a floor
    // with a wrong stroke on it.
    Draw(0, {1, 5});
    game->Complete(true);
    auto& skipped = dynamic_cast<rf::Gameplay&>(*game);
    // Runs while the skip is drawing in state 4, for at most 400 * 0.05 = 20 seconds of game time.
    for (int i = 0; i < 400 && skipped.model->state == 4; ++i)
        Frame({799, 599}, false, 0.05f);
    EXPECT_EQ(skipped.model->state, 7u);
    EXPECT_TRUE(skipped.model->runes[0].drawn && skipped.model->runes[1].drawn && skipped.model->runes[2].drawn);
    EXPECT_EQ(skipped.model->ribs[1].kind, 0u);
    EXPECT_TRUE(game->WasCompletedBySkip());
}

// ---- galley -------------------------------------------------------------------

namespace gm = TheGame::GalleyMinigame;

// Builds a map whose 47 points form a regular grid, so that the expected chip positions can be
// worked out from point numbers.
class GalleyStage : public minigametest::HeldStage {
protected:
    void OpenGalley()
    {
        std::string data = "<galley>";
        // Ten points to a row, 200 apart both ways: point 20 is at 0, 400, where chip 0 starts,
        // and point 46 is at 1200, 800, the home of chip 2.
        for (int i = 0; i < 47; ++i)
            data += "<point id='" + std::to_string(i) + "' pos='" + std::to_string(i % 10 * 200) + " " +
                    std::to_string(i / 10 * 200) + "'/>";
        data += "<path points='1 2 3'/><path points='20 21'/></galley>";
        s.WriteData("data\\mini_games\\newlywed_minigame\\galley.xml", data);
        std::string layers = Box("chip_place", 0, 0, 100, 100) + Box("active_zone_go_back", 0, 560, 40, 40) +
                             Box("reset_button", 700, 560, 40, 40, "", Box("selection", 0, 0, 40, 40));
        for (int i = 1; i <= 7; ++i)
            layers += Box("path_" + std::to_string(i), 800, 10.0f * float(i), 10, 10, "alpha='0'");
        Open("ce_puzzle_map", layers);
    }
};

TEST_P(GalleyStage, GalleySkipAndItsStateFileKeepTheFlags)
{
    OpenGalley();
    auto& galley = dynamic_cast<gm::Gameplay&>(*game);
    Idle(0.1f);
    EXPECT_TRUE(game->IsInteractive());
    EXPECT_FLOAT_EQ(galley.model->chips[0].position.x, 0.0f);
    EXPECT_FLOAT_EQ(galley.model->chips[0].position.y, 400.0f);
    game->Complete(true);
    // Small steps of 0.05 s carry the skip through its phases to the last one, when path_7 is
    // fully visible.
    Idle(3.5f, 0.05f);
    EXPECT_EQ(galley.model->skipPhase, 3);
    EXPECT_FLOAT_EQ(player->FindLayer("path_7")->GetSprite()->GetAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(galley.model->chips[2].position.x, 1200.0f); // "volcano" home 46

    // Saved to disk and read back in a fresh state object: 104 bytes of
    // records, and the flags beside them.
    std::unique_ptr<QuestEngine::MiniGameStateBase> state(game->CreateState());
    game->SaveToState(*state);
    const std::wstring folder = VelkorEngine::Utf8ToWide(s.folder.Path() + "/save/ce_puzzle_map");
    state->Save(folder);
    // A count of 4 bytes and five records of 20 bytes each: 4 + 5 * 20 = 104.
    EXPECT_EQ(s.folder.Read("save/ce_puzzle_map/galley_minigame.mgs").size(), 104u);
    gm::GalleyState read;
    read.Load(folder);
    EXPECT_TRUE(read.completed);
    EXPECT_TRUE(read.completedBySkip);
    ASSERT_EQ(read.records.size(), 5u);
    EXPECT_EQ(read.records[2].current, 15);
    EXPECT_FLOAT_EQ(read.records[2].x, 1200.0f);
    OpenGalley();
    // The state is loaded into a newly opened game, so the flags and the chip position checked
    // below can only come from the file.
    game->LoadFromState(read);
    EXPECT_TRUE(game->IsCompleted());
    EXPECT_TRUE(game->WasCompletedBySkip());
    auto& again = dynamic_cast<gm::Gameplay&>(*game);
    EXPECT_FLOAT_EQ(again.model->chips[2].position.x, 1200.0f);

    // A save that cannot be put in place leaves no file behind it.
    {
        namespace fs = std::filesystem;
        const fs::path other = fs::path(s.folder.Path()) / "save" / "blocked";
        // A directory with something in it takes the name the state file needs, so no file can
        // replace it. The save fails at its last step, after the data has been written under
        // another name.
        fs::create_directories(other / "galley_minigame.mgs" / "inside");
        state->Save(VelkorEngine::Utf8ToWide(other.string()));
        EXPECT_TRUE(fs::is_directory(other / "galley_minigame.mgs" / "inside"));
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(other))
            names.push_back(entry.path().filename().string());
        // The order in which a directory is listed is not specified, so the names are sorted
        // before the comparison. The expected pair leaves no room for a leftover temporary file.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"base_info.mgs", "galley_minigame.mgs"}));
    }

    // A count the file cannot hold leaves the records alone.
    std::string bytes = s.folder.Read("save/ce_puzzle_map/galley_minigame.mgs");
    // The first byte is the low byte of the count. Raising it from 5 to 6 asks for 4 + 6 * 20 =
    // 124 bytes from a file of 104, and the load must then keep no records at all, not even the
    // five that would fit.
    bytes[0] = 6;
    s.WriteData("save/ce_puzzle_map/galley_minigame.mgs", bytes);
    gm::GalleyState damaged;
    damaged.Load(folder);
    EXPECT_TRUE(damaged.records.empty());
}

TEST_P(GalleyStage, GalleyRoutesTheSelectedChipToThePointNearestThePress)
{
    OpenGalley();
    auto& galley = dynamic_cast<gm::Gameplay&>(*game);
    Idle(0.1f);
    // A chip chosen, as a press on it does.
    galley.model->selected = 0;
    // The selection and the state are set directly, so the test does not depend on where the
    // chip's picture can be hit.
    galley.model->state = 1;
    // The points stand 200 apart in the chip place; the press is taken
    // 20 units up and right of the point it means.
    Frame({220.0f, 20.0f}, true);
    // In the data written by OpenGalley point 1 is at 200, 0, between point 0 at 0, 0 and point 2
    // at 400, 0.
    EXPECT_EQ(galley.model->target, 1);
}

// Sprites that the game makes itself, and not only those from the scene's layers, have to use the
// camera the scene was opened with.
TEST_P(PortalStage, OwnSpritesAreDrawnThroughTheCameraOfTheScene)
{
    VelkorEngine::Camera locationCamera(1);
    // Set before OpenPortal, because the scene and the game take their camera while they are being
    // opened.
    sceneCamera = &locationCamera;
    OpenPortal();
    Frame({100, 100});
    EXPECT_EQ(WindowsOffCamera(&locationCamera), 0);
    // The camera is a local of this test, while game and player belong to the fixture and would
    // outlive it. Both are destroyed here, the game first, so that nothing is left holding a
    // pointer to a camera that is gone.
    game.reset();
    player.reset();
}

// The drawn strokes and other sprites of the rune game are held to the same rule. The order is the
// same too: camera before opening, and game and player gone before the camera.
TEST_P(RunesStage, OwnSpritesAreDrawnThroughTheCameraOfTheScene)
{
    VelkorEngine::Camera locationCamera(1);
    sceneCamera = &locationCamera;
    OpenRunes();
    Frame({100, 100});
    EXPECT_EQ(WindowsOffCamera(&locationCamera), 0);
    game.reset();
    player.reset();
}

TEST_P(GalleyStage, OwnSpritesAreDrawnThroughTheCameraOfTheScene)
{
    VelkorEngine::Camera locationCamera(1);
    sceneCamera = &locationCamera;
    OpenGalley();
    Frame({100, 100});
    // The count is of windows that use some other camera, so zero means that the chips and the
    // scene's layers all go through this one.
    EXPECT_EQ(WindowsOffCamera(&locationCamera), 0);
    game.reset();
    player.reset();
}

// Tests written with TEST_P run only through an instantiation. Each holder value gives one run of
// every test of the fixture, with a name made by HolderName; a new fixture of this kind needs a
// line of its own here.
INSTANTIATE_TEST_SUITE_P(Holder, PortalStage, VELKOR_HOLDER_VALUES, minigametest::HolderName);

INSTANTIATE_TEST_SUITE_P(Holder, RunesStage, VELKOR_HOLDER_VALUES, minigametest::HolderName);

INSTANTIATE_TEST_SUITE_P(Holder, GalleyStage, VELKOR_HOLDER_VALUES, minigametest::HolderName);

} // namespace
